// The modes a signal puts back: the latest kept first, down to those found
// first; a terminal kept twice forgets its latest modes first.
#include "host/terminal_modes.h"

#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class TerminalModes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) GTEST_SKIP() << "no pseudo-terminals";
    tcgetattr(slave_, &found_);
    raw_ = found_;
    cfmakeraw(&raw_);
  }
  void TearDown() override {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  tcflag_t LocalFlags() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now.c_lflag;
  }
  int master_ = -1, slave_ = -1;
  termios found_{}, raw_{};
};

TEST_F(TerminalModes, TheFirstModesFoundComeBackLast) {
  host::KeepTerminalModes(slave_, found_);
  termios quiet = found_;
  quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
  tcsetattr(slave_, TCSANOW, &quiet);
  host::KeepTerminalModes(slave_, quiet);  // a list read raw inside the screen
  tcsetattr(slave_, TCSANOW, &raw_);
  host::RestoreTerminalModesOnSignal();
  EXPECT_EQ(LocalFlags(), found_.c_lflag);

  host::ForgetTerminalModes(slave_);  // the list's: the screen's stay kept
  tcsetattr(slave_, TCSANOW, &raw_);
  host::RestoreTerminalModesOnSignal();
  EXPECT_EQ(LocalFlags(), found_.c_lflag);

  host::ForgetTerminalModes(slave_);
  tcsetattr(slave_, TCSANOW, &raw_);
  host::RestoreTerminalModesOnSignal();
  EXPECT_EQ(LocalFlags(), raw_.c_lflag) << "forgotten modes were put back";
}

}  // namespace
