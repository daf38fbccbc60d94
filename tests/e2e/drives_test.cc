// DOS drives mapped onto host directories with KESTRUNE_DRIVES: a board
// kept under a DOS emulator, its list written with the emulator's drive
// letters, rotated by the built program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/reader_fixture.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

const std::string kCopyFailed = "Error Copying Files, Check your Config file.)\r\n";
constexpr size_t kBannerBytes = 492;

std::string AfterBanner(const test::RunResult& run) {
  return run.output.size() < kBannerBytes ? run.output : run.output.substr(kBannerBytes);
}

// One entry in BBS mode: the run copies `entry`.bbs over `target`.bbs twice.
std::string OneEntryList(const std::string& target, const std::string& entry) {
  return "1\r\nBBS\r\n" + target + "\r\n" + entry + "\r\n\x1a";
}

// The emulator's drives under one host directory: c/ holds the board
// (BBS/SCREENS with the menu and its one alternative, and the list
// BBS/ROTATE.LST naming them with C:\ names), d/ holds a second list.
class MappedBoard : public ::testing::Test {
 protected:
  MappedBoard() {
    host_.Write("c/BBS/SCREENS/MENU.BBS", "old menu");
    host_.Write("c/BBS/SCREENS/MENU1.BBS", "new menu");
    host_.Write("c/BBS/ROTATE.LST", OneEntryList("C:\\BBS\\SCREENS\\MENU", "C:\\BBS\\SCREENS\\MENU1"));
  }

  // `unattended`: the run of a night, its lines on standard error.
  test::RunResult Run(const std::string& cwd, std::vector<std::string> args, const std::string& drives,
                      bool unattended = false) {
    std::vector<std::string> env;
    if (!drives.empty()) env.push_back("KESTRUNE_DRIVES=" + drives);
    if (unattended) env.push_back("KESTRUNE_UNATTENDED=1");
    return test::RunProgram({.args = std::move(args), .workingDirectory = cwd, .env = env});
  }

  test::RunResult Check(const std::string& cwd, std::vector<std::string> args, const std::string& drives) {
    return test::RunProgram({.args = std::move(args),
                             .workingDirectory = cwd,
                             .env = {"KESTRUNE_DRIVES=" + drives},
                             .program = KESTRUNE_CHECK_BINARY});
  }

  std::string Menu() const { return test::ReadFile(host_ / "c/BBS/SCREENS/MENU.BBS"); }
  std::string CDrive() const { return "C=" + (host_ / "c"); }

  test::ScratchDir host_;
};

TEST_F(MappedBoard, RotatesFromInsideTheMappedDirectory) {
  for (const char* list : {"rotate.lst", "C:\\BBS\\ROTATE.LST", "\\BBS\\ROTATE.LST", "..\\BBS\\ROTATE.LST"}) {
    host_.Write("c/BBS/SCREENS/MENU.BBS", "old menu");
    const test::RunResult run = Run(host_ / "c/BBS", {list}, CDrive());
    EXPECT_EQ(run.exitCode, 0) << list;
    EXPECT_EQ(AfterBanner(run), "") << list;
    EXPECT_EQ(run.errors, "") << list;
    EXPECT_EQ(Menu(), "new menu") << list;
  }
}

TEST_F(MappedBoard, RotatesFromOutsideTheMappedDirectory) {
  std::filesystem::create_directory(host_ / "elsewhere");
  for (const std::string& list : {std::string("../c/bbs/rotate.lst"), host_ / "c/BBS/ROTATE.LST",
                                  std::string("C:\\BBS\\ROTATE.LST")}) {
    host_.Write("c/BBS/SCREENS/MENU.BBS", "old menu");
    const test::RunResult run = Run(host_ / "elsewhere", {list}, CDrive());
    EXPECT_EQ(AfterBanner(run), "") << list;
    EXPECT_EQ(Menu(), "new menu") << list;
  }
}

