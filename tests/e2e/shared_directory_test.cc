// A board directory shared by several accounts (mode 1777) holding screens
// that every account may write but another owns: the host refuses a rename
// over them, so a run as an unprivileged account writes them in place from
// a complete stand-in, and kestrune-check says so beforehand.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rotate/copy_fixture.h"
#include "support/run_program.h"

namespace test {
namespace {

constexpr size_t kBannerBytes = 492;
constexpr uid_t kOtherAccount = 4321;

TEST(SharedDirectory, AnotherAccountsScreenInAStickyDirectoryIsRotated) {
  if (const std::string why = CannotRunAsNobody(); !why.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  chmod(dir.path().c_str(), 0755);
  const std::string bbs = Pattern(10000, 1), scr = Pattern(3 * 4096, 2);
  dir.Write("e1.bbs", bbs);
  dir.Write("e1.scr", scr);
  dir.Write("rot.lst", "1\r\nBOTH\r\nBOARD\\MENU\r\nE1\r\n");
  struct stat before[2];
  int n = 0;
  for (const char* name : {"board/menu.bbs", "board/menu.scr"}) {
    const std::string path = dir.Write(name, Pattern(20000, 3));
    ASSERT_EQ(chown(path.c_str(), kOtherAccount, kOtherAccount), 0);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    before[n++] = StatOf(path);
  }
  ASSERT_EQ(chmod((dir / "board").c_str(), 01777), 0);

  // Said under -q too: a screen written in place.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"rot.lst"}, {"-q", "rot.lst"}}) {
    const RunResult check =
        RunAsNobody({.args = args, .workingDirectory = dir.path(), .program = KESTRUNE_CHECK_BINARY});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(check.output.find("rot.lst:3: warning: target BOARD\\MENU.bbs: board/menu.bbs is another account's, in "
                                "a shared sticky directory, which a run may not rename over: it writes the new "
                                "screen into it in place"),
              std::string::npos)
        << args.size() << " arguments\n" << check.output;
  }

  const RunResult run = RunAsNobody({.args = {"rot.lst"}, .workingDirectory = dir.path()});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.output.size() < kBannerBytes ? run.output : run.output.substr(kBannerBytes), "");
  n = 0;
  for (const auto& [name, bytes] : {std::pair{"board/menu.bbs", bbs}, std::pair{"board/menu.scr", scr}}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ReadFile(dir / name) == bytes) << "the screen does not hold the new one";
    const struct stat after = StatOf(dir / name);
    EXPECT_EQ(after.st_ino, before[n].st_ino);
    EXPECT_EQ(after.st_uid, kOtherAccount);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    ++n;
  }
  EXPECT_EQ(Names(dir / "board"), (std::vector<std::string>{"menu.bbs", "menu.scr"}));
}

}  // namespace
}  // namespace test
