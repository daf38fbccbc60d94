// kestrune-check as a sysop runs it: on the example kit, on lists broken on
// purpose, on a read-only disk and as a user without privileges, and its
// --at and --day beside kestrune's own runs under a frozen clock.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "support/private_tmpfs.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

// Runs the kestrune-check binary in scratch copies of the example kit and compares its text and
// exit status with expectations written out in full. A test breaks the kit or its list, starts the
// checker through Check or the fixture's Run, and splices in the scratch directory's path where a
// finding quotes it. Where the checker predicts what a run would do, kestrune itself is started on
// the same input and has to agree. Most tests work in the fixture's own kit, and those that need a
// different disk or untouched targets make another.
const char* const kEntries[] = {"menua", "menub", "menuc", "menud"};

// The example kit's list, line by line, with CR LF.
std::string ExampleList(const std::string& first = "4", const std::string& keyword = "BOTH") {
  return first + "\r\n" + keyword +
         "\r\nSCREENS\\MENU\r\nSCREENS\\MENUA\r\nSCREENS\\MENUB\r\nSCREENS\\MENUC\r\nSCREENS\\MENUD\r\n\x1a";
}

// A copy of the example kit (examples/rotate.lst and screens/) in `root`.
void CopyKit(const std::string& root) {
  // The copy is made without options, so it takes the files directly inside screens and would
  // leave out subdirectories. It throws if rotate.lst is already in `root`, so call it once per
  // directory, before a test writes its own list.
  const std::filesystem::path examples = std::filesystem::path(KESTRUNE_SOURCE_DIR) / "examples";
  std::filesystem::copy(examples / "screens", std::filesystem::path(root) / "screens");
  std::filesystem::copy(examples / "rotate.lst", std::filesystem::path(root) / "rotate.lst");
}

test::RunResult Check(const std::string& directory, std::vector<std::string> args, std::vector<std::string> env = {}) {
  // Naming the program here is what selects the checker: RunProgram calls in these tests that
  // leave .program out start kestrune itself. The command line and the environment additions are
  // moved, not copied.
  return test::RunProgram(
      {.args = std::move(args), .workingDirectory = directory, .env = std::move(env), .program = KESTRUNE_CHECK_BINARY});
}

// The expected text of the checker's note on relative names, which quotes the directory it was
// started in. The line is that of the target's name: 3 in a list laid out like the example, 2 when
// the keyword shares the count's line.
std::string Note(const std::string& directory, int line = 3) {
  return "rotate.lst:" + std::to_string(line) +
         ": note: names without a drive or a leading \\ are taken from the working directory, " + directory +
         ", not from the list's directory: a run started elsewhere looks elsewhere\n";
}

// GoogleTest builds a new fixture for each test, so each one starts with its own unbroken kit and
// may overwrite rotate.lst or change modes without disturbing the others. Run starts the checker
// inside that kit, which is why lists are named without a path.
class CheckKit : public ::testing::Test {
 protected:
  void SetUp() override { CopyKit(dir_.path()); }
  test::RunResult Run(std::vector<std::string> args = {"rotate.lst"}) { return Check(dir_.path(), std::move(args)); }
  test::ScratchDir dir_;
};

// Clean, it says so in one line, and under -q (cron mails any output)
// prints nothing.
TEST_F(CheckKit, TheExampleKitIsClean) {
  // The example's names are relative too, yet the expected output has no note about the working
  // directory: the note comes with findings, not with a clean list.
  const test::RunResult run = Run();
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output, "rotate.lst: OK, 4 entries\n");
  EXPECT_EQ(run.errors, "");
  const test::RunResult quiet = Run({"-q", "rotate.lst"});
  EXPECT_EQ(quiet.exitCode, 0) << quiet.output;
  EXPECT_EQ(quiet.output, "");
}

// "{note}" in `text` replaced with the working directory's note at `line`.
std::string WithNote(std::string text, const std::string& directory, int line = 3) {
  // The table's texts are written before the scratch directory has a name, so they carry a mark
  // that is filled in afterwards. Only the first mark is replaced, 6 being its length, and a text
  // without one comes back unchanged, as for the count above 25, where no note is expected.
  if (const size_t at = text.find("{note}"); at != std::string::npos) text.replace(at, 6, Note(directory, line));
  return text;
}