// Without the mapping, or with an empty one, C:\BBS is the host's /BBS,
// which this host lacks.
TEST_F(MappedBoard, WithoutTheVariableCIsTheHostsRoot) {
  for (const std::vector<std::string>& env : {std::vector<std::string>{}, {"KESTRUNE_DRIVES="}}) {
    const test::RunResult run =
        test::RunProgram({.args = {"rotate.lst"}, .workingDirectory = host_ / "c/BBS", .env = env});
    EXPECT_EQ(AfterBanner(run), kCopyFailed + kCopyFailed) << env.size();
    EXPECT_EQ(run.errors, "") << env.size();
    EXPECT_EQ(Menu(), "old menu") << env.size();
  }
}

// The working directory inside d/ makes D: current: a name rooted with a
// backslash is on D:, while C: still names c/.
TEST_F(MappedBoard, BackslashRootedNamesAreOnTheCurrentDrive) {
  host_.Write("d/SCREENS/LOGO.BBS", "old logo");
  host_.Write("d/SCREENS/LOGO1.BBS", "new logo");
  host_.Write("d/LISTS/ROTATE.LST", OneEntryList("\\SCREENS\\LOGO", "\\SCREENS\\LOGO1"));
  host_.Write("d/LISTS/MENU.LST", OneEntryList("C:\\BBS\\SCREENS\\MENU", "C:SCREENS\\MENU1"));
  const std::string drives = CDrive() + ":D=" + (host_ / "d");
  EXPECT_EQ(AfterBanner(Run(host_ / "d/LISTS", {"\\LISTS\\ROTATE.LST"}, drives)), "");
  EXPECT_EQ(test::ReadFile(host_ / "d/SCREENS/LOGO.BBS"), "new logo");
  // C: is not current, so its current directory is its root: C:SCREENS is
  // C:\SCREENS, which c/ lacks.
  EXPECT_EQ(AfterBanner(Run(host_ / "d/LISTS", {"menu.lst"}, drives)), kCopyFailed + kCopyFailed);
  host_.Write("d/LISTS/MENU.LST", OneEntryList("C:\\BBS\\SCREENS\\MENU", "C:BBS\\SCREENS\\MENU1"));
  EXPECT_EQ(AfterBanner(Run(host_ / "d/LISTS", {"menu.lst"}, drives)), "");
  EXPECT_EQ(Menu(), "new menu");
}

// A directory mapped inside another one: the deeper mapping holds the
// working directory, and ".." stops at the root of its drive.
TEST_F(MappedBoard, TheDeepestMappedDirectoryHoldsTheWorkingDirectory) {
  host_.Write("c/BBS/NODE1/SCREENS/MENU.BBS", "node menu");
  host_.Write("c/BBS/NODE1/ROTATE.LST", OneEntryList("\\SCREENS\\MENU", "C:\\BBS\\SCREENS\\MENU1"));
  const std::string drives = CDrive() + ":N=" + (host_ / "c/BBS/NODE1");
  EXPECT_EQ(AfterBanner(Run(host_ / "c/BBS/NODE1", {"rotate.lst"}, drives)), "");
  EXPECT_EQ(test::ReadFile(host_ / "c/BBS/NODE1/SCREENS/MENU.BBS"), "new menu");
  const test::RunResult above = Run(host_ / "c/BBS/NODE1", {"..\\ROTATE.LST"}, drives);
  EXPECT_NE(AfterBanner(above).find("Bad file name"), std::string::npos);
}

