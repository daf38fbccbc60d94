// kestrune-check on boards a sysop keeps, each with one thing wrong that
// a run or a caller would meet: the art of the screens, a count not
// raised, the free space, the file-size limits, a list saved after a
// Ctrl-Z or as UTF-8, DOS drive names; many lists in one call; and the
// preview of an entry on a real terminal emulator.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/private_tmpfs.h"
#include "support/run_program.h"
#include "support/sauce_bytes.h"
#include "support/scratch_dir.h"
#include "support/terminal_emulator.h"

namespace {

const std::string kList = "2\r\nBOTH\r\nSCREENS\\MENU\r\nSCREENS\\MENUA\r\nSCREENS\\MENUB\r\n";

// A board of two entries, each screen a line of coloured text of its own.
void MakeBoard(const test::ScratchDir& board) {
  board.Write("rotate.lst", kList);
  for (const char* name : {"menu", "menua", "menub", "menuc"})
    for (const char* ext : {".bbs", ".scr"})
      board.Write(std::string("screens/") + name + ext,
                  std::string("\x1b[0;36m") + name + ext + " \xdb\xdb\x1b[0m\r\n");
}

test::RunResult Check(const std::string& directory, std::vector<std::string> args, std::vector<std::string> env = {},
                      long fileSizeLimit = -1) {
  return test::RunProgram({.args = std::move(args),
                           .workingDirectory = directory,
                           .env = std::move(env),
                           .program = KESTRUNE_CHECK_BINARY,
                           .fileSizeLimit = fileSizeLimit});
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each line of `expected` is a whole line of `output`.
void ExpectLines(const std::string& output, const std::vector<std::string>& expected, const std::string& what) {
  const std::vector<std::string> lines = LinesOf(output);
  for (const std::string& line : expected)
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << what << ": no line\n"
                                                                        << line << "\nin\n"
                                                                        << output;
}

struct BoardCase {
  const char* what;
  std::function<void(const test::ScratchDir&)> breakIt;
  std::vector<std::string> args;
  std::vector<std::string> lines;  ///< each a line of the output
  int status;
};

void PrintTo(const BoardCase& c, std::ostream* os) { *os << c.what; }

const std::string kBlank = ": a caller is shown a blank screen; draw the screen into it, or take the entry out of the list";

std::string Art(const std::string& text) { return "\x1b[0;33m" + text + "\x1b[0m\r\n"; }

const BoardCase kBoards[] = {
    {"an empty screen", [](const test::ScratchDir& b) { b.Write("screens/menua.scr", ""); }, {"rotate.lst"},
     {"rotate.lst:4: warning: entry 1: screens/menua.scr is empty" + kBlank}, 0},
    {"a screen of blanks", [](const test::ScratchDir& b) { b.Write("screens/menub.bbs", "\x1b[2J    \r\n   \r\n"); },
     {"rotate.lst"}, {"rotate.lst:5: warning: entry 2: screens/menub.bbs shows nothing but blanks" + kBlank}, 0},
    {"art 132 columns wide by its SAUCE record",
     [](const test::ScratchDir& b) {
       b.Write("screens/menua.bbs", Art("wide") + "\x1a" +
                                        test::SauceBytes({.title = "Wide", .author = "Ann", .group = "ACiD",
                                                          .tInfo1 = 132, .tInfo2 = 20}));
     },
     {"rotate.lst"},
     {"rotate.lst:4: warning: entry 1: screens/menua.bbs is 132 columns wide (by its SAUCE record): a caller's "
      "80-column terminal wraps each row past column 80 onto the next, and some boards cut it there; keep it to 80 "
      "columns",
      "rotate.lst:4: warning: entry 1: screens/menua.bbs ends in a SAUCE record (title \"Wide\", author Ann, group "
      "ACiD, font IBM VGA): some boards send it to callers, who then see its text after the art; keep the art alone, "
      "its first 17 bytes (truncate -s 17 FILE)"},
     0},
    {"art 30 rows tall",
     [](const test::ScratchDir& b) {
       std::string art;
       for (int row = 1; row <= 30; ++row) art += Art("row " + std::to_string(row));
       b.Write("screens/menub.scr", art);
     },
     {"rotate.lst"},
     {"rotate.lst:5: warning: entry 2: screens/menub.scr is 30 rows tall: its first 5 rows scroll off a caller's "
      "25-row screen before the last is shown; keep it to 25 rows"},
     0},
    {"a screen saved as UTF-8", [](const test::ScratchDir& b) { b.Write("screens/menua.scr", Art("╔══╗ Menu ╚══╝")); },
     {"rotate.lst"},
     {"rotate.lst:4: warning: entry 1: screens/menua.scr is UTF-8, not code page 437: a caller's terminal shows each "
      "of its 8 characters beyond ASCII as two or three others (the first, ╔, as Γòö); convert it: iconv -f UTF-8 "
      "-t CP437"},
     0},
    {"line ends in LF alone", [](const test::ScratchDir& b) { b.Write("screens/menub.bbs", "Menu\nFiles\nBye\n"); },
     {"rotate.lst"},
     {"rotate.lst:5: warning: entry 2: screens/menub.bbs has 3 lines ending in LF alone: a caller's terminal takes "
      "LF one row down without going back to column 1, so the lines after it step to the right; save it with CR LF "
      "line ends (unix2dos)"},
     0},
    {"two entries with the same bytes",
     [](const test::ScratchDir& b) { b.Write("screens/menub.bbs", test::ReadFile(b / "screens/menua.bbs")); },
     {"rotate.lst"},
     {"rotate.lst:5: warning: entry 2: screens/menub.bbs holds the same bytes as entry 1's screens/menua.bbs: that "
      "screen is drawn twice as often as a screen of one entry; make it a screen of its own, or take the entry out "
      "of the list"},
     0},
    {"a pair that differs wildly in size",
     [](const test::ScratchDir& b) {
       b.Write("screens/menua.bbs", "Hi\r\n");
       std::string art;
       for (int row = 1; row <= 20; ++row) art += Art("a row of the other screen, " + std::to_string(row));
       b.Write("screens/menua.scr", art);
     },
     {"rotate.lst"},
     {"rotate.lst:4: warning: entry 1: screens/menua.bbs holds 4 bytes of art, and screens/menua.scr, the entry's "
      "other screen, 831, more than 8 times as many: callers shown the one see another screen than those shown the "
      "other; make sure both are the same screen"},
     0},
    // Cron runs the check with -q, so a count that was not raised is an
    // error there too.
    {"a count not raised", [](const test::ScratchDir& b) { b.Write("rotate.lst", kList + "SCREENS\\MENUC\r\n"); },
     {"-q", "rotate.lst"},
     {"rotate.lst:6: the count is 2, but SCREENS\\MENUC (line 6) after the last entry names the screens "
      "screens/menuc.bbs, screens/menuc.scr, which a run never shows: a count that was not raised when the entry was "
      "added; raise it to 3"},
     1},
    {"a line added after the Ctrl-Z",
     [](const test::ScratchDir& b) {
       b.Write("rotate.lst", "3" + kList.substr(1) + "\x1a" + "SCREENS\\MENUC\n");
     },
     {"-q", "rotate.lst"},
     {"rotate.lst:6: Input past end of file (error 62): the list ends before entry 3's name (the count is 3): the "
      "data ends at the Ctrl-Z (0x1A) byte on line 6, which DOS editors put at a file's end, and the text after it "
      "(a line added with echo >>, perhaps) is never read; put that text before the Ctrl-Z, or remove the Ctrl-Z"},
     1},
    // The example kit's list ends in a Ctrl-Z, so that echo >> adds after it.
    {"a name of screens added after the Ctrl-Z",
     [](const test::ScratchDir& b) { b.Write("rotate.lst", kList + "\x1a" + "SCREENS\\MENUC\n"); },
     {"-q", "rotate.lst"},
     {"rotate.lst:6: the count is 2, but SCREENS\\MENUC (line 6) after the Ctrl-Z (0x1A) byte on line 6 names the "
      "screens screens/menuc.bbs, screens/menuc.scr, which a run never shows: the data ends at the Ctrl-Z, which DOS "
      "editors put at a file's end, and nothing after it is read; put the name before the Ctrl-Z and raise the count "
      "to 3"},
     1},
    {"other text after the Ctrl-Z",
     [](const test::ScratchDir& b) { b.Write("rotate.lst", kList + "\x1a\r\n; the board's menus\r\n"); },
     {"rotate.lst"},
     {"rotate.lst:6: warning: text follows the Ctrl-Z (0x1A) byte on line 6, which DOS editors put at a file's end: "
      "a run never reads it (a line added with echo >>, perhaps); put it before the Ctrl-Z, or remove the Ctrl-Z"},
     0},
    {"a list saved as UTF-8",
     [](const test::ScratchDir& b) {
       b.Write("rotate.lst", "1\r\nSCR\r\nSCREENS\\MENU\r\nSCREENS\\MENÜ\r\n");
       b.Write("screens/MENÜ.scr", Art("Menü"));
     },
     {"rotate.lst"},
     {"rotate.lst:4: entry 1: SCREENS\\MEN├£.scr: no such file (looked for screens/MEN├£.scr); the name is UTF-8, "
      "SCREENS\\MENÜ.scr, but a run reads the list's bytes as code page 437, SCREENS\\MEN├£.scr: the list was saved "
      "as UTF-8; save it as code page 437 (iconv -f UTF-8 -t CP437)"},
     1},
    {"a DOS drive without a drive map",
     [](const test::ScratchDir& b) { b.Write("rotate.lst", "1\r\nBOTH\r\nC:\\KSBOARD\\MENU\r\nSCREENS\\MENUA\r\n"); },
     {"-q", "rotate.lst"},
     {"rotate.lst:3: target C:\\KSBOARD\\MENU.bbs: no such directory (/ has no KSBOARD); without KESTRUNE_DRIVES, C: "
      "is the host's root: a list written for a DOS machine's drives needs a drive map, such as "
      "KESTRUNE_DRIVES=C=/srv/dosbbs/c (see kestrune(1))"},
     1},
    {"a list named by its DOS path", [](const test::ScratchDir&) {}, {"C:\\KSBOARD\\ROTATE.LST"},
     {"C:\\KSBOARD\\ROTATE.LST: Path not found (error 76): the list file cannot be opened; without KESTRUNE_DRIVES, "
      "C: is the host's root: a list written for a DOS machine's drives needs a drive map, such as "
      "KESTRUNE_DRIVES=C=/srv/dosbbs/c (see kestrune(1))"},
     1},
    // ulimit -f 8: 8192 bytes.
    {"a screen beyond the file-size limit",
     [](const test::ScratchDir& b) { b.Write("screens/menub.scr", Art(std::string(20000 - 13, 'x'))); },
     {"-q", "rotate.lst"},
     {"rotate.lst:5: entry 2: SCREENS\\MENUB.scr: screens/menub.scr is 20000 bytes, more than the file-size limit of "
      "8192 bytes (ulimit -f, LimitFSIZE=): the copy fails, and the old screen is kept"},
     1},
};

class CheckBoard : public ::testing::TestWithParam<BoardCase> {};

TEST_P(CheckBoard, SaysWhatIsWrongAndWhatToDo) {
  const BoardCase& c = GetParam();
  test::ScratchDir board;
  MakeBoard(board);
  c.breakIt(board);
  const bool limited = std::string(c.what).find("file-size limit") != std::string::npos;
  const test::RunResult run = Check(board.path(), c.args, {}, limited ? 8 * 1024 : -1);
  ExpectLines(run.output, c.lines, c.what);
  EXPECT_EQ(run.exitCode, c.status) << c.what << "\n" << run.output << run.errors;
  EXPECT_EQ(run.errors, "") << c.what;
}

INSTANTIATE_TEST_SUITE_P(Boards, CheckBoard, ::testing::ValuesIn(kBoards));

// The stand-in needs the whole new screen beside the old one: a source
// larger than the free space is a copy that fails, and a run shows it.
TEST(CheckFreeSpace, ASourceLargerThanTheFreeSpaceFails) {
  test::PrivateTmpfs disk(256 * 1024, 64);
  if (!disk.unavailable().empty()) GTEST_SKIP() << "no private tmpfs (" << disk.unavailable() << ")";
  MakeBoard(disk.dir());
  disk.dir().Write("rotate.lst", "1\r\nBBS\r\nSCREENS\\MENU\r\nSCREENS\\MENUA\r\n");
  disk.dir().Write("screens/menua.bbs", Art(std::string(150000 - 13, 'x')));
  const test::RunResult check = Check(disk.dir().path(), {"-q", "rotate.lst"});
  EXPECT_EQ(check.exitCode, 1) << check.output;
  const std::vector<std::string> lines = LinesOf(check.output);
  // Under -q, the error, and the art's warning that callers will meet.
  ASSERT_EQ(lines.size(), 2u) << check.output;
  EXPECT_EQ(lines[1].rfind("rotate.lst:4: warning: entry 1: screens/menua.bbs is 1875 rows tall: ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[0].rfind("rotate.lst:4: entry 1: screens/menua.bbs is 150000 bytes, and a run writes 151552 "
                           "beside screens/menu.bbs (the new screen whole, in blocks of 4096) where its file system "
                           "has ",
                           0),
            0u)
      << lines[0];
  EXPECT_NE(lines[0].find(" bytes free: the copy fails (No space left on device) and the old screen is kept; free "
                          "space there"),
            std::string::npos)
      << lines[0];
  const test::RunResult run =
      test::RunProgram({.args = {"rotate.lst"}, .workingDirectory = disk.dir().path(), .env = {"KESTRUNE_UNATTENDED=1"}});
  EXPECT_NE(run.errors.find("No space left on device"), std::string::npos) << run.output << run.errors;

  // Room enough once the screen is smaller.
  disk.dir().Write("screens/menua.bbs", Art(std::string(20000, 'x')));
  EXPECT_EQ(Check(disk.dir().path(), {"-q", "rotate.lst"}).exitCode, 0);

  // Written in place, the screen needs only what it grows by.
  if (const std::string why = test::CannotRunAsNobody(); !why.empty()) GTEST_SKIP() << why;
  disk.dir().Write("screens/menua.bbs", Art(std::string(150000 - 13, 'x')));
  ASSERT_EQ(chmod(disk.dir().path().c_str(), 0755), 0);
  ASSERT_EQ(chmod((disk / "screens").c_str(), 0755), 0);
  ASSERT_EQ(chmod((disk / "screens/menu.bbs").c_str(), 0666), 0);
  const test::RunResult inPlace = test::RunAsNobody(
      {.args = {"-q", "rotate.lst"}, .workingDirectory = disk.dir().path(), .program = KESTRUNE_CHECK_BINARY});
  EXPECT_EQ(inPlace.exitCode, 1) << inPlace.output;
  // Under -q too: the warning of the screen written in place, then the error.
  EXPECT_EQ(inPlace.output.rfind("rotate.lst:3: warning: target SCREENS\\MENU.bbs: this user may not write the ", 0), 0u)
      << inPlace.output;
  EXPECT_NE(inPlace.output.find("\nrotate.lst:4: entry 1: screens/menua.bbs is 150000 bytes, and a run writes 147456 "
                                "more into screens/menu.bbs, in place (what it grows by, in blocks of 4096) where "
                                "its file system has "),
            std::string::npos)
      << inPlace.output;
  EXPECT_NE(inPlace.output.find(" bytes free for this user: the copy fails (No space left on device) and the old "
                                "screen is kept"),
            std::string::npos)
      << inPlace.output;
}

// Mode BBS writes one screen twice: written in place, the second copy
// finds it grown already, so free space for one growth is enough, for the
// check as for the run.
TEST(CheckFreeSpace, OneScreenWrittenInPlaceTwiceGrowsOnce) {
  if (const std::string why = test::CannotRunAsNobody(); !why.empty()) GTEST_SKIP() << why;
  test::PrivateTmpfs disk(256 * 1024, 64);
  if (!disk.unavailable().empty()) GTEST_SKIP() << "no private tmpfs (" << disk.unavailable() << ")";
  MakeBoard(disk.dir());
  disk.dir().Write("rotate.lst", "1\r\nBBS\r\nSCREENS\\MENU\r\nSCREENS\\MENUA\r\n");
  disk.dir().Write("screens/menua.bbs", Art(std::string(33000, 'x')));  // 9 blocks over the old screen's 1
  ASSERT_EQ(chmod(disk.dir().path().c_str(), 0755), 0);
  ASSERT_EQ(chmod((disk / "screens").c_str(), 0755), 0);
  ASSERT_EQ(chmod((disk / "screens/menu.bbs").c_str(), 0666), 0);
  ASSERT_NO_FATAL_FAILURE(disk.FillBlocks());
  // Room for the growth and no more.
  ASSERT_EQ(truncate((disk / "fill/blocks").c_str(), std::filesystem::file_size(disk / "fill/blocks") - 8 * 4096), 0);
  const test::RunResult check = test::RunAsNobody(
      {.args = {"-q", "rotate.lst"}, .workingDirectory = disk.dir().path(), .program = KESTRUNE_CHECK_BINARY});
  EXPECT_EQ(check.exitCode, 0) << check.output;
  EXPECT_EQ(check.output.find("bytes free"), std::string::npos) << check.output;
  const test::RunResult run = test::RunAsNobody(
      {.args = {"rotate.lst"}, .workingDirectory = disk.dir().path(), .env = {"KESTRUNE_UNATTENDED=1"}});
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_EQ(std::filesystem::file_size(disk / "screens/menu.bbs"),
            std::filesystem::file_size(disk / "screens/menua.bbs"));
}

// Room for bytes but no free inode: the stand-in cannot be made, for the
// check as for the run.
TEST(CheckFreeSpace, NoFreeFileEntry) {
  test::PrivateTmpfs disk(1024 * 1024, 32);
  if (!disk.unavailable().empty()) GTEST_SKIP() << "no private tmpfs (" << disk.unavailable() << ")";
  MakeBoard(disk.dir());
  disk.dir().Write("rotate.lst", "1\r\nBBS\r\nSCREENS\\MENU\r\nSCREENS\\MENUA\r\n");
  ASSERT_NO_FATAL_FAILURE(disk.FillInodes());
  const test::RunResult check = Check(disk.dir().path(), {"-q", "rotate.lst"});
  EXPECT_EQ(check.exitCode, 1) << check.output;
  EXPECT_EQ(check.output,
            "rotate.lst:4: entry 1: a run makes the stand-in of the new screen beside screens/menu.bbs where its "
            "file system has no free file entries (inodes) left: the copy fails (No space left on device) and the "
            "old screen is kept; delete files there, or give it more inodes (df -i)\n");
  const test::RunResult run = test::RunProgram(
      {.args = {"rotate.lst"}, .workingDirectory = disk.dir().path(), .env = {"KESTRUNE_UNATTENDED=1"}});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find("screens/menu.bbs: No space left on device; the old screen is kept"), std::string::npos)
      << run.errors;
}

// The board as nobody meets it: root's, the screens open to every account
// for writing, their directory root's of mode `mode`, which nobody may not
// write.
void MakeScreensNobodyMayWrite(const test::ScratchDir& board, mode_t mode) {
  MakeBoard(board);
  ASSERT_EQ(chmod(board.path().c_str(), 0755), 0);
  for (const char* name : {"screens/menu.bbs", "screens/menu.scr"}) ASSERT_EQ(chmod((board / name).c_str(), 0666), 0);
  ASSERT_EQ(chmod((board / "screens").c_str(), mode), 0);
}

// A directory the account may not write: the new screen is written in
// place, and the warning says what that loses (root's screen, the source's
// date too) and how to have it back.
TEST(CheckInPlace, ADirectoryTheAccountMayNotWrite) {
  if (const std::string why = test::CannotRunAsNobody(); !why.empty()) GTEST_SKIP() << why;
  test::ScratchDir board;
  ASSERT_NO_FATAL_FAILURE(MakeScreensNobodyMayWrite(board, 0755));
  const test::RunResult run = test::RunAsNobody(
      {.args = {"rotate.lst"}, .workingDirectory = board.path(), .program = KESTRUNE_CHECK_BINARY});
  ExpectLines(run.output,
              {"rotate.lst:3: warning: target SCREENS\\MENU.bbs: this user may not write the directory of "
               "screens/menu.bbs, so a run cannot make the new screen beside it and rename it over, and writes it "
               "into screens/menu.bbs in place: the screen is no longer always whole, old or new; a crash, a kill or "
               "a full disk in the middle of the copy leaves it torn, and a caller shown it meanwhile sees a "
               "half-written screen; and, being user 0's, it gets the time of the run, not the source's; give the "
               "account write permission on that directory (chmod, chgrp) to have it replaced whole again"},
              "in place");
  EXPECT_EQ(run.exitCode, 0) << run.output;
}

// Screens in a directory the account may search but not list: the check,
// which lists the directories it looks in, looks each name up instead, and
// finds what a run finds: the names as written or in small letters; a name
// in mixed case is hidden, as from a run.
TEST(CheckLookups, ADirectoryTheAccountMaySearchButNotList) {
  if (const std::string why = test::CannotRunAsNobody(); !why.empty()) GTEST_SKIP() << why;
  test::ScratchDir board;
  ASSERT_NO_FATAL_FAILURE(MakeScreensNobodyMayWrite(board, 0711));
  const auto check = [&] {
    return test::RunAsNobody({.args = {"-q", "rotate.lst"}, .workingDirectory = board.path(),
                              .program = KESTRUNE_CHECK_BINARY});
  };
  const test::RunResult found = check();
  EXPECT_EQ(found.exitCode, 0) << found.output;
  std::filesystem::rename(board / "screens/menub.scr", board / "screens/MenuB.scr");
  const test::RunResult hidden = check();
  EXPECT_EQ(hidden.exitCode, 1) << hidden.output;
  EXPECT_NE(hidden.output.find("rotate.lst:5: entry 2: SCREENS\\MENUB.scr"), std::string::npos) << hidden.output;
}

// Its own report past the file-size limit: a write error said, status 2,
// not a silent death by SIGXFSZ.
TEST(CheckReport, PastTheFileSizeLimit) {
  test::ScratchDir board;
  MakeBoard(board);
  board.Write("rotate.lst", "2\r\nBOTH\r\nNOSUCH\\MENU\r\nNOSUCH\\MENUA\r\nNOSUCH\\MENUB\r\n");
  const test::RunResult run = test::RunProgram({.args = {"rotate.lst"},
                                                .workingDirectory = board.path(),
                                                .stdoutPath = board / "report.txt",
                                                .program = KESTRUNE_CHECK_BINARY,
                                                .fileSizeLimit = 100});
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.errors, "kestrune-check: write error: File too large\n");
}

