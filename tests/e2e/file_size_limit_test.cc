// The built program under a file-size limit (ulimit -f, systemd's
// LimitFSIZE=): a screen too large for it is a copy that fails as on a full
// disk, before anything is written, and the run goes on to its end.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "rotate/copy_fixture.h"
#include "support/run_program.h"

namespace test {
namespace {

constexpr size_t kBannerBytes = 492;
constexpr char kCopyFailed[] = "Error Copying Files, Check your Config file.)\r\n";

// The old screens, and new ones of 20 000 (.bbs) and 50 000 bytes (.scr).
class FileSizeLimit : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("rot.lst", "1\r\nBOTH\r\nMENU\r\nMENUA\r\n");
    oldBbs_ = Pattern(3000, 1);
    oldScr_ = Pattern(3000, 2);
    newBbs_ = Pattern(20000, 3);
    newScr_ = Pattern(50000, 4);
    dir_.Write("MENU.BBS", oldBbs_);
    dir_.Write("MENU.SCR", oldScr_);
    dir_.Write("MENUA.BBS", newBbs_);
    dir_.Write("MENUA.SCR", newScr_);
  }

  RunResult Run(long limit, std::string program = {}, std::vector<std::string> args = {"rot.lst"}) {
    return RunProgram({.args = std::move(args), .workingDirectory = dir_.path(), .program = std::move(program),
                       .fileSizeLimit = limit});
  }

  std::string After(const RunResult& run) const {
    return run.output.size() < kBannerBytes ? run.output : run.output.substr(kBannerBytes);
  }

  // Nothing beside the screens and the list: no stand-in left.
  void ExpectNoStandIn() const {
    for (const std::string& name : Names(dir_.path()))
      EXPECT_EQ(name.find(".kestrune-"), std::string::npos) << name;
  }

  ScratchDir dir_;
  std::string oldBbs_, oldScr_, newBbs_, newScr_;
};

TEST_F(FileSizeLimit, BelowOneScreenThatCopyFailsAndTheOtherIsMade) {
  const RunResult run = Run(30000);
  EXPECT_EQ(run.exitCode, 0) << "signal " << run.signal;
  EXPECT_EQ(After(run), kCopyFailed);
  EXPECT_EQ(ReadFile(dir_ / "MENU.BBS"), newBbs_);
  EXPECT_EQ(ReadFile(dir_ / "MENU.SCR"), oldScr_);
  ExpectNoStandIn();
}

TEST_F(FileSizeLimit, BelowBothScreensBothCopiesFailAndNothingChanges) {
  const timespec before = StatOf(dir_ / "MENU.SCR").st_mtim;
  const RunResult run = Run(10000);
  EXPECT_EQ(run.exitCode, 0) << "signal " << run.signal;
  EXPECT_EQ(After(run), std::string(kCopyFailed) + kCopyFailed);
  EXPECT_EQ(ReadFile(dir_ / "MENU.BBS"), oldBbs_);
  EXPECT_EQ(ReadFile(dir_ / "MENU.SCR"), oldScr_);
  EXPECT_EQ(StatOf(dir_ / "MENU.SCR").st_mtim.tv_sec, before.tv_sec);
  ExpectNoStandIn();
}

// In a directory where the user may write the screens but create nothing,
// they are written in place: too large for the limit, they are not even
// truncated.
TEST_F(FileSizeLimit, AScreenWrittenInPlaceIsNeverTruncated) {
  if (const std::string cannot = CannotRunAsNobody(); !cannot.empty()) GTEST_SKIP() << cannot;
  chmod(dir_.path().c_str(), 0755);
  for (const char* name : {"MENU.BBS", "MENU.SCR"}) chmod((dir_ / name).c_str(), 0666);
  const RunResult run = RunAsNobody({.args = {"rot.lst"}, .workingDirectory = dir_.path(), .fileSizeLimit = 30000});
  EXPECT_EQ(run.exitCode, 0) << "signal " << run.signal << run.errors;
  EXPECT_EQ(After(run), kCopyFailed);
  EXPECT_EQ(ReadFile(dir_ / "MENU.BBS"), newBbs_);
  EXPECT_EQ(ReadFile(dir_ / "MENU.SCR"), oldScr_);
}

// Output appended to a log already past the limit loses its bytes; the run
// still rotates.
TEST_F(FileSizeLimit, ALogPastTheLimitDoesNotEndTheRun) {
  const std::string log = dir_.Write("run.log", std::string(70000, 'x'));
  const RunResult run = RunProgram({.args = {"rot.lst"}, .workingDirectory = dir_.path(), .fileSizeLimit = 60000,
                                    .appendOutputTo = log});
  EXPECT_EQ(run.exitCode, 0) << "signal " << run.signal;
  EXPECT_EQ(StatOf(log).st_size, 70000);
  EXPECT_EQ(ReadFile(dir_ / "MENU.BBS"), newBbs_);
  EXPECT_EQ(ReadFile(dir_ / "MENU.SCR"), newScr_);
}

}  // namespace
}  // namespace test
