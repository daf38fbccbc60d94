// Serial-port options, and a port set up and read; a pseudo-terminal
// stands in for the port.
#include "host/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include "support/scratch_dir.h"

namespace {

struct OptionCase {
  const char* options;
  bool valid;
  host::SerialSettings settings{};
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << '"' << c.options << '"'; }

class SerialOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(SerialOptions, AreReadInTheUsualForm) {
  const OptionCase& c = GetParam();
  host::SerialSettings settings;
  ASSERT_EQ(host::ParseSerialOptions(c.options, settings), c.valid);
  if (!c.valid) return;
  EXPECT_EQ(settings.speed, c.settings.speed);
  EXPECT_EQ(settings.parity, c.settings.parity);
  EXPECT_EQ(settings.dataBits, c.settings.dataBits);
  EXPECT_EQ(settings.stopBits, c.settings.stopBits);
}

INSTANTIATE_TEST_SUITE_P(
    Options, SerialOptions,
    ::testing::Values(OptionCase{"", true, {9600, 'N', 8, 1}},
                      OptionCase{"9600,N,8,1", true, {9600, 'N', 8, 1}},
                      OptionCase{"19200,e,7,2", true, {19200, 'E', 7, 2}},
                      OptionCase{" 2400 , O ", true, {2400, 'O', 8, 1}},
                      OptionCase{",,5", true, {9600, 'N', 5, 1}},
                      OptionCase{"115200,M", true, {115200, 'M', 8, 1}},
                      OptionCase{"300,S,6,1", true, {300, 'S', 6, 1}},
                      OptionCase{"FAST", false}, OptionCase{"12345", false},
                      OptionCase{"9600,X", false}, OptionCase{"9600,NO", false},
                      OptionCase{"9600,N,9", false}, OptionCase{"9600,N,8,3", false},
                      OptionCase{"9600,N,8,1,RS", false}, OptionCase{"9600,N,8,1,", false}));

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
  host::Handle handle = host::kNoHandle;
  ASSERT_TRUE(host::OpenSerialPort(port_, {19200, 'E', 7, 2}, handle).ok());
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
    ASSERT_TRUE(host::Files().Read(handle, bytes + total, 3 - total, got).ok());
  EXPECT_EQ(std::string(bytes, 3), "A\r\x1a");
  EXPECT_TRUE(host::Files().Close(handle).ok());
}

TEST(SerialPort, MissingDeviceIsRefusedAndNonTerminalFails) {
  host::Handle handle = host::kNoHandle;
  EXPECT_EQ(host::OpenSerialPort("/nonexistent/ttyS9", {}, handle).code, host::kFileNotFound);
  test::ScratchDir dir;
  const std::string file = dir.Write("plain", "x");
  EXPECT_THROW(host::OpenSerialPort(file, {}, handle), host::CriticalError);
  EXPECT_EQ(handle, host::kNoHandle);
}

}  // namespace
