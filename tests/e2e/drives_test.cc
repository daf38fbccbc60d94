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

  test::RunResult Run(const std::string& cwd, std::vector<std::string> args, const std::string& drives) {
    std::vector<std::string> env;
    if (!drives.empty()) env.push_back("KESTRUNE_DRIVES=" + drives);
    return test::RunProgram({.args = std::move(args), .workingDirectory = cwd, .env = env});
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

// A malformed value is named in one line and the run goes on as if the
// variable were unset: the list, written with the host's own paths, then
// rotates (with C: mapped it would not).
TEST_F(MappedBoard, MalformedValueIsNamedAndIgnored) {
  test::ScratchDir board;
  const std::string screens = test::DosSpelling(board.path());
  test::ScratchDir lists;
  lists.Write("rotate.lst", OneEntryList(screens + "\\MENU", screens + "\\MENU1"));
  const std::string good = CDrive() + ":";
  struct Case {
    std::string value, message;
  };
  const Case cases[] = {
      {good + "D", "\"D\": not LETTER=DIRECTORY"},
      {good + "DE=/tmp", "\"DE=/tmp\": not LETTER=DIRECTORY"},
      {good + "1=/tmp", "\"1=/tmp\": not LETTER=DIRECTORY"},
      {good + "=/tmp", "\"=/tmp\": not LETTER=DIRECTORY"},
      {good + "D:/tmp", "\"D\": not LETTER=DIRECTORY"},
      {good + "D=tmp/d", "\"D=tmp/d\": the directory is not an absolute path"},
      {good + "D=", "\"D=\": the directory is not an absolute path"},
      {good + "D=/nonexistent/d", "\"D=/nonexistent/d\": no such directory"},
      {good + "D=" + (host_ / "c/BBS/ROTATE.LST"), "\"D=" + (host_ / "c/BBS/ROTATE.LST") + "\": no such directory"},
      {good + "c=/tmp", "\"c=/tmp\": drive C is mapped twice"},
      {good, "an empty entry"},
      {good + ":D=/tmp", "an empty entry"},
  };
  for (const Case& c : cases) {
    std::ofstream(board.path() + "/MENU.BBS") << "old menu";
    std::ofstream(board.path() + "/MENU1.BBS") << "new menu";
    const test::RunResult run = Run(lists.path(), {"rotate.lst"}, c.value);
    EXPECT_EQ(run.errors, "kestrune: KESTRUNE_DRIVES: " + c.message + ": ignored\n") << c.value;
    EXPECT_EQ(run.exitCode, 0) << c.value;
    EXPECT_EQ(AfterBanner(run), "") << c.value;
    EXPECT_EQ(test::ReadFile(board.path() + "/MENU.BBS"), "new menu") << c.value;
  }
}

}  // namespace
