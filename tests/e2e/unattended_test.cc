// The built program run unattended (KESTRUNE_UNATTENDED), as cron and the
// unit run it: no banner, a record line on standard output that says what
// each target holds, a line on standard error for each failure naming the
// file, the cause and what was kept, and a status that tells.  Without the
// variable the same failures keep the DOS output and the exit code 0.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "rotate/copy_fixture.h"
#include "support/private_tmpfs.h"
#include "support/run_program.h"

namespace test {
namespace {

constexpr char kUnattended[] = "KESTRUNE_UNATTENDED=1";
constexpr size_t kBannerBytes = 492;

// The record line without its time, which must lead it as YYYY-MM-DD HH:MM:SS.
std::string Record(const RunResult& run) {
  const std::string& line = run.output;
  const std::string shape = "dddd-dd-dd dd:dd:dd ";
  bool dated = line.size() > shape.size() && line.ends_with("\n") && line.find('\n') == line.size() - 1;
  for (size_t i = 0; dated && i < shape.size(); ++i)
    dated = shape[i] == 'd' ? line[i] >= '0' && line[i] <= '9' : line[i] == shape[i];
  return dated ? line.substr(shape.size()) : "not one dated line: " + line;
}

// A board with one entry, E1, for BOARD\MENU: each case changes it.
struct BoardCase {
  const char* name;
  std::function<void(ScratchDir&)> change;
  const char* list;  ///< the list's name
  int status;
  const char* errors;
  const char* record;
  const char* bbs;  ///< what board/menu.bbs holds after the run
  const char* scr;
};

TEST(Unattended, EachCaseSaysWhatEachTargetHoldsAndEndsWithItsStatus) {
  const BoardCase cases[] = {
      {"every copy made", [](ScratchDir&) {}, "rot.lst", 0, "",
       "rot.lst: entry 1, E1 (line 4): board/menu.bbs holds e1.bbs; board/menu.scr holds e1.scr\n", "new bbs",
       "new scr"},
      {"a source missing", [](ScratchDir& d) { unlink((d / "e1.scr").c_str()); }, "rot.lst", 1,
       "kestrune: E1.scr: No such file or directory; board/menu.scr is left as it was\n",
       "rot.lst: entry 1, E1 (line 4): board/menu.bbs holds e1.bbs; board/menu.scr is left as it was\n", "new bbs",
       "old scr"},
      {"the targets' directory missing",
       [](ScratchDir& d) { d.Write("rot.lst", "1\r\nBOTH\r\nNODIR\\MENU\r\nE1\r\n"); }, "rot.lst", 1,
       "kestrune: NODIR\\MENU.bbs: No such directory on the way; no screen is made\n"
       "kestrune: NODIR\\MENU.scr: No such directory on the way; no screen is made\n",
       "rot.lst: entry 1, E1 (line 4): NODIR\\MENU.bbs is not made; NODIR\\MENU.scr is not made\n", "old bbs",
       "old scr"},
      {"one file copied, its target said once", [](ScratchDir& d) { d.Write("rot.lst", "1\r\nBBS\r\nBOARD\\MENU\r\nE1\r\n"); },
       "rot.lst", 0, "", "rot.lst: entry 1, E1 (line 4): board/menu.bbs holds e1.bbs\n", "new bbs", "old scr"},
      {"one file not copied, said once",
       [](ScratchDir& d) {
         d.Write("rot.lst", "1\r\nBBS\r\nBOARD\\MENU\r\nE1\r\n");
         unlink((d / "e1.bbs").c_str());
       },
       "rot.lst", 1, "kestrune: E1.bbs: No such file or directory; board/menu.bbs is left as it was\n",
       "rot.lst: entry 1, E1 (line 4): board/menu.bbs is left as it was\n", "old bbs", "old scr"},
      {"two targets that are one file, said once as it ends",
       [](ScratchDir& d) {
         unlink((d / "board/menu.scr").c_str());
         ASSERT_EQ(symlink("menu.bbs", (d / "board/menu.scr").c_str()), 0);
       },
       "rot.lst", 0, "", "rot.lst: entry 1, E1 (line 4): board/menu.bbs holds e1.scr\n", "new scr", "new scr"},
      {"two targets that are one file, the second source missing: the line says what the first left there",
       [](ScratchDir& d) {
         unlink((d / "board/menu.scr").c_str());
         ASSERT_EQ(symlink("menu.bbs", (d / "board/menu.scr").c_str()), 0);
         unlink((d / "e1.scr").c_str());
       },
       "rot.lst", 1, "kestrune: E1.scr: No such file or directory; board/menu.bbs holds e1.bbs from the first copy\n",
       "rot.lst: entry 1, E1 (line 4): board/menu.bbs holds e1.bbs\n", "new bbs", "new bbs"},
      {"no list", [](ScratchDir&) {}, "nosuch.lst", 2,
       "kestrune: nosuch.lst: File not found (error 53): the list file cannot be opened; nothing is copied\n",
       "nosuch.lst: nothing copied: the list failed\n", "old bbs", "old scr"},
      {"fewer entries than the count", [](ScratchDir& d) { d.Write("rot.lst", "3\r\nBOTH\r\nBOARD\\MENU\r\nE1\r\n"); },
       "rot.lst", 2,
       "kestrune: rot.lst: line 5: Input past end of file (error 62): the list ends before entry 2's name (the "
       "count is 3); nothing is copied\n",
       "rot.lst: nothing copied: the list failed\n", "old bbs", "old scr"},
      {"a list saved with LF line ends: the fields that ran together said",
       [](ScratchDir& d) { d.Write("rot.lst", "1\nBOTH\nBOARD\\MENU\nE1\n"); }, "rot.lst", 2,
       "kestrune: rot.lst: line 5: Input past end of file (error 62): the list ends before the mode keyword: lines 1 "
       "to 4 end in LF alone and run together into one field (an LF alone ends no field; CR LF or a comma does): "
       "save the list with CR LF line ends (unix2dos, or :set ff=dos in vim), or write its fields on one line, "
       "separated by commas; nothing is copied\n",
       "rot.lst: nothing copied: the list failed\n", "old bbs", "old scr"},
      {"a count above 25", [](ScratchDir& d) { d.Write("rot.lst", "30\r\nBOTH\r\nBOARD\\MENU\r\nE1\r\n"); }, "rot.lst",
       2, "kestrune: rot.lst: line 1: the count is 30, and only 25 files may be swapped; nothing is copied\n",
       "rot.lst: nothing copied: the count is 30, and only 25 files may be swapped\n", "old bbs", "old scr"},
      {"a count of 0", [](ScratchDir& d) { d.Write("rot.lst", "0\r\nBOTH\r\nBOARD\\MENU\r\nE1\r\n"); }, "rot.lst", 2,
       "kestrune: rot.lst: line 1: the count is 0, which names no entry; nothing is copied\n",
       "rot.lst: nothing copied: the count is 0, which names no entry\n", "old bbs", "old scr"},
      {"a count after a byte-order mark, which is no number",
       [](ScratchDir& d) { d.Write("rot.lst", "\xEF\xBB\xBF" "1\r\nBOTH\r\nBOARD\\MENU\r\nE1\r\n"); }, "rot.lst", 2,
       "kestrune: rot.lst: line 1: the count is 0, which names no entry, as its text, \"\\xef\\xbb\\xbf1\", is no "
       "number (it begins with a UTF-8 byte-order mark, EF BB BF, which editors do not show: save the list as plain "
       "text without one); nothing is copied\n",
       "rot.lst: nothing copied: the count is 0, which names no entry\n", "old bbs", "old scr"},
      {"a count that overflows", [](ScratchDir& d) { d.Write("rot.lst", "1E40\r\nBOTH\r\nBOARD\\MENU\r\nE1\r\n"); },
       "rot.lst", 2, "kestrune: rot.lst: line 1: Overflow (error 6): ", "rot.lst: nothing copied: the list failed\n",
       "old bbs", "old scr"},
  };
  for (const BoardCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteOneEntryBoard(dir);
    c.change(dir);
    const RunResult run = RunProgram({.args = {c.list}, .workingDirectory = dir.path(), .env = {kUnattended}});
    EXPECT_EQ(run.exitCode, c.status) << "signal " << run.signal;
    if (const std::string_view errors = c.errors; errors.empty() || errors.ends_with("\n"))
      EXPECT_EQ(run.errors, c.errors);
    else  // the reason's words are the checker's, tested there
      EXPECT_TRUE(run.errors.starts_with(c.errors) && run.errors.ends_with("; nothing is copied\n")) << run.errors;
    EXPECT_EQ(Record(run), c.record);
    EXPECT_EQ(ReadFile(dir / "board/menu.bbs"), c.bbs);
    EXPECT_EQ(ReadFile(dir / "board/menu.scr"), c.scr);
  }
}

// Failures the disk makes at a chosen call: one after the draw, before a
// copy has begun (as the targets' directory is locked), names the copy and
// ends as a failed copy, not as the list; in a mode of one file, which
// makes its copy twice, a second copy that fails alone (the disk full by
// then, or failing) says, line and record, that the screen of the first is
// up, and one that ends the run at its first copy names the one target
// once.
TEST(Unattended, DiskFaultsAfterTheDrawAreSaidOfTheirCopy) {
  const struct {
    const char* mode;
    const char* fault;
    const char* errors;
    const char* record;
    const char* bbs;
  } cases[] = {
      {"BOTH", "lock:1:hardware:a",
       "kestrune_with_faults: Device fault (error 25) at the first copy, E1.bbs over BOARD\\MENU.bbs; the run ends\n",
       "rot.lst: entry 1, E1 (line 4): BOARD\\MENU.bbs is not copied; BOARD\\MENU.scr is not copied\n", "old bbs"},
      {"BBS", "write:1:hardware:a",
       "kestrune_with_faults: board/menu.bbs: Hardware failure; the old screen is kept; the run ends with Device fault "
       "(error 25)\n",
       "rot.lst: entry 1, E1 (line 4): board/menu.bbs is left as it was\n", "old bbs"},
      {"BBS", "write:2:short",
       "kestrune_with_faults: board/menu.bbs: No space left on device, the copy made a second time; board/menu.bbs "
       "holds e1.bbs from the first\n",
       "rot.lst: entry 1, E1 (line 4): board/menu.bbs holds e1.bbs\n", "new bbs"},
      {"BBS", "write:2:hardware:2",
       "kestrune_with_faults: board/menu.bbs: Hardware failure, the copy made a second time; board/menu.bbs holds "
       "e1.bbs from the first; the run ends with Disk not ready (error 71)\n",
       "rot.lst: entry 1, E1 (line 4): board/menu.bbs holds e1.bbs\n", "new bbs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    ScratchDir dir;
    WriteOneEntryBoard(dir, c.mode);
    const RunResult run = RunProgram({.args = {"rot.lst"}, .workingDirectory = dir.path(),
                                      .env = {kUnattended, std::string("KESTRUNE_FAULT=") + c.fault},
                                      .program = std::string(KESTRUNE_TEST_PROGRAMS) + "/kestrune_with_faults"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(Record(run), c.record);
    EXPECT_EQ(ReadFile(dir / "board/menu.bbs"), c.bbs);
    EXPECT_EQ(ReadFile(dir / "board/menu.scr"), "old scr");
  }
}

// A count that is no whole number may draw the entry after the last one
// read (2.5: entry 3 at 00:00:02): the record says the list does not have
// it, and so does one line on standard error, with the count, in a pair's
// mode and a mode of one file alike (each copy's line would name no file).
TEST(Unattended, AnEntryTheListDoesNotHaveIsSaidSo) {
  const struct {
    const char* mode;
    const char* record;
  } cases[] = {
      {"BOTH", "rot.lst: entry 3, which the list does not have: board/menu.bbs is left as it was; board/menu.scr is "
               "left as it was\n"},
      {"BBS", "rot.lst: entry 3, which the list does not have: board/menu.bbs is left as it was\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ScratchDir dir;
    WriteOneEntryBoard(dir);
    dir.Write("rot.lst", std::string("2.5\r\n") + c.mode + "\r\nBOARD\\MENU\r\nE1\r\nE1\r\n");
    const RunResult run = RunProgram({.args = {"rot.lst"}, .workingDirectory = dir.path(), .env = {kUnattended},
                                      .frozenClock = true, .clock = "2027-01-01 00:00:02.005"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Record(run), c.record);
    EXPECT_EQ(run.errors,
              "kestrune: rot.lst: line 1: the count is 2.5, and the run took entry 3, which the list does not have; "
              "nothing is copied\n");
    EXPECT_EQ(ReadFile(dir / "board/menu.bbs"), "old bbs");
  }
}

// A record its log cannot take is said on standard error, and the run, its
// copies made, ends with 1, not as all done: the log's disk full, the log
// past the file-size limit, a pipe whose reader has gone, and one whose
// reader took nothing all the 5 s the run waits for it.
TEST(Unattended, ARecordTheLogCannotTakeIsSaid) {
  ScratchDir dir;
  const std::string log = dir.Write("kestrune.log", std::string(20000, 'x'));
  enum class Log { kFullDisk, kPastLimit, kNeverRead, kNoLongerRead };
  const struct {
    Log log;
    const char* said;
  } cases[] = {
      {Log::kFullDisk, "No space left on device"},
      {Log::kPastLimit, "File too large"},
      {Log::kNeverRead, "the output took nothing more in the 5 s a run waits for it"},
      {Log::kNoLongerRead, "Broken pipe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    WriteOneEntryBoard(dir);
    RunOptions options{.args = {"rot.lst"}, .workingDirectory = dir.path(), .env = {kUnattended}};
    int ends[2] = {-1, -1};
    int out = -1;
    if (c.log == Log::kFullDisk) {
      out = open("/dev/full", O_WRONLY | O_CLOEXEC);
    } else if (c.log == Log::kPastLimit) {
      out = open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      options.fileSizeLimit = 10000;
    } else {
      ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
      const std::string block(4096, 'x');
      while (write(ends[1], block.data(), block.size()) > 0) {
      }
      ASSERT_EQ(fcntl(ends[1], F_SETFL, 0), 0);  // the run writes to it as to any pipe
      if (c.log == Log::kNoLongerRead) close(std::exchange(ends[0], -1));
      out = ends[1];
    }
    const std::string errors = dir / "errors";
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t child = StartProgram(options, {.output = out, .errors = err});
    for (const int fd : {out, err}) close(fd);
    const RunResult run = WaitForProgram(child, 10);
    if (ends[0] >= 0) close(ends[0]);
    EXPECT_EQ(run.exitCode, 1) << "signal " << run.signal;
    EXPECT_EQ(ReadFile(errors), std::string("kestrune: write error: ") + c.said + "\n");
    EXPECT_EQ(ReadFile(dir / "board/menu.bbs"), "new bbs");
    EXPECT_EQ(ReadFile(dir / "board/menu.scr"), "new scr");
  }
}

// What the DOS callers meet stays: the banner, the DOS lines, status 0.
TEST(Unattended, WithoutTheVariableARunIsTheDosProgramsAndEndsWith0) {
  ScratchDir dir;
  dir.Write("rot.lst", "1\r\nBOTH\r\nMENU\r\nE1\r\n");
  dir.Write("e1.bbs", "new bbs");
  const RunResult run = RunProgram({.args = {"rot.lst"}, .workingDirectory = dir.path(), .env = {"NO87=x"}});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_TRUE(run.output.starts_with("x\r\n")) << "the NO87 echo";
  EXPECT_TRUE(run.output.ends_with("\r\nError Copying Files, Check your Config file.)\r\n")) << run.output;
  EXPECT_GT(run.output.size(), kBannerBytes);
  EXPECT_EQ(ReadFile(dir / "MENU.bbs"), "new bbs");

  const RunResult quiet =
      RunProgram({.args = {"rot.lst"}, .workingDirectory = dir.path(), .env = {"NO87=x", kUnattended}});
  EXPECT_EQ(quiet.exitCode, 1);
  EXPECT_EQ(quiet.errors, "kestrune: E1.scr: No such file or directory; MENU.scr is left as it was\n");
  EXPECT_EQ(Record(quiet), "rot.lst: entry 1, E1 (line 4): MENU.bbs holds e1.bbs; MENU.scr is left as it was\n")
      << "no NO87 echo, no banner";
}

// A full disk and a read-only file system, as the screens' real disk gives them.
TEST(Unattended, AFullDiskAndAReadOnlyFileSystemAreNamedAndTheOldScreensKept) {
  PrivateTmpfs disk(64 * 1024, 64);
  if (!disk.unavailable().empty()) GTEST_SKIP() << disk.unavailable();
  const ScratchDir& dir = disk.dir();
  dir.Write("rot.lst", "1\r\nBOTH\r\nBOARD\\MENU\r\nE1\r\n");
  dir.Write("e1.bbs", Pattern(8192, 1));
  dir.Write("e1.scr", Pattern(8192, 2));
  dir.Write("board/menu.bbs", "old bbs");
  dir.Write("board/menu.scr", "old scr");
  disk.FillBlocks();
  const RunResult full = RunProgram({.args = {"rot.lst"}, .workingDirectory = dir.path(), .env = {kUnattended}});
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(full.errors,
            "kestrune: board/menu.bbs: No space left on device; the old screen is kept\n"
            "kestrune: board/menu.scr: No space left on device; the old screen is kept\n");
  EXPECT_EQ(Record(full), "rot.lst: entry 1, E1 (line 4): board/menu.bbs is left as it was; board/menu.scr is left "
                          "as it was\n");

  disk.RemountReadOnly();
  const RunResult locked = RunProgram({.args = {"rot.lst"}, .workingDirectory = dir.path(), .env = {kUnattended}});
  EXPECT_EQ(locked.exitCode, 1);
  EXPECT_EQ(locked.errors, "kestrune: BOARD\\MENU.bbs: Read-only file system; the old screen is kept; the run ends "
                           "with Permission denied (error 70)\n");
  EXPECT_EQ(Record(locked), "rot.lst: entry 1, E1 (line 4): BOARD\\MENU.bbs is left as it was; BOARD\\MENU.scr is not "
                            "copied\n");
  EXPECT_EQ(ReadFile(dir / "board/menu.bbs"), "old bbs");
  EXPECT_EQ(ReadFile(dir / "board/menu.scr"), "old scr");
}

// A screen written in place (the account may not write its directory) on a
// disk without room for what it grows by: the run leaves it whole, as a
// stand-in that does not fit leaves it, rather than torn.
TEST(Unattended, AScreenWrittenInPlaceOnAFullDiskIsKeptWhole) {
  if (const std::string why = CannotRunAsNobody(); !why.empty()) GTEST_SKIP() << why;
  PrivateTmpfs disk(256 * 1024, 64);
  if (!disk.unavailable().empty()) GTEST_SKIP() << disk.unavailable();
  const ScratchDir& dir = disk.dir();
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  dir.Write("rot.lst", "1\r\nBBS\r\nBOARD\\MENU\r\nE1\r\n");
  dir.Write("e1.bbs", Pattern(150000, 1));
  const std::string old = dir.Write("board/menu.bbs", "old bbs");
  ASSERT_EQ(chmod(old.c_str(), 0666), 0);
  dir.Write("fill", std::string(60000, 'f'));
  const RunResult run = RunAsNobody({.args = {"rot.lst"}, .workingDirectory = dir.path(), .env = {kUnattended}});
  EXPECT_EQ(run.exitCode, 1);
  // Copied twice, as a mode of one file copies; its failure said once.
  EXPECT_EQ(run.errors, "kestrune: board/menu.bbs: No space left on device; the old screen is kept\n");
  EXPECT_EQ(ReadFile(dir / "board/menu.bbs"), "old bbs");
}

// A mode of one file whose first copy, written in place, is torn by a disk
// that another writer fills meanwhile: the second copy, which the full disk
// refuses, says what the first left there, not the old screen, and so the
// failure is said once.
TEST(Unattended, AScreenTornInPlaceInAModeOfOneFileIsSaidOnceAsTorn) {
  if (const std::string why = CannotRunAsNobody(); !why.empty()) GTEST_SKIP() << why;
  PrivateTmpfs disk(64 * 1024, 64);
  if (!disk.unavailable().empty()) GTEST_SKIP() << disk.unavailable();
  const ScratchDir& dir = disk.dir();
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  dir.Write("rot.lst", "1\r\nBBS\r\nBOARD\\MENU\r\nE1\r\n");
  dir.Write("e1.bbs", Pattern(12000, 1));
  const std::string old = dir.Write("board/menu.bbs", "old bbs");
  ASSERT_EQ(chmod(old.c_str(), 0666), 0);
  ASSERT_EQ(mkdir((dir / "spool").c_str(), 0777), 0);
  ASSERT_EQ(chmod((dir / "spool").c_str(), 0777), 0);
  const RunResult run = RunAsNobody(
      {.args = {"rot.lst"}, .workingDirectory = dir.path(),
       .env = {kUnattended, "KESTRUNE_BEFORE=write:2:cat /dev/zero >" + (dir / "spool/fill") + " 2>/dev/null"},
       .program = std::string(KESTRUNE_TEST_PROGRAMS) + "/kestrune_with_faults"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.errors, "kestrune_with_faults: board/menu.bbs: No space left on device; it holds part of the new screen\n");
  EXPECT_EQ(Record(run), "rot.lst: entry 1, E1 (line 4): board/menu.bbs holds part of e1.bbs\n");
  EXPECT_EQ(ReadFile(dir / "board/menu.bbs"), Pattern(12000, 1).substr(0, 4096));
}

// A second target that is the first's file (a link to it) and whose copy
// a hardware failure ends says what the first copy left there.
TEST(Unattended, AHardwareFailureAtATargetThatIsTheFirstsSaysWhatTheFirstLeft) {
  ScratchDir dir;
  WriteOneEntryBoard(dir);
  unlink((dir / "board/menu.scr").c_str());
  ASSERT_EQ(symlink("menu.bbs", (dir / "board/menu.scr").c_str()), 0);
  const RunResult run = RunProgram({.args = {"rot.lst"}, .workingDirectory = dir.path(),
                                    .env = {kUnattended, "KESTRUNE_FAULT=write:2:hardware:2"},
                                    .program = std::string(KESTRUNE_TEST_PROGRAMS) + "/kestrune_with_faults"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.errors, "kestrune_with_faults: board/menu.bbs: Hardware failure; it holds e1.bbs from the first "
                        "copy; the run ends with Disk not ready (error 71)\n");
  EXPECT_EQ(Record(run), "rot.lst: entry 1, E1 (line 4): board/menu.bbs holds e1.bbs\n");
  EXPECT_EQ(ReadFile(dir / "board/menu.bbs"), "new bbs");
}

// The run's own account: a screen it may not write, and a list that a run
// as root refuses.
TEST(Unattended, AScreenTheAccountMayNotWriteAndARefusedListAreSaid) {
  if (const std::string why = CannotRunAsNobody(); !why.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  chmod(dir.path().c_str(), 0755);
  dir.Write("rot.lst", "1\r\nBOTH\r\nBOARD\\MENU\r\nE1\r\n");
  dir.Write("e1.bbs", "new bbs");
  dir.Write("e1.scr", "new scr");
  dir.Write("board/menu.bbs", "old bbs");
  dir.Write("board/menu.scr", "old scr");
  const RunResult run = RunAsNobody({.args = {"rot.lst"}, .workingDirectory = dir.path(), .env = {kUnattended}});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.errors,
            "kestrune: board/menu.bbs: Permission denied; the old screen is kept\n"
            "kestrune: board/menu.scr: Permission denied; the old screen is kept\n");
  EXPECT_EQ(ReadFile(dir / "board/menu.bbs"), "old bbs");

  // Root's list in a directory another account owns: that account could put its own list there.
  ASSERT_EQ(chown((dir / "board").c_str(), 65534, 65534), 0);
  dir.Write("board/rot.lst", "1\r\nBOTH\r\nMENU\r\nE1\r\n");
  const RunResult refused = RunProgram({.args = {"board/rot.lst"}, .workingDirectory = dir.path(), .env = {kUnattended}});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.errors.find("board/rot.lst: list refused: root owns it but the directory "), std::string::npos)
      << refused.errors;
  EXPECT_EQ(Record(refused), "board/rot.lst: nothing copied: the list is refused\n");
  EXPECT_EQ(ReadFile(dir / "board/menu.bbs"), "old bbs");
}

}  // namespace
}  // namespace test
