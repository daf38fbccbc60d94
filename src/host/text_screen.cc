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
constexpr int kHandBackTimeoutMs = 100;

// Hands the terminal's output side back: scroll region, autowrap, colours,
// cursor.  Resetting the scroll region homes the cursor, so the cursor is
// saved around it and stays where it stood.
constexpr char kRestoreSequence[] = "\x1b" "7\x1b[r\x1b" "8\x1b[?7h\x1b[0m\x1b[?25h";

struct TerminalRecord {
  bool open = false;
  int tty = -1;
  bool ownTty = false;
  int signalOutput = -1;  // the screen's terminal opened again, not blocking, for a signal's end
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

// The terminal to ask and to hear its answers from: the controlling one;
// without one (a process started under setsid), the terminal of standard
// output opened again for reading and writing, as standard output may be
// open for writing only; else standard output itself.
int OpenControllingTerminal(const char* screen) {
  for (const char* path : {"/dev/tty", screen})
    if (const int fd = path ? open(path, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1; fd >= 0)
      return terminal.ownTty = true, fd;
  return STDOUT_FILENO;
}

// The milliseconds left until `deadline`, at least 0.
int LeftUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Asks `query` and waits for the terminal's answer ESC [ ... `final`, in
// `answer`.  Whatever comes before it (a late answer to an earlier query,
// keys typed meanwhile) is dropped.
bool Ask(std::string_view query, char final, std::string& answer) {
  (void)!write(terminal.tty, query.data(), query.size());  // unheard, it goes unanswered
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
  std::string reply;
  for (int left; (left = LeftUntil(deadline)) > 0;) {
    pollfd poller{terminal.tty, POLLIN, 0};
    char c;
    if (RetryInterrupted([&] { return poll(&poller, 1, left); }) <= 0) return false;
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
  return false;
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

}  // namespace

ScreenStart OpenTextScreen() {
  terminal = TerminalRecord{};
  terminal.open = true;
  const char* screen = ttyname(STDOUT_FILENO);
  terminal.tty = OpenControllingTerminal(screen);
  // A descriptor of its own, so that the shared terminal is never made
  // non-blocking.
  if (screen != nullptr)
    terminal.signalOutput = open(screen, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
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

void SettleTerminalInput() {
  if (!terminal.open || !terminal.answerOwed || !terminal.answersQueries) return;
  FlushStandardOutput();
  // Terminals answer in turn: the late answer comes before this one.
  std::string answer;
  (Ask("\x1b[5n", 'n', answer) ? terminal.answerOwed : terminal.answersQueries) = false;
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
  if (terminal.signalOutput >= 0) close(terminal.signalOutput);
  terminal = TerminalRecord{};
}

void HandBackTerminalOnSignal() {
  if (!terminal.open) return;
  // What the terminal takes within the time allowed; the rest is dropped.
  const int fd = terminal.signalOutput >= 0 ? terminal.signalOutput : STDOUT_FILENO;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHandBackTimeoutMs);
  const char* rest = kRestoreSequence;
  size_t left = sizeof kRestoreSequence - 1;
  for (int wait; left > 0 && (wait = LeftUntil(deadline)) > 0;) {
    pollfd poller{fd, POLLOUT, 0};
    if (poll(&poller, 1, wait) <= 0) return;
    const ssize_t n = write(fd, rest, left);
    if (n < 0 && errno == EAGAIN) continue;
    if (n <= 0) return;
    rest += n;
    left -= static_cast<size_t>(n);
  }
}

int ScreenTerminal() { return terminal.open ? terminal.tty : -1; }

}  // namespace host