// A malformed value is refused whole, before anything else: one line on
// standard error, no banner (so no list read), status 2, from both
// programs.  Each value is tried on two boards: the mapped one, which a
// mapping applied in part would rotate, and a decoy outside it, named from
// the host's root, which a mapping ignored would rotate.
TEST_F(MappedBoard, MalformedValueRefusesTheWholeMapping) {
  test::ScratchDir decoy;
  decoy.Write("rotate.lst", OneEntryList(test::DosSpelling(decoy / "MENU"), test::DosSpelling(decoy / "MENU1")));
  const std::string good = CDrive();
  const std::string file = host_ / "c/BBS/ROTATE.LST";
  struct Case {
    std::string value, message;
  };
  std::vector<Case> cases = {
      {good + ":D", "\"D\": not LETTER=DIRECTORY"},
      {good + ":DE=/tmp", "\"DE=/tmp\": not LETTER=DIRECTORY"},
      {"1=/tmp", "\"1=/tmp\": not LETTER=DIRECTORY"},
      {"=/tmp:" + good, "\"=/tmp\": not LETTER=DIRECTORY"},
      {good + ":D:/tmp", "\"D\": not LETTER=DIRECTORY"},
      {good + ":D=tmp/d", "\"D=tmp/d\": the directory is not an absolute path"},
      {good + ":D=", "\"D=\": the directory is not an absolute path"},
      // The old README's own example, where D: is absent.
      {good + ":D=" + (host_ / "d"), "\"D=" + (host_ / "d") + "\": no such directory"},
      {good + ":D=" + file, "\"D=" + file + "\": not a directory"},
      {good + ":D=" + file + "/x", "\"D=" + file + "/x\": no such directory"},
      {good + ":c=/tmp", "\"c=/tmp\": drive C is mapped twice"},
      {good + ":", "an empty entry (a colon at the start, at the end or next to another)"},
      {":" + good, "an empty entry (a colon at the start, at the end or next to another)"},
      {good + "::D=/tmp", "an empty entry (a colon at the start, at the end or next to another)"},
      // Control bytes and stray bytes escaped, UTF-8 kept, a long entry cut.
      {"D=/tmp/\x1b[2J\n", "\"D=/tmp/\\x1b[2J\\x0a\": no such directory"},
      {"D=/tmp/\xc3\xa9t\xc3\xa9\xff\xc2\x9b", "\"D=/tmp/\xc3\xa9t\xc3\xa9\\xff\\xc2\\x9b\": no such directory"},
      {"D=/" + std::string(200, 'a'), "\"D=/" + std::string(57, 'a') + "\"...: no such directory"},
  };
  // For a run as root, a drive reached through another account's link to root's files is that link's refusal.
  const std::string link = host_ / "boards-c";
  ASSERT_EQ(symlink((host_ / "c").c_str(), link.c_str()), 0);
  ASSERT_EQ(lchown(link.c_str(), 64001, 64001), 0);
  if (geteuid() == 0)
    cases.push_back({good + ":D=" + link, "\"D=" + link + "\": " + link +
                                              " is a link of user 64001's in a directory of user 0's to " +
                                              (host_ / "c") + ": a run as root will not follow it"});
  for (const Case& c : cases) {
    for (const test::ScratchDir* board : {&host_, &decoy}) {
      const bool mapped = board == &host_;
      const std::string menu = mapped ? "c/BBS/SCREENS/MENU.BBS" : "MENU.BBS";
      board->Write(menu, "old menu");
      const test::RunResult run = Run(mapped ? host_ / "c/BBS" : decoy.path(), {"rotate.lst"}, c.value);
      EXPECT_EQ(run.errors, "kestrune: KESTRUNE_DRIVES: " + c.message + "; the whole mapping is refused\n") << c.value;
      EXPECT_EQ(run.exitCode, 2) << c.value;
      EXPECT_EQ(run.output, "") << c.value;
      EXPECT_EQ(test::ReadFile(*board / menu), "old menu") << c.value;
    }
    const test::RunResult check = Check(host_ / "c/BBS", {"rotate.lst"}, c.value);
    EXPECT_EQ(check.errors, "kestrune-check: KESTRUNE_DRIVES: " + c.message + "; the whole mapping is refused\n")
        << c.value;
    EXPECT_EQ(check.exitCode, 2) << c.value;
    EXPECT_EQ(check.output, "") << c.value;
  }
}

// A host file outside the board, which a list's name reached before the
// mapping failed closed: MENU.BBS and MENU1.BBS, spelt as a DOS name from
// the host's root (C:\TMP\KS...\MENU) and without its drive (\TMP\...).
struct Decoy {
  Decoy() {
    dir.Write("MENU.BBS", "decoy menu");
    dir.Write("MENU1.BBS", "decoy secret");
  }
  bool Untouched() const { return test::ReadFile(dir / "MENU.BBS") == "decoy menu"; }

  test::ScratchDir dir;
  std::string withC = test::DosSpelling(dir.path());
  std::string rooted = withC.substr(2);
};

// One finding of kestrune-check on the list rotate.lst.
std::string Finding(int line, const std::string& text) {
  return "rotate.lst:" + std::to_string(line) + ": " + text + "\n";
}