// Each list checked as alone, its findings under its name, a summary line
// and the worst status; -q leaves the errors and their summary.
TEST(CheckLists, ManyInOneCall) {
  test::ScratchDir board;
  MakeBoard(board);
  board.Write("clean.lst", kList);
  board.Write("warned.lst", "2 BOTH\r\n" + kList.substr(9));
  board.Write("broken.lst", "3" + kList.substr(1));
  board.Write("my list.lst", kList);
  board.Write("other.lst", kList);
  struct {
    std::vector<std::string> args;
    std::vector<std::string> output;  ///< all of it, line by line ("{cwd}": the working directory)
    int status;
  } cases[] = {
      {{"broken.lst", "clean.lst", "warned.lst"},
       {"broken.lst:6: Input past end of file (error 62): the list ends before entry 3's name (the count is 3)",
        "clean.lst: OK, 2 entries",
        "warned.lst:1: warning: the text after the count on this line is read as the mode keyword, \"BOTH\": the "
        "mode is BOTH; the next field, line 2, is the target's name",
        "warned.lst:2: note: names without a drive or a leading \\ are taken from the working directory, {cwd}, not "
        "from the list's directory: a run started elsewhere looks elsewhere",
        "3 lists: 1 with errors, 1 with warnings, 1 OK"},
       1},
      {{"-q", "clean.lst", "broken.lst", "warned.lst"},
       {"broken.lst:6: Input past end of file (error 62): the list ends before entry 3's name (the count is 3)",
        "3 lists: 1 with errors, 1 with warnings, 1 OK"},
       1},
      {{"-q", "clean.lst", "warned.lst"}, {}, 0},
      {{"clean.lst", "nosuch.lst"},
       {"clean.lst: OK, 2 entries",
        "nosuch.lst: File not found (error 53): the list file cannot be opened (a name without a drive is looked for "
        "from the working directory, {cwd})",
        "2 lists: 1 with errors, 1 OK"},
       1},
      // Words that name one list together stay one name, as kestrune takes them.
      {{"my", "list.lst"}, {"my list.lst: OK, 2 entries"}, 0},
      // What is up, each line naming its list.
      {{"--now", "clean.lst", "other.lst"},
       {"clean.lst: now screens/menu.bbs holds none of the entries, since {ctime}",
        "clean.lst: now screens/menu.scr holds none of the entries, since {ctime}",
        "other.lst: now screens/menu.bbs holds none of the entries, since {ctime}",
        "other.lst: now screens/menu.scr holds none of the entries, since {ctime}", "2 lists: 2 OK"},
       0},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += " " + arg;
    const test::RunResult run = Check(board.path(), c.args);
    std::string expected;
    for (std::string line : c.output) {
      if (const size_t at = line.find("{cwd}"); at != std::string::npos) line.replace(at, 5, board.path());
      if (const size_t at = line.find("{ctime}"); at != std::string::npos) line.replace(at, 7, run.output.substr(run.output.find(", since ") + 8, 19));
      expected += line + "\n";
    }
    EXPECT_EQ(run.output, expected) << shown;
    EXPECT_EQ(run.exitCode, c.status) << shown;
  }
}