// Each broken on purpose as a sysop might: the findings with their lines,
// and the status a script sees.
TEST_F(CheckKit, BrokenListsNameTheirLinesAndFail) {
  struct {
    const char* what;
    std::string list;
    std::string removed, readOnly;  ///< a screen deleted, or made read-only, first
    std::string findings;
  } cases[] = {
      {"a missing entry", ExampleList(), "screens/menuc.scr", "",
       "{note}rotate.lst:6: entry 3: SCREENS\\MENUC.scr: no such file (looked for screens/MENUC.scr)\n"},
      {"a read-only target", ExampleList(), "", "screens/menu.bbs",
       "{note}rotate.lst:3: target SCREENS\\MENU.bbs: screens/menu.bbs is read-only (no write permission at all), "
       "which a run never replaces, not even as root\n"},
      {"a count above 25", ExampleList("26"), "", "",
       "rotate.lst:1: the count is 26, above 25: a run prints \"Only 25 files may be swapped by Kestrune\" and "
       "copies nothing\n"},
      {"an entry naming the target itself",
       "2\r\nBOTH\r\nSCREENS\\MENU\r\nSCREENS\\MENUA\r\nscreens\\menu\r\n", "", "",
       "{note}rotate.lst:5: entry 2: screens\\menu.bbs is the target SCREENS\\MENU.bbs itself (screens/menu.bbs): "
       "the copy fails\n"
       "rotate.lst:5: entry 2: screens\\menu.scr is the target SCREENS\\MENU.scr itself (screens/menu.scr): the "
       "copy fails\n"},
      // A name with control bytes, shown escaped: each finding
      // stays one line and sends the terminal nothing.
      {"an unclosed quote that runs over its line ends",
       "1\r\nBOTH\r\nSCREENS\\MENU\r\n\"SCREENS\\MENUA\r\n\x1b[2J\r\n", "", "",
       "{note}rotate.lst:4: entry 1: SCREENS\\MENUA\\x0d\\x0a\\x1b[2J\\x0d\\x0a.bbs: no such file (looked for "
       "screens/MENUA\\x0d\\x0a\\x1b[2J\\x0d\\x0a.bbs)\n"
       "rotate.lst:4: entry 1: SCREENS\\MENUA\\x0d\\x0a\\x1b[2J\\x0d\\x0a.scr: no such file (looked for "
       "screens/MENUA\\x0d\\x0a\\x1b[2J\\x0d\\x0a.scr)\n"},
  };
  // The breakages touch the screens as well as the list, so each case gets a kit of its own. In a
  // shared one, a deleted or read-only screen would turn up in the findings of the cases after it.
  for (const auto& c : cases) {
    test::ScratchDir kit;
    CopyKit(kit.path());
    kit.Write("rotate.lst", c.list);
    if (!c.removed.empty()) {
      // Asserted, because a mistyped path in the table would otherwise leave the kit whole and
      // show up only as a puzzling difference in the findings.
      ASSERT_EQ(unlink((kit / c.removed).c_str()), 0);
    }
    if (!c.readOnly.empty()) {
      // 0444 takes the write bit from owner, group and others alike, which is the condition the
      // expected finding words as no write permission at all. The result is therefore the same
      // when the tests run as root.
      ASSERT_EQ(chmod((kit / c.readOnly).c_str(), 0444), 0);
    }
    const test::RunResult run = Check(kit.path(), {"rotate.lst"});
    // The whole output is compared, so an additional finding fails the case just as a missing one
    // does, and so does a change in their order.
    EXPECT_EQ(run.output, WithNote(c.findings, kit.path())) << c.what;
    EXPECT_EQ(run.exitCode, 1) << c.what;
  }
}

