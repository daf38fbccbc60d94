// What is no list: a named pipe, a socket and a host device that no DOS
// device name stands for, by any name, are refused at once by both
// programs, without a byte read; the DOS devices keep their rules.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace test {
namespace {

constexpr size_t kBannerBytes = 492;

std::string Report(const char* text, const char* at) {
  return std::string("\r\n") + text + " in module KSTRUN   at address 1F80:" + at + "\r\n";
}

class ListRefusal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkfifo((dir_ / "fifo.lst").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir_ / "rotation-of-the-day.lst").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", (dir_ / "null.lst").c_str()), 0);
    socket_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = dir_ / "sock.lst";
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(socket_, 1), 0);
  }
  void TearDown() override { close(socket_); }

  RunResult Run(const std::string& program, const std::string& list) {
    return RunProgram({.args = {list}, .workingDirectory = dir_.path(), .program = program, .timeoutSeconds = 5});
  }

  ScratchDir dir_;
  int socket_ = -1;
};

TEST_F(ListRefusal, BothProgramsRefuseAtOnce) {
  const std::string refused = Report("Path/File access error", "00B3");
  const std::string checkRefused = ": Path/File access error (error 75): the list file cannot be opened";
  for (const char* list : {"fifo.lst", "FIFO.LST", "sock.lst", "/dev/zero", "rotation-of-the-day.lst",
                           "/dev/full", "/dev/urandom"}) {
    const RunResult run = Run(KESTRUNE_BINARY, list);
    EXPECT_EQ(run.exitCode, 0) << list << " signal " << run.signal;
    EXPECT_EQ(run.output.size() < kBannerBytes ? run.output : run.output.substr(kBannerBytes), refused) << list;
    const RunResult check = Run(KESTRUNE_CHECK_BINARY, list);
    EXPECT_EQ(check.exitCode, 1) << list << " signal " << check.signal;
    EXPECT_EQ(check.output.rfind(list + checkRefused, 0), 0u) << check.output;
  }
}

// The null device is NUL by any name: an empty list.
TEST_F(ListRefusal, TheNullDeviceIsStillAnEmptyList) {
  for (const char* list : {"NUL", "null.lst", "/dev/null"}) {
    const RunResult run = Run(KESTRUNE_BINARY, list);
    EXPECT_EQ(run.output.substr(kBannerBytes), Report("Input past end of file", "00BB")) << list;
  }
}

}  // namespace
}  // namespace test
