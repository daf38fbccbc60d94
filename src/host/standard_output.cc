#include "host/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/retry.h"

namespace host {

namespace {

constexpr size_t kBufferSize = 8192;
char buffer[kBufferSize];
size_t buffered = 0;

bool IsTerminal(int fd) { return isatty(fd) == 1; }

// Writes all of `bytes` to `fd`; what the stream does not take is lost.
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = RetryInterrupted([&] { return write(fd, bytes.data(), bytes.size()); });
    if (n <= 0) break;  // not taken: lost, as on DOS
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

bool StandardOutputIsConsole() { return IsTerminal(STDOUT_FILENO); }
bool StandardInputIsConsole() { return IsTerminal(STDIN_FILENO); }

void FlushStandardOutput() {
  WriteAll(STDOUT_FILENO, std::string_view(buffer, buffered));
  buffered = 0;
}

void WriteStandardError(std::string_view bytes) { WriteAll(STDERR_FILENO, bytes); }

void WriteProgramError(std::string_view line) {
  std::string text = program_invocation_short_name;
  text += ": ";
  text += line;
  text += '\n';
  WriteAll(STDERR_FILENO, text);
}

void WriteStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    if (buffered == kBufferSize) FlushStandardOutput();
    size_t room = kBufferSize - buffered;
    size_t n = bytes.size() < room ? bytes.size() : room;
    std::memcpy(buffer + buffered, bytes.data(), n);
    buffered += n;
    bytes.remove_prefix(n);
  }
}

}  // namespace host