TEST_F(CheckKit, LfLineEndsAndAWordAfterTheCount) {
  struct {
    const char* what;
    std::string list;
    std::string output;  ///< "{note}" the working directory's note at line 2
    int status;
  } cases[] = {
      {"LF line ends", "4\nBOTH\nSCREENS\\MENU\nSCREENS\\MENUA\nSCREENS\\MENUB\nSCREENS\\MENUC\nSCREENS\\MENUD\n",
       "rotate.lst:1: lines 1 to 7 end in LF alone and run together into one field (an LF alone ends no field; "
       "CR LF or a comma does): save the list with CR LF line ends (unix2dos, or :set ff=dos in vim), or write "
       "its fields on one line, separated by commas\n"
       "rotate.lst:8: Input past end of file (error 62): the list ends before the mode keyword\n",
       1},
      {"the keyword on the count's line",
       "4 BOTH\r\nSCREENS\\MENU\r\nSCREENS\\MENUA\r\nSCREENS\\MENUB\r\nSCREENS\\MENUC\r\nSCREENS\\MENUD\r\n",
       "rotate.lst:1: warning: the text after the count on this line is read as the mode keyword, \"BOTH\": the "
       "mode is BOTH; the next field, line 2, is the target's name\n{note}",
       0},
      {"a word after the count", "4 screens\r\n" + ExampleList().substr(3),
       "rotate.lst:1: warning: the text after the count on this line is read as the mode keyword, \"SCREENS\", "
       "which is none of BOTH, SCR and BBS: the names are used as written, with no extension added, and each "
       "entry's one copy is made twice; the next field, line 2, is the target's name\n"
       "{note}rotate.lst:2: warning: target BOTH: no such file yet: a run creates BOTH\n"
       "rotate.lst:3: entry 1: SCREENS\\MENU: no such file (looked for screens/MENU)\n"
       "rotate.lst:4: entry 2: SCREENS\\MENUA: no such file (looked for screens/MENUA)\n"
       "rotate.lst:5: entry 3: SCREENS\\MENUB: no such file (looked for screens/MENUB)\n"
       "rotate.lst:6: entry 4: SCREENS\\MENUC: no such file (looked for screens/MENUC)\n"
       "rotate.lst:7: warning: the count is 4, but 1 more name follows the last entry (line 7), which a run never "
       "reads\n",
       1},
  };
  for (const auto& c : cases) {
    dir_.Write("rotate.lst", c.list);
    const test::RunResult run = Run();
    EXPECT_EQ(run.output, WithNote(c.output, dir_.path(), 2)) << c.what;
    EXPECT_EQ(run.exitCode, c.status) << c.what;
  }
}

// A medium that may not be written is a hardware failure to a run: it
// reports Permission denied and ends.  The systemd unit makes every
// directory it does not name in ReadWritePaths= such a medium.
TEST(CheckDisk, ATargetOnAReadOnlyFileSystem) {
  // The advice that ends both findings below. It goes before the line break, since a finding with
  // its advice is one line of output.
  const std::string kReadWritePaths =
      "; a run under the systemd unit (kestrune@.service, ProtectSystem=strict) may write only the directories its "
      "ReadWritePaths= names: name the board's there (systemctl edit kestrune@.service)";
  test::PrivateTmpfs disk(1 << 20, 64);
  // Where the private file system cannot be had, the test is skipped with the reason instead of
  // failing, as that says nothing about the checker.
  if (!disk.unavailable().empty()) GTEST_SKIP() << "no private tmpfs (" << disk.unavailable() << ")";
  CopyKit(disk.dir().path());
  // The kit has to be in place before this, since nothing can be written to the disk afterwards.
  disk.RemountReadOnly();
  const test::RunResult run = Check(disk.dir().path(), {"rotate.lst"});
  EXPECT_EQ(run.output, Note(disk.dir().path()) +
                            "rotate.lst:3: target SCREENS\\MENU.bbs: screens/menu.bbs: its file system may not be "
                            "written: a run reports Permission denied (error 70) and ends" + kReadWritePaths +
                            "\nrotate.lst:3: target SCREENS\\MENU.scr: screens/menu.scr: its file system may not be "
                            "written: a run reports Permission denied (error 70) and ends" + kReadWritePaths + "\n");
  EXPECT_EQ(run.exitCode, 1);
}

// Permissions are the user's who runs the check; root may read and write
// nearly anything, so these run as nobody.
TEST_F(CheckKit, AnotherUsersPermissions) {
  if (const std::string why = test::CannotRunAsNobody(); !why.empty()) GTEST_SKIP() << why;
  // One list for two faults: a target that would have to be created in a directory closed to
  // nobody, and an entry of which one file is unreadable.
  dir_.Write("rotate.lst", "1\r\nBOTH\r\nNEW\\MENU\r\nSCREENS\\MENUA\r\n");
  std::filesystem::create_directory(dir_ / "new");
  // Opens the scratch directory to other users, whatever mode it was made with. If nobody could
  // not enter it, the checker would fail on the list file before reaching the two faults meant
  // here.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  // Leaves menua.scr to its owner alone and menua.bbs as it was, so entry 1 gets a finding for the
  // .scr only.
  ASSERT_EQ(chmod((dir_ / "screens/menua.scr").c_str(), 0600), 0);
  const test::RunResult run = test::RunAsNobody(
      {.args = {"rotate.lst"}, .workingDirectory = dir_.path(), .program = KESTRUNE_CHECK_BINARY});
  EXPECT_EQ(run.output, Note(dir_.path()) +
                            "rotate.lst:3: target NEW\\MENU.bbs: a run cannot create new/MENU.bbs: this user may "
                            "not write its directory\n"
                            "rotate.lst:3: target NEW\\MENU.scr: a run cannot create new/MENU.scr: this user may "
                            "not write its directory\n"
                            "rotate.lst:4: entry 1: SCREENS\\MENUA.scr: screens/menua.scr may not be read by this "
                            "user\n");
  EXPECT_EQ(run.exitCode, 1);
}