// `findings` as the checker prints them for the list named `list`.
std::string ShownList(const std::string& list, std::string findings) {
  for (size_t at = 0; (at = findings.find("rotate.lst:", at)) != std::string::npos; at += list.size())
    findings.replace(at, 10, list);
  return findings;
}

const std::string kUnmapped =
    ": no such drive: KESTRUNE_DRIVES does not map C:, and a run takes a letter it does not map, C: too, for a "
    "drive that does not exist (path not found)";

const std::string kNoMapping =
    ": no such drive: without KESTRUNE_DRIVES, a run knows C: alone, the host's root (path not found)";

// With drives mapped, a letter the mapping lacks, C: included, is no drive
// for a name in a list: its copy fails, and the host file that an unmapped
// C: as the host's root named before is neither written nor read.  The
// checker says why, for each name, and an unattended run's line in the
// same words.
TEST_F(MappedBoard, ALetterTheMappingLacksIsNoDrive) {
  const Decoy decoy;
  host_.Write("d/SCREENS/LOGO.BBS", "old logo");
  host_.Write("d/SCREENS/LOGO1.BBS", "new logo");
  const std::string dDrive = "D=" + (host_ / "d");
  const std::string unmappedD =
      kUnmapped.substr(0, kUnmapped.find("C:")) + "D:" + kUnmapped.substr(kUnmapped.find(","));
  test::ScratchDir lists;
  // From D:, C:\TMP\... names the list from the host's root; from outside
  // every mapped directory, so does a name without a drive.
  const std::string fromD = test::DosSpelling(lists / "ROTATE.LST");
  struct Case {
    std::string drives, cwd, list, target, entry, findings, said;
  };
  const std::string unmappedC = "No such drive: KESTRUNE_DRIVES does not map C:";
  const Case cases[] = {
      // The decoy written from the host's root.
      {dDrive, host_ / "d", fromD, decoy.withC + "\\MENU", decoy.withC + "\\MENU1",
       Finding(3, "target " + decoy.withC + "\\MENU.bbs" + kUnmapped) +
           Finding(4, "entry 1: " + decoy.withC + "\\MENU1.bbs" + kUnmapped),
       unmappedC},
      // The decoy read into the board.
      {dDrive, host_ / "d", fromD, "D:\\SCREENS\\LOGO", decoy.withC + "\\MENU1",
       Finding(4, "entry 1: " + decoy.withC + "\\MENU1.bbs" + kUnmapped), unmappedC},
      {CDrive(), lists.path(), "rotate.lst", "D:\\SCREENS\\LOGO", "D:\\SCREENS\\LOGO1",
       Finding(3, "target D:\\SCREENS\\LOGO.bbs" + unmappedD) +
           Finding(4, "entry 1: D:\\SCREENS\\LOGO1.bbs" + unmappedD),
       "No such drive: KESTRUNE_DRIVES does not map D:"},
      // Without a mapping, D: is no drive either, as it always was.
      {"", lists.path(), "rotate.lst", "D:\\SCREENS\\LOGO", "D:\\SCREENS\\LOGO1",
       Finding(3, "target D:\\SCREENS\\LOGO.bbs" + kNoMapping) +
           Finding(4, "entry 1: D:\\SCREENS\\LOGO1.bbs" + kNoMapping),
       "No such drive: without KESTRUNE_DRIVES, a run knows C: alone, the host's root"},
  };
  for (const Case& c : cases) {
    lists.Write("rotate.lst", OneEntryList(c.target, c.entry));
    const test::RunResult run = Run(c.cwd, {c.list}, c.drives);
    EXPECT_EQ(run.exitCode, 0) << c.target;
    EXPECT_EQ(AfterBanner(run), kCopyFailed + kCopyFailed) << c.target;
    EXPECT_TRUE(decoy.Untouched()) << c.target;
    EXPECT_EQ(test::ReadFile(host_ / "d/SCREENS/LOGO.BBS"), "old logo") << c.target;
    const test::RunResult check = Check(c.cwd, {c.list}, c.drives);
    EXPECT_EQ(check.output, ShownList(c.list, c.findings)) << c.target;
    EXPECT_EQ(check.exitCode, 1) << c.target;
    const test::RunResult night = Run(c.cwd, {c.list}, c.drives, true);
    EXPECT_EQ(night.exitCode, 1) << c.target;
    EXPECT_NE(night.errors.find(": " + c.said + "; "), std::string::npos) << night.errors;
  }
}

