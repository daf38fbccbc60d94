#include "host/keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "host/retry.h"
#include "host/terminal_modes.h"
#include "host/text_screen.h"

namespace host {

namespace {

// True when `fd` is open for reading.
bool Readable(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_WRONLY;
}

// The keyboard is standard input, as DOS reads keys from it; where that
// cannot be read, the terminal the screen runs on, or else /dev/tty.
struct KeyboardDevice {
  KeyboardDevice() : fd(Readable(STDIN_FILENO) ? STDIN_FILENO : ScreenTerminal()), own(fd < 0) {
    if (own) fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~KeyboardDevice() {
    if (own && fd >= 0) (void)close(fd);  // only read from
  }
  KeyboardDevice(const KeyboardDevice&) = delete;
  KeyboardDevice& operator=(const KeyboardDevice&) = delete;
  int fd;
  bool own;
};

void DrainPending(int fd) {
  char discard[64];
  for (;;) {
    pollfd poller{fd, POLLIN, 0};
    if (poll(&poller, 1, 15) <= 0) return;
    if (read(fd, discard, sizeof discard) <= 0) return;
  }
}

}  // namespace

void FlushKeyboard() {
  SettleTerminalInput();  // a late answer from the terminal is no keystroke
  KeyboardDevice keyboard;
  if (keyboard.fd >= 0) tcflush(keyboard.fd, TCIFLUSH);
}

int ReadKeyNoEcho() {
  KeyboardDevice keyboard;
  const int fd = keyboard.fd;
  if (fd < 0) return -1;
  termios saved {};
  const bool haveSaved = tcgetattr(fd, &saved) == 0;
  if (haveSaved) {
    KeepTerminalModes(fd, saved);  // for a signal that ends the wait
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &raw);
  }
  unsigned char key = 0;
  const ssize_t n = RetryInterrupted([&] { return read(fd, &key, 1); });
  DrainPending(fd);
  if (haveSaved) {
    tcsetattr(fd, TCSANOW, &saved);
    ForgetTerminalModes(fd);
  }
  return n == 1 ? key : -1;
}

}  // namespace host