// --at names the entry that kestrune itself copies at that time of day.
TEST_F(CheckKit, AtAgreesWithARunUnderAFrozenClock) {
  // A failure and not a skip: without the library the clock cannot be frozen, and the comparison
  // with a real run would prove nothing.
  ASSERT_FALSE(test::FakeTimeLibrary().empty()) << "libfaketime is needed";
  // Both ends of the day are among the times, 00:00:00 and 23:59:59, where an error in turning a
  // time into a draw would be likeliest to show.
  for (const char* time : {"00:00:00", "04:00:00", "06:00:00", "09:15:00", "12:00:00", "18:30:00", "23:59:59"}) {
    const test::RunResult check = Run({"--at", time, "rotate.lst"});
    EXPECT_EQ(check.exitCode, 0) << time;
    const std::string head = std::string("at ") + time + ".00 a run draws entry ";
    // rfind with position 0 can match only at the start of the text, so this is a prefix test. It
    // also ensures that the index on the next step lies within the output or at its terminator.
    ASSERT_EQ(check.output.rfind(head, 0), 0u) << time << ":\n" << check.output;
    const int entry = check.output[head.size()] - '0';
    // Must come before kEntries is indexed. Anything but a digit from 1 to 4 stops the test here,
    // so entry - 1 stays within 0 to 3.
    ASSERT_TRUE(entry >= 1 && entry <= 4) << check.output;
    const std::string drawn = kEntries[entry - 1];
    const std::string letter(1, static_cast<char>('A' + entry - 1));
    EXPECT_EQ(check.output, head + std::to_string(entry) + " (rotate.lst:" + std::to_string(entry + 3) + ")\n" +
                                "  copies SCREENS\\MENU" + letter + ".bbs over SCREENS\\MENU.bbs: screens/" + drawn +
                                ".bbs -> screens/menu.bbs\n" + "  copies SCREENS\\MENU" + letter +
                                ".scr over SCREENS\\MENU.scr: screens/" + drawn + ".scr -> screens/menu.scr\n");

    test::ScratchDir kit;
    CopyKit(kit.path());
    // Both targets get contents that are no screen's, so that they can match the drawn entry only
    // if the run really copied it.
    kit.Write("screens/menu.bbs", "old\r\n");
    kit.Write("screens/menu.scr", "old\r\n");
    // With no .program this is kestrune itself, in a second kit so that the one being checked
    // stays untouched. The date is fixed and only the time of day varies, as --at is given no date
    // either.
    const test::RunResult run = test::RunProgram({.args = {"rotate.lst"},
                                                  .workingDirectory = kit.path(),
                                                  .frozenClock = true,
                                                  .clock = std::string("2026-01-01 ") + time});
    EXPECT_EQ(run.exitCode, 0) << time;
    // BOTH copies two files, and both are compared byte for byte with the sources of the entry
    // that the checker named.
    for (const char* ext : {".bbs", ".scr"})
      EXPECT_EQ(test::ReadFile(kit / ("screens/menu" + std::string(ext))),
                test::ReadFile(kit / ("screens/" + drawn + ext)))
          << time << ext;
  }
}

// Times as a sysop types them: now by the host's clock, and H:MM.
TEST_F(CheckKit, AtNowIsTheClocksTime) {
  ASSERT_FALSE(test::FakeTimeLibrary().empty()) << "libfaketime is needed";
  const test::RunResult at = Run({"--at", "04:00:00", "rotate.lst"});
  // Equal output also means that the short form is echoed in full, as 04:00:00.00.
  EXPECT_EQ(Run({"--at", "4:00", "rotate.lst"}).output, at.output);
  // Here the checker itself runs under the frozen clock, so that now means exactly 04:00:00. With
  // a moving clock the hundredths in its first line would differ from those of `at`.
  const test::RunResult now = test::RunProgram({.args = {"--at", "now", "rotate.lst"},
                                                .workingDirectory = dir_.path(),
                                                .frozenClock = true,
                                                .clock = "2026-01-01 04:00:00",
                                                .program = KESTRUNE_CHECK_BINARY});
  EXPECT_EQ(now.exitCode, 0);
  EXPECT_EQ(now.output, at.output);
}

