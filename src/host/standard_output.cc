#include "host/standard_output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "host/retry.h"
#include "host/terminal_modes.h"

namespace host {

namespace {

constexpr size_t kBufferSize = 8192;
char buffer[kBufferSize];
size_t buffered = 0;

// A terminal that belongs to another job in the foreground is no console
// of this run: it is written as redirected output is, never read.
bool IsTerminal(int fd) { return isatty(fd) == 1 && InForeground(fd); }

// Writes all of `bytes` to `fd`: 0 when the stream took them, else the
// error that stopped it, and the rest is lost.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = RetryInterrupted([&] { return write(fd, bytes.data(), bytes.size()); });
    if (n < 0) return errno;
    if (n == 0) return EIO;  // a stream that takes nothing and says nothing
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// Writes out the queue: 0, or the error that stopped it.
int WriteQueue() {
  const int error = WriteAll(STDOUT_FILENO, std::string_view(buffer, buffered));
  buffered = 0;
  return error;
}

}  // namespace

bool StandardOutputIsConsole() { return IsTerminal(STDOUT_FILENO); }
bool StandardInputIsConsole() { return IsTerminal(STDIN_FILENO); }

// Not taken: lost, as on DOS.
void FlushStandardOutput() { (void)WriteQueue(); }

// Standard error has no one to tell of its own failure.
void WriteStandardError(std::string_view bytes) { (void)WriteAll(STDERR_FILENO, bytes); }

bool WriteAnswer(std::string_view program, std::string_view bytes) {
  int error = WriteQueue();
  if (error == 0) error = WriteAll(STDOUT_FILENO, bytes);
  if (error == 0) return true;
  WriteStandardError(std::string(program) + ": write error: " + std::strerror(error) + "\n");
  return false;
}

void WriteProgramError(std::string_view line) {
  WriteStandardError(std::string(program_invocation_short_name) + ": " + std::string(line) + "\n");
}

void WriteStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    if (buffered == kBufferSize) FlushStandardOutput();
    const size_t n = std::min(bytes.size(), kBufferSize - buffered);
    std::memcpy(buffer + buffered, bytes.data(), n);
    buffered += n;
    bytes.remove_prefix(n);
  }
}

}  // namespace host
