#include "host/text_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

#include "host/retry.h"
#include "host/standard_output.h"
#include "host/terminal_modes.h"

namespace host {

namespace {

// How long the terminal has to answer a query.
constexpr int kAnswerTimeoutMs = 250;

// How long a signal's end waits for the terminal to take the restoring
// sequence: output paused (Ctrl-S) must not keep the run from ending.
constexpr std::chrono::milliseconds kHandBackWait{100};

// Hands the terminal's output side back: scroll region, autowrap, colours,
// cursor.  Resetting the scroll region homes the cursor, so the cursor is
// saved around it and stays where it stood.
constexpr char kRestoreSequence[] = "\x1b" "7\x1b[r\x1b" "8\x1b[?7h\x1b[0m\x1b[?25h";

struct TerminalRecord {
  bool open = false;
  int tty = -1;
  bool ownTty = false;
  termios saved{};
  bool haveSaved = false;
  bool answerOwed = false;     // a query went unanswered in time; its answer may still come
  bool answersQueries = true;  // false once a status query went unanswered too
  uint8_t rows = 25;
  unsigned columns = 80;
};

TerminalRecord terminal;

void WriteCursor(uint8_t row, uint8_t column) {
  WriteStandardOutput("\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H');
}

// The terminal to ask and to hear its answers from: the controlling one; without one (a process started under
// setsid), the terminal of standard output opened again for reading and writing, as standard output may be open for
// writing only; else standard output itself.  Opened here, it never blocks: output nobody takes keeps no run waiting.
int OpenControllingTerminal(const char* screen) {
  for (const char* path : {"/dev/tty", screen})
    if (const int fd = path ? open(path, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK) : -1; fd >= 0)
      return terminal.ownTty = true, fd;
  return STDOUT_FILENO;
}

// Asks `query` and waits for the terminal's answer ESC [ ... `final`, in
// `answer`.  Whatever comes before it (a late answer to an earlier query,
// keys typed meanwhile) is dropped.
bool Ask(std::string_view query, char final, std::string& answer) {
  if (terminal.ownTty) (void)!write(terminal.tty, query.data(), query.size());  // not taken: unanswered
  else (void)WriteWithin(STDOUT_FILENO, query, std::chrono::milliseconds(kAnswerTimeoutMs));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
  std::string reply;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd poller{terminal.tty, POLLIN, 0};
    char c;
    if (left.count() <= 0 || RetryInterrupted([&] { return poll(&poller, 1, static_cast<int>(left.count())); }) <= 0)
      return false;
    const ssize_t n = RetryInterrupted([&] { return read(terminal.tty, &c, 1); });
    if (n < 0 && errno == EAGAIN) continue;
    if (n <= 0) return false;
    if (c == '\x1b') reply.clear();
    reply += c;
    if (c == final && reply.size() >= 3 && reply.compare(0, 2, "\x1b[") == 0) {
      answer = reply;
      return true;
    }
  }
}

// Where the cursor stands: ESC [ 6 n, answered with ESC [ row ; column R.
bool AskCursorPosition(unsigned& row, unsigned& column) {
  std::string answer;
  char tail = 0;
  return Ask("\x1b[6n", 'R', answer) && std::sscanf(answer.c_str(), "\x1b[%u;%u%c", &row, &column, &tail) == 3 &&
         tail == 'R';
}

void ReadTerminalSize() {
  winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
  terminal.rows = static_cast<uint8_t>(std::clamp<unsigned>(size.ws_row, 2, 255));
  terminal.columns = size.ws_col;
}

void EnterQuietInput() {
  if (tcgetattr(terminal.tty, &terminal.saved) != 0) return;
  terminal.haveSaved = true;
  KeepTerminalModes(terminal.tty, terminal.saved);
  termios quiet = terminal.saved;
  quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  tcsetattr(terminal.tty, TCSANOW, &quiet);
}

// True when `fd` is open for reading.
bool Readable(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_WRONLY;
}

// The keyboard is standard input, as DOS reads keys from it; where that
// cannot be read, the terminal the screen runs on, or else /dev/tty.
struct KeyboardDevice {
  KeyboardDevice() : fd(Readable(STDIN_FILENO) ? STDIN_FILENO : terminal.open ? terminal.tty : -1), own(fd < 0) {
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

// Reads a late answer to the cursor query away (asking for the status
// once), so that no key or shell gets it.
void SettleTerminalInput() {
  if (!terminal.open || !terminal.answerOwed || !terminal.answersQueries) return;
  FlushStandardOutput();
  // Terminals answer in turn: the late answer comes before this one.
  std::string answer;
  (Ask("\x1b[5n", 'n', answer) ? terminal.answerOwed : terminal.answersQueries) = false;
}

}  // namespace

ScreenStart OpenTextScreen() {
  terminal = TerminalRecord{};
  terminal.open = true;
  const char* screen = ttyname(STDOUT_FILENO);
  terminal.tty = OpenControllingTerminal(screen);
  ReadTerminalSize();
  EnterQuietInput();

  FlushStandardOutput();  // what is already written counts for the position
  unsigned row = 0, column = 0;
  terminal.answerOwed = !AskCursorPosition(row, column);
  if (terminal.answerOwed) row = terminal.rows, column = 1;

  const ScreenStart start{terminal.rows, terminal.columns,
                          static_cast<uint8_t>(std::clamp(row, 1u, 0u + terminal.rows)),
                          static_cast<uint8_t>(std::clamp(column, 1u, 81u))};

  // No autowrap, and the text window as the scroll region (which homes the
  // cursor, so it is put back).
  WriteStandardOutput("\x1b[?7l\x1b[1;" + std::to_string(terminal.rows - 1u) + 'r');
  WriteCursor(start.cursorRow, start.cursorColumn);
  return start;
}

void CloseTextScreen(uint8_t row, uint8_t column) {
  if (!terminal.open) return;
  WriteCursor(row, column > terminal.columns ? static_cast<uint8_t>(terminal.columns) : column);
  WriteStandardOutput(kRestoreSequence);
  FlushStandardOutput();
  // A late answer to the cursor query must not reach the shell.  Where the
  // terminal answers nothing at all, whatever is pending is discarded as
  // the modes are put back, in case an answer came after all.
  SettleTerminalInput();
  if (terminal.haveSaved) {
    tcsetattr(terminal.tty, terminal.answerOwed ? TCSAFLUSH : TCSANOW, &terminal.saved);
    ForgetTerminalModes(terminal.tty);
  }
  if (terminal.ownTty) close(terminal.tty);
  terminal = TerminalRecord{};
}

void HandBackTerminalOnSignal() {
  // What the terminal takes within the time allowed; the rest is dropped.
  if (terminal.open) (void)WriteWithin(STDOUT_FILENO, kRestoreSequence, kHandBackWait);
}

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
  pollfd waiting{fd, POLLIN, 0};  // the terminal this run opened never blocks
  const ssize_t n = RetryInterrupted([&] { return poll(&waiting, 1, -1) < 0 ? -1 : read(fd, &key, 1); });
  DrainPending(fd);
  if (haveSaved) {
    tcsetattr(fd, TCSANOW, &saved);
    ForgetTerminalModes(fd);
  }
  return n == 1 ? key : -1;
}

}  // namespace host