// The hour a timer runs in: its shares and first instants, those of its
// own hundredths.
TEST_F(CheckKit, DayWindowSharesItsHour) {
  // An hour is 3600 seconds of 100 hundredths, hence the 360000 that the shares below must add up
  // to.
  const test::RunResult run = Run({"--day", "04:00-05:00", "rotate.lst"});
  EXPECT_EQ(run.exitCode, 0);
  std::istringstream lines(run.output);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "the 360000 hundredths of a second from 04:00:00.00 up to 05:00:00.00, by the entry that a run "
                  "started in them draws:");
  double total = 0;
  for (int entry = 1; entry <= 4; ++entry) {
    std::getline(lines, line);
    const size_t colon = line.find("bbs: ");
    ASSERT_NE(colon, std::string::npos) << line;
    size_t used = 0;
    // Takes a share apart by position. After "bbs: " in a text such as "8640000 (100.00%)", stod
    // reads 7 characters, and 2 more skip the blank and the bracket to reach the percentage, where
    // stod stops at the % sign.
    const double count = std::stod(line.substr(colon + 5), &used);
    const double percent = std::stod(line.substr(colon + 5 + used + 2));
    // The percentage is printed with two decimals, so rounding may move it by half of the last
    // one, 0.005.
    EXPECT_NEAR(percent, 100.0 * count / 360000, 0.005) << line;
    // 11 is the length of ", first at ", and the instant runs to the end of the line. Its fields
    // are padded to a fixed width, so comparing the strings compares the times. The window's end
    // is not part of it, hence the strict comparison there.
    const std::string first = line.substr(line.find(", first at ") + 11);
    EXPECT_GE(first, "04:00:00.00") << line;
    EXPECT_LT(first, "05:00:00.00") << line;
    total += count;
  }
  // Each hundredth belongs to exactly one entry. The counts are whole numbers far below the limit
  // of a double's precision, so exact equality holds.
  EXPECT_EQ(total, 360000);
  // A window whose end is earlier than its start runs past midnight: 30 minutes on each side make
  // the same 360000 hundredths. This one is also attached with an equals sign, where the first was
  // a separate argument.
  const test::RunResult night = Run({"--day=23:30-0:30", "rotate.lst"});
  EXPECT_EQ(night.output.substr(0, night.output.find('\n')),
            "the 360000 hundredths of a second from 23:30:00.00 up to 00:30:00.00 the next day, by the entry that a "
            "run started in them draws:");
  // A window of one hundredth is said in the singular.
  const test::RunResult one = Run({"--day", "4:00-4:00:00.01", "rotate.lst"});
  EXPECT_EQ(one.output.substr(0, one.output.find('\n')),
            "the 1 hundredth of a second from 04:00:00.00 up to 04:00:00.01, by the entry that a run started in it "
            "draws:");
}

TEST_F(CheckKit, DaySharesTheWholeDayAndWarns) {
  // The window is optional. Here the argument after --day is taken as the list, while 04:00-05:00
  // in the same place was taken as a window.
  const test::RunResult run = Run({"--day", "rotate.lst"});
  EXPECT_EQ(run.exitCode, 0);
  std::istringstream lines(run.output);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "the day's 8640000 hundredths of a second, by the entry that a run started in them draws:");
  double total = 0;
  for (int entry = 1; entry <= 4; ++entry) {
    std::getline(lines, line);
    // Matching this whole head pins the entry's number, line and name together, and its length is
    // where the count begins.
    const std::string head = "  entry " + std::to_string(entry) + " (rotate.lst:" + std::to_string(entry + 3) +
                             ") SCREENS\\MENU" + static_cast<char>('A' + entry - 1) + ".bbs: ";
    ASSERT_EQ(line.rfind(head, 0), 0u) << line;
    size_t used = 0;
    const double count = std::stod(line.substr(head.size()), &used);
    const double percent = std::stod(line.substr(head.size() + used + 2));
    EXPECT_NEAR(percent, 100.0 * count / 8640000, 0.005) << line;
    // The draw does not split the day exactly evenly. An even share is 2160000 hundredths, and
    // 30000 either way allows about 1.4 percent of that.
    EXPECT_NEAR(count, 8640000 / 4, 30000) << line;
    total += count;
  }
  EXPECT_EQ(total, 8640000);
  std::getline(lines, line);
  // Only the start of the warning is compared, and the advice in it is tested by one word below,
  // so its remaining wording may change freely.
  EXPECT_EQ(line.rfind("rotate.lst: warning: a run started at the same time each day (cron at 04:00:00) always "
                       "draws the same entry",
                       0),
            0u)
      << line;
  EXPECT_NE(line.find("RandomizedDelaySec="), std::string::npos);
  // The warning has to be the last line, so a further read must fail.
  EXPECT_FALSE(std::getline(lines, line));

  // Of several lists, each line names its list once; a list of one entry,
  // drawn whatever the time, has no warning of the time.
  dir_.Write("one.lst", "1\r\nBBS\r\nSCREENS\\MENU\r\nSCREENS\\MENUA\r\n");
  const test::RunResult both = Run({"--day", "rotate.lst", "one.lst"});
  EXPECT_EQ(both.output.find("rotate.lst: rotate.lst:"), std::string::npos) << both.output;
  // The leading line break requires the warning to start a line of its own.
  EXPECT_NE(both.output.find("\nrotate.lst: warning: a run started at the same time"), std::string::npos) << both.output;
  EXPECT_EQ(both.output.find("one.lst: warning"), std::string::npos) << both.output;
  // With several lists each line gets its list's name in front, while the entry line keeps its own
  // two blanks, hence three after the colon. A single entry draws the whole day, 8640000
  // hundredths.
  EXPECT_NE(both.output.find("one.lst:   entry 1 (one.lst:4) SCREENS\\MENUA.bbs: 8640000 (100.00%)"), std::string::npos)
      << both.output;
}

