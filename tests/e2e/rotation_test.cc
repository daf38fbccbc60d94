// Whole runs of the built program on a real screen kit, with the clock
// frozen so that the draw is known.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

// Printed once for each copy that fails, so a run that loses both screens shows it twice. Tests
// compare it with everything after the banner, so stray output fails them too.
const std::string kCopyFailed = "Error Copying Files, Check your Config file.)\r\n";
const std::string kNoFiles = "No files to swap, Check your Config file.\r\n";
// Length of the opening text that After cuts off unchecked. If the banner grows or shrinks, every
// comparison made through After shifts.
constexpr size_t kBannerBytes = 492;

// The number in the text makes each entry's bytes unique, so Holds can tell which one was copied.
// The colour digit is n % 8: entry 13 gives 1;35m.
std::string BbsScreen(int n) { return "\x1b[1;3" + std::to_string(n % 8) + "mBBS screen " + std::to_string(n) + "\r\n"; }
std::string ScrScreen(int n) { return "Plain screen " + std::to_string(n) + "\r\n"; }

// The struct starts zeroed because the result of stat is not checked; a missing file then yields
// time zero, which matches no stamp set here.
timespec ModifiedTime(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mtim;
}

// The first element is the access time and the second the modification time. Only the latter gets
// nanoseconds, and SameTime compares them, so a copy that kept whole seconds alone would be
// noticed.
void SetModifiedTime(const std::string& path, time_t seconds, long nanoseconds) {
  timespec times[2] = {{seconds, 0}, {seconds, nanoseconds}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// A BBS directory: screens/e1 ... eN (.bbs and .scr, each with its own
// date), the target screens/menu.*, and a DOS-style list naming them.
class ScreenKit {
 public:
  // The count is text written unchanged as the list's first line, so it may disagree with the
  // number of entries or be no number at all. Left empty, it becomes the true number.
  explicit ScreenKit(int entries, const std::string& count = "", const std::string& keyword = "BOTH") {
    for (int n = 1; n <= entries; ++n) {
      // Each source gets its own stamp: e13.bbs has 600000013 s and 13000 ns, e13.scr 700000013 s
      // and 26000 ns.
      SetModifiedTime(dir.Write("screens/e" + std::to_string(n) + ".bbs", BbsScreen(n)), 600000000 + n, 1000 * n);
      SetModifiedTime(dir.Write("screens/e" + std::to_string(n) + ".scr", ScrScreen(n)), 700000000 + n, 2000 * n);
    }
    SetModifiedTime(dir.Write("screens/menu.bbs", "old bbs menu\r\n"), 500000000, 5);
    SetModifiedTime(dir.Write("screens/menu.scr", "old scr menu\r\n"), 500000000, 6);
    // The list uses upper case, backslashes and CRLF while the files on disk are lower case, so
    // every run also exercises the name lookup.
    std::string list = (count.empty() ? std::to_string(entries) : count) + "\r\n" + keyword + "\r\nSCREENS\\MENU\r\n";
    for (int n = 1; n <= entries; ++n) list += "SCREENS\\E" + std::to_string(n) + "\r\n";
    dir.Write("rotate.lst", list + "\x1a");
  }

  test::RunResult Run(const std::string& clock = "2026-01-01 12:00:00") const {
    return test::RunProgram({.args = {"rotate.lst"}, .workingDirectory = dir.path(), .frozenClock = true, .clock = clock});
  }

  std::string Screen(const std::string& name) const { return test::ReadFile(dir / ("screens/" + name)); }
  timespec Stamp(const std::string& name) const { return ModifiedTime(dir / ("screens/" + name)); }

  // True when the target `ext` holds entry n's screen with its date.
  bool Holds(const std::string& ext, int n) const {
    std::string source = "e" + std::to_string(n) + "." + ext;
    return Screen("menu." + ext) == Screen(source) && SameTime(Stamp("menu." + ext), Stamp(source));
  }
  // Compares whole seconds only; the constructor's 500000000 must stay in step with the value
  // here.
  bool Untouched(const std::string& ext) const {
    return Screen("menu." + ext) == "old " + ext + " menu\r\n" &&
           Stamp("menu." + ext).tv_sec == 500000000;
  }

  test::ScratchDir dir;
};

// Output shorter than the banner becomes a marker that equals no expected text; substr would throw
// on it. Output of exactly the banner's length gives an empty string.
std::string After(const test::RunResult& run) {
  return run.output.size() < kBannerBytes ? "<short output>" : run.output.substr(kBannerBytes);
}

TEST(Rotation, TheFrozenClockPicksTheKnownEntry) {
  // Without the library the clock would run freely and the entries below could not be predicted,
  // so the test stops here.
  ASSERT_FALSE(test::FakeTimeLibrary().empty()) << "libfaketime is needed";
  struct {
    const char* clock;
    int entry;
  } cases[] = {{"2026-01-01 12:00:00", 13},   // seed 43200: 8625018 / 2^24 gives 13
               {"2026-01-01 00:00:00", 9},    // seed 0: 6000250 / 2^24 gives 9
               {"2026-01-01 18:30:00", 24},   // seed 66600
               {"2026-01-01 06:00:00", 9}};   // seed 21600: draws 0 first, which is refused
  for (const auto& c : cases) {
    // A fresh kit for each clock keeps an earlier rotation from satisfying the checks.
    ScreenKit kit(25);
    test::RunResult run = kit.Run(c.clock);
    EXPECT_EQ(run.exitCode, 0) << c.clock;
    EXPECT_EQ(After(run), "") << c.clock;
    EXPECT_TRUE(kit.Holds("bbs", c.entry)) << c.clock;
    EXPECT_TRUE(kit.Holds("scr", c.entry)) << c.clock;
  }
}

TEST(Rotation, TheModeKeywordDecidesWhichScreensAreCopied) {
  // The mixed and lower case spellings here also show that the keyword's case does not matter.
  ScreenKit scr(25, "", "Scr");
  EXPECT_EQ(After(scr.Run()), "");
  EXPECT_TRUE(scr.Holds("scr", 13));
  EXPECT_TRUE(scr.Untouched("bbs"));

  ScreenKit bbs(25, "", "bbs");
  EXPECT_EQ(After(bbs.Run()), "");
  EXPECT_TRUE(bbs.Holds("bbs", 13));
  EXPECT_TRUE(bbs.Untouched("scr"));
}

TEST(Rotation, AnyOtherKeywordUsesTheNamesAsListed) {
  test::ScratchDir dir;
  dir.Write("one.txt", "first\r\n");
  dir.Write("two.txt", "second\r\n");
  dir.Write("news.txt", "old news\r\n");
  dir.Write("rotate.lst", "2\r\nALL\r\nNEWS.TXT\r\nONE.TXT\r\nTWO.TXT\r\n");
  test::RunResult run = test::RunProgram({.args = {"rotate.lst"}, .workingDirectory = dir.path(), .frozenClock = true});
  EXPECT_EQ(After(run), "");
  // The draw does not shrink with the list: 13 is refused for two entries and drawing goes on
  // until a number fits.
  EXPECT_EQ(test::ReadFile(dir / "news.txt"), "second\r\n");  // 12:00 draws 13, then 2
}

TEST(Rotation, AMissingScrOnlyCostsThatCopy) {
  ScreenKit kit(25);
  // Entry 13 is the one that the default noon clock draws from 25.
  ASSERT_EQ(unlink((kit.dir / "screens/e13.scr").c_str()), 0);
  test::RunResult run = kit.Run();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(After(run), kCopyFailed);
  EXPECT_TRUE(kit.Holds("bbs", 13));
  EXPECT_TRUE(kit.Untouched("scr"));
}

TEST(Rotation, OddCounts) {
  // With one entry, every other draw must be refused until 1 comes up, whatever the seed.
  for (const char* clock : {"2026-01-01 12:00:00", "2026-01-01 00:00:00", "2026-01-01 23:59:59"}) {
    ScreenKit one(1);
    EXPECT_EQ(After(one.Run(clock)), "") << clock;
    EXPECT_TRUE(one.Holds("bbs", 1)) << clock;
    EXPECT_TRUE(one.Holds("scr", 1)) << clock;
  }

  // A draw passes while it is below N + 1: 12 is refused, but 3 is below 3.5 and is accepted
  // although the list names only two entries.
  ScreenKit halves(2, "2.5");  // 09:15 draws 11, 9, 11, 7, 7, 24, 12 and then 3: an empty slot
  test::RunResult run = halves.Run("2026-01-01 09:15:00");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(After(run), kCopyFailed + kCopyFailed);
  EXPECT_TRUE(halves.Untouched("bbs"));
  EXPECT_TRUE(halves.Untouched("scr"));

  // N + 1 is formed in extended precision: a count too small to move 1 in
  // double precision still lets entry 1 be drawn, and N reads no entry, so
  // slot 1 is empty and both copies fail.  2^-64 (5.421011E-20 as a single)
  // is a tie that rounds to 1, the next single above it is not.
  for (const char* count : {"1E-17", "1E-19", "5.42102E-20"}) {
    ScreenKit tiny(2, count);
    test::RunResult drawn = tiny.Run();
    EXPECT_EQ(drawn.exitCode, 0) << count;
    EXPECT_EQ(After(drawn), kCopyFailed + kCopyFailed) << count;
    EXPECT_TRUE(tiny.Untouched("bbs")) << count;
    EXPECT_TRUE(tiny.Untouched("scr")) << count;
  }

  // None of these lifts N + 1 above 1, so not even entry 1 could be drawn, and the run reports
  // that instead of drawing for ever.
  for (const char* count : {"0", "-3", "abc", "-1E-17", "5.421011E-20", "5E-20"}) {
    ScreenKit none(2, count);
    test::RunResult empty = none.Run();
    EXPECT_EQ(empty.exitCode, 0) << count;
    EXPECT_EQ(After(empty), kNoFiles) << count;
    EXPECT_TRUE(none.Untouched("bbs")) << count;
    EXPECT_TRUE(none.Untouched("scr")) << count;
  }
}

TEST(Rotation, AHardwareFailureDuringTheFirstCopyEndsTheRun) {
  ScreenKit kit(25);
  test::RunResult run = test::RunProgram({.args = {"rotate.lst"},
                                          .workingDirectory = kit.dir.path(),
                                          .env = {"KESTRUNE_FAULT=write:1:hardware:0"},
                                          .frozenClock = true,
                                          .program = std::string(KESTRUNE_TEST_PROGRAMS) + "/kestrune_with_faults"});
  EXPECT_EQ(run.exitCode, 0);
  // The whole text is matched, so no copy-failed line may follow: the run ends without trying the
  // second copy.
  EXPECT_EQ(After(run), "\r\nPermission denied in module KSTRUN   at address 1F80:026F\r\n");
  EXPECT_TRUE(kit.Untouched("bbs"));
  EXPECT_TRUE(kit.Untouched("scr"));
  // No file whose name starts with this prefix may be left beside the screens after the failure.
  for (const auto& entry : std::filesystem::directory_iterator(kit.dir / "screens"))
    EXPECT_EQ(entry.path().filename().string().rfind(".kestrune-", 0), std::string::npos) << entry.path();
}

TEST(Rotation, AListThatEndsEarlyTouchesNoTarget) {
  // The count promises three entries but the list names two, so reading hits the end before any
  // copy begins.
  ScreenKit kit(2, "3");
  test::RunResult run = kit.Run();
  EXPECT_EQ(run.exitCode, 0);
  // Only the first 31 characters are compared, which leaves the module name and address open.
  EXPECT_EQ(After(run).substr(0, 31), "\r\nInput past end of file in mod");
  EXPECT_TRUE(kit.Untouched("bbs"));
  EXPECT_TRUE(kit.Untouched("scr"));
}

}  // namespace
