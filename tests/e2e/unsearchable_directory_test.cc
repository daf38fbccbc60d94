// Names through a directory that this user may not search, run as a user
// without privileges (the suite runs as root, who may search any
// directory): the refusal is reported as one, never as a missing name.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

constexpr size_t kBannerBytes = 492;

std::string Report(const char* text) {
  return std::string("\r\n") + text + " in module KSTRUN   at address 1F80:00B3\r\n";
}

// priv/ (mode 0700, root's) and open/ (anyone's) in a scratch directory
// that every user may enter, each holding a list, a screen and a directory.
class UnsearchableDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = test::CannotRunAsNobody(); !why.empty()) GTEST_SKIP() << why;
    for (const char* part : {"priv", "open"}) {
      const std::string directory(part);
      dir_.Write(directory + "/rot.lst", "26\r\n");
      dir_.Write(directory + "/sub/rot.lst", "26\r\n");
      dir_.Write(directory + "/e1.bbs", "new screen\r\n");
    }
    chmod(dir_.path().c_str(), 0755);
    chmod((dir_ / "priv").c_str(), 0700);
    for (const char* open : {"open", "open/sub"}) chmod((dir_ / open).c_str(), 0777);
  }

  // Runs `program` with `args` in the scratch directory as user and group 65534.
  test::RunResult RunAsNobody(const std::string& program, std::vector<std::string> args) {
    return test::RunAsNobody({.args = std::move(args), .workingDirectory = dir_.path(), .program = program});
  }

  test::ScratchDir dir_;
};

TEST_F(UnsearchableDirectory, TheListFileIsAPathFileAccessError) {
  struct {
    const char* name;
    std::string after;
  } cases[] = {
      {"OPEN\\ROT.LST", "Only 25 files may be swapped by Kestrune\r\n"},  // the user gets this far
      {"OPEN\\SUB\\ROT.LST", "Only 25 files may be swapped by Kestrune\r\n"},
      {"NOSUCH\\ROT.LST", Report("Path not found")},
      {"PRIV\\ROT.LST", Report("Path/File access error")},
      {"PRIV\\SUB\\ROT.LST", Report("Path/File access error")},
      {"PRIV\\NOSUCH\\ROT.LST", Report("Path/File access error")},
      {"PRIV\\NOSUCH.LST", Report("Path/File access error")},
  };
  for (const auto& c : cases) {
    const test::RunResult run = RunAsNobody(KESTRUNE_BINARY, {c.name});
    EXPECT_EQ(run.exitCode, 0) << c.name << run.errors;
    EXPECT_EQ(run.output.size() < kBannerBytes ? run.output : run.output.substr(kBannerBytes), c.after)
        << c.name;
  }
}

// A list named relative to a working directory the user may not search
// is an access error too, not an unavailable device.
TEST_F(UnsearchableDirectory, AListNamedFromAnUnsearchableWorkingDirectoryIsAPathFileAccessError) {
  for (const char* name : {"ROT.LST", ".\\ROT.LST"}) {
    const test::RunResult run =
        test::RunAsNobody({.args = {name}, .workingDirectory = dir_ / "priv", .program = KESTRUNE_BINARY});
    EXPECT_EQ(run.output.size() < kBannerBytes ? run.output : run.output.substr(kBannerBytes),
              Report("Path/File access error"))
        << name;
  }
}

// The copy's result is what DOS gives: access denied (5) for a source that
// may not be reached, -1 for a target that may not be.
TEST_F(UnsearchableDirectory, ACopyThroughItIsRefusedAsAccessDenied) {
  const std::string copy = std::string(KESTRUNE_TEST_PROGRAMS) + "/copy_screen";
  struct {
    const char* source;
    const char* target;
    int result;
  } cases[] = {
      {"OPEN\\E1.BBS", "OPEN\\SUB\\MENU.BBS", 0},
      {"OPEN\\NOSUCH.BBS", "OPEN\\MENU.BBS", 2},
      {"PRIV\\E1.BBS", "OPEN\\MENU.BBS", 5},
      {"PRIV\\NOSUCH.BBS", "OPEN\\MENU.BBS", 5},
      {"PRIV\\SUB\\E1.BBS", "OPEN\\MENU.BBS", 5},
      {"OPEN\\E1.BBS", "PRIV\\MENU.BBS", 255},
  };
  for (const auto& c : cases) {
    const test::RunResult run = RunAsNobody(copy, {c.source, c.target});
    EXPECT_EQ(run.exitCode, c.result) << c.source << " to " << c.target << run.errors;
  }
  EXPECT_EQ(test::ReadFile(dir_ / "open/sub/MENU.BBS"), "new screen\r\n");  // a new name, as written
  EXPECT_FALSE(test::Exists(dir_ / "open/MENU.BBS"));
  EXPECT_FALSE(test::Exists(dir_ / "priv/MENU.BBS"));
}

// Root's cron starts in root's home (here priv/) on a list of the board's
// account, which the run and the check take on: the working directory,
// which that account may not search, is said to be one, not missing.
TEST_F(UnsearchableDirectory, AWorkingDirectoryTheListsOwnerMayNotSearchIsSaidToBeOne) {
  const std::string list = dir_.Write("open/night.lst", "1\r\nBBS\r\nMENU\r\nE1\r\n");
  ASSERT_EQ(chown(list.c_str(), 65534, 65534), 0);
  const std::string why = "the working directory, " + (dir_ / "priv") +
                          ", may not be searched by this account (Permission denied)";
  const test::RunResult run = test::RunProgram(
      {.args = {list}, .workingDirectory = dir_ / "priv", .env = {"KESTRUNE_UNATTENDED=1"}});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.errors, "kestrune: E1.bbs: T" + why.substr(1) + "; MENU.bbs is left as it was\n");
  const test::RunResult check =
      test::RunProgram({.args = {list}, .workingDirectory = dir_ / "priv", .program = KESTRUNE_CHECK_BINARY});
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_NE(check.output.find(":4: entry 1: E1.bbs: " + why + ": "), std::string::npos) << check.output;
  EXPECT_EQ(test::ReadFile(dir_ / "priv/e1.bbs"), "new screen\r\n");
}

}  // namespace