// The options as GNU getopt reads them: short ones bundled, the first
// --help or --version answering, "--" ending them; every usage error is a
// line naming the fault and the usage, on standard error, and status 2.
TEST_F(CheckKit, Options) {
  const test::RunResult help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.output.rfind("kestrune-check checks", 0), 0u) << help.output;
  // Kept apart because the same line has to appear in the help and in each usage error.
  const std::string usage =
      "Usage: kestrune-check [-q] [--at TIME] [--day [FROM-TO]] [--now] [--show ENTRY] LISTFILE...\n";
  EXPECT_NE(help.output.find(usage), std::string::npos) << help.output;
  for (const char* named : {"-q, --quiet", "-h, --help", "-V, --version", "--at", "--day"})
    EXPECT_NE(help.output.find(named), std::string::npos) << named;
  const test::RunResult version = Run({"--version"});
  EXPECT_EQ(version.output.rfind("kestrune-check " KESTRUNE_VERSION "\n", 0), 0u) << version.output;

  // Warnings and a note only; and warnings beside four errors.
  dir_.Write("warned.lst", "4 BOTH\r\n" + ExampleList().substr(9));
  const std::string warned = "warned.lst:1: warning: the text after the count on this line is read as the mode "
                             "keyword, \"BOTH\": the mode is BOTH; the next field, line 2, is the target's name\n"
                             "warned.lst" + Note(dir_.path(), 2).substr(std::string("rotate.lst").size());
  dir_.Write("mixed.lst", "4 screens\r\n" + ExampleList().substr(3));
  // A name starting with a dash, to be reached only after "--". Without it the checker reads the
  // name as bundled short options and stops at -o.
  dir_.Write("-odd.lst", ExampleList());
  std::string errors;
  for (int entry = 1; entry <= 4; ++entry) {
    const std::string name = entry == 1 ? "MENU" : std::string("MENU") + static_cast<char>('A' + entry - 2);
    errors += "mixed.lst:" + std::to_string(entry + 2) + ": entry " + std::to_string(entry) + ": SCREENS\\" + name +
              ": no such file (looked for screens/" + name + ")\n";
  }
  // Under -q, a list with errors keeps the warning of how its head is read, which says why.
  const std::string quietErrors =
      "mixed.lst:1: warning: the text after the count on this line is read as the mode keyword, \"SCREENS\", which "
      "is none of BOTH, SCR and BBS: the names are used as written, with no extension added, and each entry's one "
      "copy is made twice; the next field, line 2, is the target's name\n" +
      errors;
  // The whole of standard error for a usage fault: the fault, the usage line, and where to find
  // help.
  const auto usageError = [&](const std::string& line) {
    return "kestrune-check: " + line + "\n" + usage + "Try 'kestrune-check --help'.\n";
  };
  // Options are taken from left to right. --help followed by --bogus answers and never reaches the
  // unknown option, while --bogus followed by --help is an error. An option also counts after a
  // list's name, as in "mixed.lst -q".
  struct {
    std::vector<std::string> args;
    int status;
    std::string output, errors;
  } cases[] = {
      {{"-h"}, 0, help.output, ""},
      {{"-V"}, 0, version.output, ""},
      {{"-qV", "rotate.lst"}, 0, version.output, ""},
      {{"--help", "--version", "--bogus"}, 0, help.output, ""},
      {{"-Vh"}, 0, version.output, ""},
      {{"warned.lst"}, 0, warned, ""},
      {{"-q", "warned.lst"}, 0, "", ""},
      {{"--quiet", "mixed.lst"}, 1, quietErrors, ""},
      {{"mixed.lst", "-q"}, 1, quietErrors, ""},
      {{"--", "-odd.lst"}, 0, "-odd.lst: OK, 4 entries\n", ""},
      {{"-odd.lst"}, 2, "", usageError("unknown option -o")},
      {{"-x", "rotate.lst"}, 2, "", usageError("unknown option -x")},
      {{"-qx", "rotate.lst"}, 2, "", usageError("unknown option -x")},
      {{"--xyz", "rotate.lst"}, 2, "", usageError("unknown option --xyz")},
      {{"--verbose", "rotate.lst"}, 2, "", usageError("unknown option --verbose")},
      {{"--quiet=yes", "rotate.lst"}, 2, "", usageError("option --quiet takes no value")},
      {{"--bogus", "--help"}, 2, "", usageError("unknown option --bogus")},
      {{}, 2, "", usageError("no list file named")},
      {{"-q"}, 2, "", usageError("no list file named")},
      {{"--at", "25:00:00", "rotate.lst"}, 2, "",
       usageError("--at 25:00:00: not a time of day H:MM[:SS[.hh]], nor now")},
      {{"rotate.lst", "--at"}, 2, "", usageError("--at needs a time of day, H:MM[:SS[.hh]], or now")},
      {{"--day=4:00", "rotate.lst"}, 2, "", usageError("--day 4:00: not a window FROM-TO of times H:MM[:SS[.hh]]")},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += " " + arg;
    const test::RunResult run = Run(c.args);
    EXPECT_EQ(run.exitCode, c.status) << shown;
    EXPECT_EQ(run.output, c.output) << shown;
    EXPECT_EQ(run.errors, c.errors) << shown;
  }
}

