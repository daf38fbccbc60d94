// A named pipe or a socket named as a copy's source or target is never
// opened: its copy fails at once with the copy's line, the old screen as it
// was, and kestrune-check calls it an error.  Each pipe is held open by the
// test at both ends, so that a program that opened it would wait for ever.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "rotate/copy_fixture.h"
#include "support/run_program.h"

namespace test {
namespace {

constexpr size_t kBannerBytes = 492;
const std::string kCopyFailed = "Error Copying Files, Check your Config file.)\r\n";

class PipeScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("e1.bbs", Pattern(100000, 1));
    dir_.Write("e1.scr", Pattern(100000, 2));
    old_ = dir_.Write("menu.bbs", "the old screen\r\n");
    for (const char* name : {"pipe.bbs", "sink.bbs"}) {
      ASSERT_EQ(mkfifo((dir_ / name).c_str(), 0666), 0);
      held_.push_back(open((dir_ / name).c_str(), O_RDWR | O_NONBLOCK));
    }
    held_.push_back(socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    (dir_ / "sink.scr").copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(held_.back(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(held_.back(), 1), 0);
    dir_.Write("source.lst", "1\r\nBBS\r\nMENU\r\nPIPE\r\n");
    dir_.Write("target.lst", "1\r\nBOTH\r\nSINK\r\nE1\r\n");
  }
  void TearDown() override {
    for (int fd : held_) close(fd);
  }

  RunResult Run(const std::string& program, const std::string& list) {
    return RunProgram({.args = {list}, .workingDirectory = dir_.path(), .program = program, .timeoutSeconds = 5});
  }

  ScratchDir dir_;
  std::string old_;
  std::vector<int> held_;
};

TEST_F(PipeScreen, APipeSourceIsNeverRead) {
  const Snapshot before = Take(old_);
  const RunResult run = Run(KESTRUNE_BINARY, "source.lst");
  EXPECT_EQ(run.exitCode, 0) << "signal " << run.signal;
  // BBS alone copies the .bbs screen twice.
  EXPECT_EQ(run.output.size() < kBannerBytes ? run.output : run.output.substr(kBannerBytes), kCopyFailed + kCopyFailed);
  EXPECT_EQ(Take(old_), before);
  const RunResult check = Run(KESTRUNE_CHECK_BINARY, "source.lst");
  EXPECT_EQ(check.exitCode, 1) << "signal " << check.signal;
  EXPECT_NE(check.output.find("source.lst:4: entry 1: PIPE.bbs: pipe.bbs is a named pipe, which a run never opens"),
            std::string::npos)
      << check.output;
}

TEST_F(PipeScreen, APipeOrSocketTargetIsNeverWritten) {
  const RunResult run = Run(KESTRUNE_BINARY, "target.lst");
  EXPECT_EQ(run.exitCode, 0) << "signal " << run.signal;
  EXPECT_EQ(run.output.size() < kBannerBytes ? run.output : run.output.substr(kBannerBytes), kCopyFailed + kCopyFailed);
  char byte;
  EXPECT_EQ(read(held_[1], &byte, 1), -1) << "a byte reached the pipe";
  EXPECT_TRUE(S_ISFIFO(StatOf(dir_ / "sink.bbs").st_mode));
  EXPECT_TRUE(S_ISSOCK(StatOf(dir_ / "sink.scr").st_mode));
  const RunResult check = Run(KESTRUNE_CHECK_BINARY, "target.lst");
  EXPECT_EQ(check.exitCode, 1) << "signal " << check.signal;
  for (const char* finding : {"target SINK.bbs: sink.bbs is a named pipe, which a run never opens",
                              "target SINK.scr: sink.scr is a socket, which a run never opens"})
    EXPECT_NE(check.output.find(finding), std::string::npos) << check.output;
}

}  // namespace
}  // namespace test