// Outside every mapped directory, a name in a list that starts with a
// backslash is on no drive: the decoy that it named from the host's root is
// never touched, while a name without a drive or a leading backslash stays
// the working directory's.  The list's own name, typed by the sysop, is
// read as before: \TMP\... and an absolute host path from the host's root.
TEST_F(MappedBoard, BackslashNamesOutsideEveryMappedDirectoryAreOnNoDrive) {
  const Decoy decoy;
  const std::string onNoDrive =
      ": on no drive: the working directory, " + decoy.dir.path() +
      ", lies outside every directory that KESTRUNE_DRIVES maps, and from there a run takes a name starting with "
      "\\ for one on no drive (path not found)";
  struct Case {
    std::string target, entry, findings;
  };
  const Case cases[] = {
      {decoy.rooted + "\\MENU", decoy.rooted + "\\MENU1",
       Finding(3, "target " + decoy.rooted + "\\MENU.bbs" + onNoDrive) +
           Finding(4, "entry 1: " + decoy.rooted + "\\MENU1.bbs" + onNoDrive)},
      // The decoy read into the board.
      {"C:\\BBS\\SCREENS\\MENU", decoy.rooted + "\\MENU1",
       Finding(4, "entry 1: " + decoy.rooted + "\\MENU1.bbs" + onNoDrive)},
  };
  for (const Case& c : cases) {
    decoy.dir.Write("rotate.lst", OneEntryList(c.target, c.entry));
    for (const std::string& list :
         {std::string("rotate.lst"), decoy.rooted + "\\ROTATE.LST", decoy.dir / "rotate.lst"}) {
      const test::RunResult run = Run(decoy.dir.path(), {list}, CDrive());
      EXPECT_EQ(AfterBanner(run), kCopyFailed + kCopyFailed) << c.target << " " << list;
      EXPECT_TRUE(decoy.Untouched()) << c.target << " " << list;
      EXPECT_EQ(Menu(), "old menu") << c.target << " " << list;
    }
    const test::RunResult check = Check(decoy.dir.path(), {"rotate.lst"}, CDrive());
    EXPECT_EQ(check.output, c.findings) << c.target;
    EXPECT_EQ(check.exitCode, 1) << c.target;
    const std::string said = ": On no drive: the working directory, " + decoy.dir.path() +
                             ", lies outside every directory that KESTRUNE_DRIVES maps; ";
    EXPECT_NE(Run(decoy.dir.path(), {"rotate.lst"}, CDrive(), true).errors.find(said), std::string::npos) << c.target;
  }
  decoy.dir.Write("rotate.lst", OneEntryList("MENU", "MENU1"));
  EXPECT_EQ(AfterBanner(Run(decoy.dir.path(), {"rotate.lst"}, CDrive())), "");
  EXPECT_EQ(test::ReadFile(decoy.dir / "MENU.BBS"), "decoy secret");
}

// The list's own name, typed by the sysop, may name any host file: with
// D: alone mapped, C: in it is still the host's root, as before, while the
// list's own names are on D:.
TEST_F(MappedBoard, TheListsOwnNameIsReadAsTyped) {
  host_.Write("d/SCREENS/LOGO.BBS", "old logo");
  host_.Write("d/SCREENS/LOGO1.BBS", "new logo");
  test::ScratchDir lists;
  lists.Write("rotate.lst", OneEntryList("D:\\SCREENS\\LOGO", "D:\\SCREENS\\LOGO1"));
  const test::RunResult run = Run(host_ / "c", {test::DosSpelling(lists / "ROTATE.LST")}, "D=" + (host_ / "d"));
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(AfterBanner(run), "");
  EXPECT_EQ(test::ReadFile(host_ / "d/SCREENS/LOGO.BBS"), "new logo");
}

}  // namespace