// A malformed KESTRUNE_DRIVES is the line kestrune prints, and status 2; a
// good one maps the list's drive as for a run.
TEST_F(CheckKit, TheDriveMapping) {
  // The message quotes C alone, the part before the colon, because that piece has no equals sign.
  // Nothing is checked: standard output stays empty.
  const test::RunResult bad = Check(dir_.path(), {"rotate.lst"}, {"KESTRUNE_DRIVES=C:/srv"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_EQ(bad.output, "");
  EXPECT_EQ(bad.errors, "kestrune-check: KESTRUNE_DRIVES: \"C\": not LETTER=DIRECTORY; the whole mapping is refused\n");
  // The same value given to kestrune, whose message must differ only in the program's name at its
  // start.
  const test::RunResult run = test::RunProgram(
      {.args = {"rotate.lst"}, .workingDirectory = dir_.path(), .env = {"KESTRUNE_DRIVES=C:/srv"}});
  EXPECT_NE(run.errors.find("kestrune: KESTRUNE_DRIVES: \"C\": not LETTER=DIRECTORY"), std::string::npos);

  // The list writes the drive once as D: and once as d:, and both must reach the kit through the
  // one mapping. The names also differ from the files in letter case.
  dir_.Write("rotate.lst", "1\r\nBOTH\r\nD:\\SCREENS\\MENU\r\nd:\\screens\\menub\r\n");
  const test::RunResult mapped = Check(dir_.path(), {"rotate.lst"}, {"KESTRUNE_DRIVES=D=" + dir_.path()});
  EXPECT_EQ(mapped.output, "rotate.lst: OK, 1 entry\n");
  EXPECT_EQ(mapped.exitCode, 0);
}

// A list file that cannot be opened: the words after it say where a run
// looked, by the name's drive and first character, and a run agrees.
TEST_F(CheckKit, WhereARunLooksForAListThatCannotBeOpened) {
  const std::string screens = dir_ / "screens";
  // The mappings put the kit at the root of a drive, and screens lies inside it. That is why the
  // list's full host path fails from there under mapC: it is taken from the drive's root, so the
  // kit's path is looked for a second time below the kit, although the file exists.
  const std::string mapC = "KESTRUNE_DRIVES=C=" + dir_.path(), mapD = "KESTRUNE_DRIVES=D=" + dir_.path();
  const std::string drive = "a list written for a DOS machine's drives needs a drive map, such as "
                            "KESTRUNE_DRIVES=C=/srv/dosbbs/c (see kestrune(1))";
  // `name` is the list as typed, `from` the working directory, and `said` what must follow the
  // name and a colon. In `said`, the text up to its first colon is the error that a run must
  // report too.
  const struct {
    std::string name, from;
    std::vector<std::string> env;
    std::string said;
  } cases[] = {
      {"D:\\KSNONE\\ROTATE.LST", dir_.path(), {},
       "Path not found (error 76): the list file cannot be opened; without KESTRUNE_DRIVES, a run knows C: alone, "
       "the host's root, and D: is no drive: " + drive},
      {"C:\\KSNONE\\ROTATE.LST", dir_.path(), {},
       "Path not found (error 76): the list file cannot be opened; without KESTRUNE_DRIVES, C: is the host's root: " +
           drive},
      {"/ksnone/ROTATE.LST", dir_.path(), {},
       "Path not found (error 76): the list file cannot be opened (a name starting with \\ or / is looked for from "
       "the host's root)"},
      {"NOSUCH.LST", dir_.path(), {},
       "File not found (error 53): the list file cannot be opened (a name without a drive is looked for from the "
       "working directory, " + dir_.path() + ")"},
      // A pattern that matched nothing, as a crontab's *.lst on lists named ROTATE.LST.
      {"*.lst", dir_.path(), {},
       "Bad file name (error 64): the list file cannot be opened: * and ? name no file here; a shell passes a "
       "pattern on as typed where it matches no file, and matches in the letter case written (lists named "
       "ROTATE.LST are *.LST), and a unit's ExecStart= expands none"},
      // Within the mapped drive, a host path starts at the drive's root.
      {dir_ / "rotate.lst", screens, {mapC},
       "Path not found (error 76): the list file cannot be opened (a name starting with \\ or / is looked for from "
       "the root of the current drive, C:, which KESTRUNE_DRIVES maps onto " + dir_.path() +
           ", as the working directory lies there: name the list by its place on that drive, C:\\..., or from the "
           "working directory, without a \\ or / first)"},
      {"C:\\NOSUCH.LST", screens, {mapC},
       "File not found (error 53): the list file cannot be opened (KESTRUNE_DRIVES maps C: onto " + dir_.path() + ")"},
      {"E:\\NOSUCH.LST", screens, {mapD},
       "Path not found (error 76): the list file cannot be opened; KESTRUNE_DRIVES does not map E:, which is no "
       "drive"},
      {"C:\\KSNONE\\NOSUCH.LST", screens, {mapD},
       "Path not found (error 76): the list file cannot be opened; KESTRUNE_DRIVES does not map C:, which in the "
       "list's own name stays the host's root"},
  };
  for (const auto& c : cases) {
    const test::RunResult check = Check(c.from, {c.name}, c.env);
    // A list that cannot be opened is a finding, on standard output and with status 1, unlike the
    // usage errors with status 2 on standard error.
    EXPECT_EQ(check.output, c.name + ": " + c.said + "\n") << c.name;
    EXPECT_EQ(check.exitCode, 1) << c.name;
    std::vector<std::string> env = c.env;
    env.push_back("KESTRUNE_UNATTENDED=1");
    const test::RunResult run = test::RunProgram({.args = {c.name}, .workingDirectory = c.from, .env = env});
    // For NOSUCH.LST this is "File not found (error 53)". The run is held to that error and to the
    // list's name, not to the checker's explanation of where it looked.
    const std::string failure = c.said.substr(0, c.said.find(':'));
    EXPECT_NE(run.errors.find(c.name + ": " + failure + ": the list file cannot be opened"), std::string::npos)
        << c.name << "\n" << run.errors;
  }
}

// The console as a source, with no terminal as under cron: the check's
// error is the run's failure.
TEST_F(CheckKit, TheConsoleAsASourceWithoutATerminal) {
  // The keyword is none of BOTH, SCR and BBS, so names are used as written and CON stays the bare
  // device name, with no extension added.
  dir_.Write("rotate.lst", "1\r\nany\r\nSCREENS\\MENU.BBS\r\nCON\r\n");
  const test::RunResult check = Run({"-q", "rotate.lst"});
  EXPECT_EQ(check.exitCode, 1) << check.output;
  // Compared only up to the last colon, as the rest of the line gives the reason and is left open.
  // Under -q the error must still be printed.
  EXPECT_NE(check.output.find("rotate.lst:4: entry 1: CON: /dev/tty is the console: "), std::string::npos)
      << check.output;
  const test::RunResult run = test::RunProgram(
      {.args = {"rotate.lst"}, .workingDirectory = dir_.path(), .env = {"KESTRUNE_UNATTENDED=1"}});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find("Device unavailable (error 68)"), std::string::npos) << run.errors;
}

}  // namespace
