#include "host/standard_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>

#include "host/retry.h"
#include "host/terminal_modes.h"

namespace host {

namespace {

constexpr size_t kBufferSize = 8192;
// How long the streams may keep a run waiting, in all: then what they do not
// take is lost, and the run goes on; an answer so cut short is said to be.
constexpr std::chrono::milliseconds kStreamWait{5000};
constexpr std::string_view kStreamStalled = "the output took nothing more in the 5 s a run waits for it";

// The standard streams as the run writes them, and standard output's queue.
struct StreamsRecord {
  char buffer[kBufferSize];
  size_t buffered = 0;
  int writers[3] = {-1, -1, -1};  ///< each stream's own descriptor that never blocks, once made
  bool sockets[3] = {};
  std::chrono::milliseconds waited{};
};

StreamsRecord streams;

// A terminal that belongs to another job in the foreground is no console
// of this run: it is written as redirected output is, never read.
bool IsTerminal(int fd) { return isatty(fd) == 1 && InForeground(fd); }

// Stream `fd` (1 or 2) written without blocking: a pipe, a FIFO or a
// terminal opened again through the kernel's link to it (flags of its own,
// so that whoever shares it is not made non-blocking); a socket sent to
// with MSG_DONTWAIT; a file, which keeps no write waiting, as it stands.
// Allocates nothing.
int Writer(int fd) {
  if (streams.writers[fd] >= 0) return streams.writers[fd];
  struct stat st {};
  char link[] = "/proc/self/fd/0";
  link[sizeof link - 2] = static_cast<char>('0' + fd);
  const bool reopened = fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
  const int again = reopened ? open(link, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
  streams.sockets[fd] = S_ISSOCK(st.st_mode);
  return streams.writers[fd] = again >= 0 ? again : fd;
}

// Writes all of `bytes` to `fd` within the run's wait: 0 when the stream
// took them, else the error that stopped it, and the rest is lost.
int WriteAll(int fd, std::string_view bytes) {
  const auto start = std::chrono::steady_clock::now();
  const int error = WriteWithin(fd, bytes, kStreamWait - streams.waited);
  streams.waited += std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return error;
}

// Writes out the queue: 0, or the error that stopped it.
int WriteQueue() {
  return WriteAll(STDOUT_FILENO, std::string_view(streams.buffer, std::exchange(streams.buffered, 0)));
}

}  // namespace

int WriteWithin(int fd, std::string_view bytes, std::chrono::milliseconds wait) {
  const int writer = Writer(fd);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!bytes.empty()) {
    const ssize_t n = RetryInterrupted([&] {
      return streams.sockets[fd] ? send(writer, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                                 : write(writer, bytes.data(), bytes.size());
    });
    if (n == 0) return EIO;  // a stream that takes nothing and says nothing
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd poller{writer, POLLOUT, 0};
    if (errno != EAGAIN || left.count() <= 0 || poll(&poller, 1, static_cast<int>(left.count())) <= 0) return errno;
  }
  return 0;
}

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
  // A reader that took nothing for the whole wait: said so, not as the EAGAIN that ended it.
  WriteStandardError(std::string(program) + ": write error: " +
                     (error == EAGAIN ? std::string(kStreamStalled) : std::strerror(error)) + "\n");
  return false;
}

void WriteProgramError(std::string_view line) {
  WriteStandardError(std::string(program_invocation_short_name) + ": " + std::string(line) + "\n");
}

void WriteStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    if (streams.buffered == kBufferSize) FlushStandardOutput();
    const size_t n = std::min(bytes.size(), kBufferSize - streams.buffered);
    std::memcpy(streams.buffer + streams.buffered, bytes.data(), n);
    streams.buffered += n;
    bytes.remove_prefix(n);
  }
}

}  // namespace host