// As root, another account's list is checked as that account, which root
// takes on for good: a later list of that account's is checked as alone,
// one of root's is not checked at all, and says so.
TEST(CheckLists, AsRootAfterAnotherAccountsList) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  test::ScratchDir board;
  MakeBoard(board);
  for (const char* name : {"theirs.lst", "roots.lst", "also.lst"}) board.Write(name, kList);
  ASSERT_EQ(chmod(board.path().c_str(), 0755), 0);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(board / "screens"))
    ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
  for (const char* name : {"", "/screens", "/theirs.lst", "/also.lst"})
    ASSERT_EQ(lchown((board.path() + name).c_str(), 65534, 65534), 0) << name;
  const test::RunResult run = Check(board.path(), {"-q", "theirs.lst", "roots.lst", "also.lst"});
  EXPECT_EQ(run.output,
            "roots.lst: not checked: this check, as root, took on the account of user 65534 for a list before it, and "
            "may not be root again; check this list in a call of its own\n"
            "3 lists: 1 with errors, 2 with warnings\n");
  EXPECT_EQ(run.exitCode, 1);
}

// The preview of an entry, as a caller's ANSI terminal shows it, on
// libvterm: each screen after a line naming its file.
TEST(CheckShow, AnEntrysScreensOnATerminal) {
  test::ScratchDir board;
  MakeBoard(board);
  board.Write("screens/menub.bbs", "\x1b[1;33;44mMAIN\x1b[0m \xc9\xcd\xbb\r\n\x1b[5;31mblink" +
                                       std::string("\x1a") + test::SauceBytes({.title = "Main"}));
  board.Write("screens/menub.scr", "\x1b[2J\x1b[10;40H\x1b[32mhere");
  const test::RunResult run = Check(board.path(), {"--show", "2", "rotate.lst"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  test::TerminalEmulator terminal(53, 80);
  std::string sent;
  for (const char c : run.output) sent += c == '\n' ? "\r\n" : std::string(1, c);
  terminal.Feed(sent);
  EXPECT_EQ(terminal.RowText(1), "rotate.lst: entry 2: SCREENS\\MENUB.bbs (screens/menub.bbs)");
  EXPECT_EQ(terminal.RowText(2), "MAIN ╔═╗");
  EXPECT_EQ(terminal.Cell(2, 1).foreground, 11);  // bright yellow on blue
  EXPECT_EQ(terminal.Cell(2, 1).background, 4);
  EXPECT_EQ(terminal.Cell(2, 6).foreground, 7);
  EXPECT_EQ(terminal.RowText(3), "blink");
  EXPECT_TRUE(terminal.Cell(3, 1).blink);
  EXPECT_EQ(terminal.RowText(4), "");  // no SAUCE shown
  EXPECT_EQ(terminal.RowText(27), "rotate.lst: entry 2: SCREENS\\MENUB.scr (screens/menub.scr)");
  EXPECT_EQ(terminal.RowText(27 + 10), std::string(39, ' ') + "here");
  EXPECT_EQ(terminal.Cell(37, 40).foreground, 2);
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 52);

  // What is up: before a run none of the entries, after one the entry's
  // screens, shown as the entry's own are.
  const test::RunResult before = Check(board.path(), {"--show", "now", "rotate.lst"});
  EXPECT_EQ(before.output.rfind("rotate.lst: now: SCREENS\\MENU.bbs (screens/menu.bbs), none of the entries\n", 0), 0u)
      << before.output;
  std::string shown;
  for (int runs = 0; shown.find("entry 2,") == std::string::npos && runs < 200; ++runs) {
    ASSERT_EQ(test::RunProgram({.args = {"rotate.lst"}, .workingDirectory = board.path()}).exitCode, 0);
    shown = Check(board.path(), {"--show", "now", "rotate.lst"}).output;
  }
  const std::string head = "rotate.lst: now: SCREENS\\MENU.bbs (screens/menu.bbs), entry 2, SCREENS\\MENUB (line 5)\n";
  ASSERT_EQ(shown.rfind(head, 0), 0u) << shown;
  const std::string entry = run.output.substr(run.output.find('\n') + 1);
  const std::string now = shown.substr(head.size());
  EXPECT_EQ(now.substr(0, now.find("rotate.lst: now: ")), entry.substr(0, entry.find("rotate.lst: entry 2: ")));
  EXPECT_NE(now.find("rotate.lst: now: SCREENS\\MENU.scr (screens/menu.scr), entry 2, SCREENS\\MENUB (line 5)\n"),
            std::string::npos);

  const auto usage = [](const std::string& line) {
    return "kestrune-check: " + line +
           "\nUsage: kestrune-check [-q] [--at TIME] [--day [FROM-TO]] [--now] [--show ENTRY] LISTFILE...\nTry "
           "'kestrune-check --help'.\n";
  };
  board.Write("other.lst", kList);
  struct {
    std::vector<std::string> args;
    std::string errors;
  } bad[] = {
      {{"--show", "3", "rotate.lst"}, usage("--show 3: rotate.lst has 2 entries")},
      {{"--show=0", "rotate.lst"}, usage("--show 0: not an entry number, 1 to 25, nor now")},
      {{"--show", "x", "rotate.lst"}, usage("--show x: not an entry number, 1 to 25, nor now")},
      {{"--show", "26", "rotate.lst"}, usage("--show 26: not an entry number, 1 to 25, nor now")},
      {{"rotate.lst", "--show"}, usage("--show needs an entry number")},
      {{"--show", "1", "rotate.lst", "other.lst"}, usage("--show takes one list, not 2")},
      {{"--show", "1", "--at", "4:00", "rotate.lst"}, usage("--show goes without --at and --day")},
  };
  for (const auto& c : bad) {
    const test::RunResult refused = Check(board.path(), c.args);
    EXPECT_EQ(refused.exitCode, 2) << c.args[1];
    EXPECT_EQ(refused.output, "") << c.args[1];
    EXPECT_EQ(refused.errors, c.errors) << c.args[1];
  }
}

}  // namespace
