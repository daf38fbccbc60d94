/*
 * Gathers output in one buffer shared by the whole process and writes it to the descriptor when
 * full or when flushed. Bytes left in the buffer reach the stream only through
 * FlushStandardOutput.
 */
#include "dos/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dos/retry.h"

namespace dos {

namespace {

constexpr size_t kBufferSize = 8192;
char buffer[kBufferSize];
size_t buffered = 0;

bool IsTerminal(int fd) { return isatty(fd) == 1; }

}  // namespace

bool StandardOutputIsConsole() { return IsTerminal(STDOUT_FILENO); }
bool StandardInputIsConsole() { return IsTerminal(STDIN_FILENO); }

void FlushStandardOutput() {
  size_t done = 0;
  while (done < buffered) {
    const ssize_t n = RetryInterrupted([&] { return write(STDOUT_FILENO, buffer + done, buffered - done); });
    if (n <= 0) break;  // not taken: lost, as on DOS
    // A write may take only part of the bytes; the loop goes on from there.
    done += static_cast<size_t>(n);
  }
  // Emptied even after a failed write, so WriteStandardOutput always finds room and cannot loop
  // for ever.
  buffered = 0;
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

}  // namespace dos
