// A serial port's terminal mode, and a port set up and read through the
// host's file services; a pseudo-terminal stands in for the port.  What
// both file services do with a port: file_services_contract_test.cc.
#include "host/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include "host/file_services.h"

namespace {

class PseudoPort : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) GTEST_SKIP() << "no pseudo-terminals";
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    port_ = ptsname(master_);
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
  }

  int master_ = -1;
  std::string port_;
};

TEST(SerialMode, FollowsTheSettings) {
  termios mode {};
  mode.c_lflag = ICANON | ECHO | ISIG;
  mode.c_iflag = ICRNL | IXON;
  host::ApplySerialSettings({19200, 'E', 7, 2}, mode);
  EXPECT_EQ(cfgetispeed(&mode), static_cast<speed_t>(B19200));
  EXPECT_EQ(cfgetospeed(&mode), static_cast<speed_t>(B19200));
  EXPECT_EQ(mode.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
  EXPECT_EQ(mode.c_cflag & (PARENB | PARODD | CMSPAR), static_cast<tcflag_t>(PARENB));
  EXPECT_NE(mode.c_cflag & CSTOPB, 0u);
  EXPECT_NE(mode.c_iflag & INPCK, 0u);
  EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(mode.c_iflag & (ICRNL | IXON), 0u);
  host::ApplySerialSettings({9600, 'M', 8, 1}, mode);
  EXPECT_EQ(mode.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(mode.c_cflag & (PARENB | PARODD | CMSPAR), static_cast<tcflag_t>(PARENB | PARODD | CMSPAR));
  EXPECT_EQ(mode.c_cflag & CSTOPB, 0u);
}

// A pseudo-terminal keeps only some of the settings: the speed, the stop
// bits, the modem lines and the raw mode.
TEST_F(PseudoPort, IsSetUpRawAndReadsWhatArrives) {
  const auto files = host::HostFiles();
  host::Place place;
  ASSERT_TRUE(files->Resolve(nullptr, port_, place).ok());
  host::Handle handle = host::kNoHandle;
  FileIdentity opened;
  ASSERT_TRUE(files->Open(place, host::Access::kRead, handle, opened).ok());
  const host::SerialSettings settings{19200, 'E', 7, 2};
  ASSERT_TRUE(files->SetTerminal(handle, &settings).ok());
  termios mode {};
  ASSERT_EQ(tcgetattr(handle, &mode), 0);
  EXPECT_EQ(cfgetispeed(&mode), static_cast<speed_t>(B19200));
  EXPECT_NE(mode.c_cflag & CSTOPB, 0u);
  EXPECT_NE(mode.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(mode.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(fcntl(handle, F_GETFL) & O_NONBLOCK, 0);

  ASSERT_EQ(write(master_, "A\r\x1a", 3), 3);
  char bytes[3] = {};
  size_t got = 0;
  for (size_t total = 0; total < 3; total += got)
    ASSERT_TRUE(files->Read(handle, bytes + total, 3 - total, got).ok());
  EXPECT_EQ(std::string(bytes, 3), "A\r\x1a");
  EXPECT_TRUE(files->Close(handle).ok());
}

}  // namespace
