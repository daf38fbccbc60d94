#include "host/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "host/dos_error.h"
#include "host/retry.h"
#include "host/terminal_modes.h"
#include "host/text_screen.h"

namespace host {

namespace {

// The signals whose default action ends a process that did nothing wrong
// itself, besides the real-time ones.  The faults (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT) keep their default; SIGINT, SIGPIPE and SIGXFSZ have
// rules of their own.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                               SIGPROF, SIGIO,   SIGPWR,  SIGSYS,  SIGTRAP, SIGXCPU, SIGSTKFLT};

void ForEachEndSignal(auto each) {
  for (int signal : kEndSignals) each(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal);
}

// What an ending signal removes: a name in a directory held open, kept
// ready in fixed storage, so that the handler neither allocates nor reads a
// string being changed.  A new name is written into the buffer that is not
// armed and then armed by one store, so no signal has to wait while it
// changes.
struct EndSignalRecord {
  static constexpr int kNone = 0;
  int directories[2] = {-1, -1};
  char names[2][NAME_MAX + 1] = {};
  std::atomic<int> armed{kNone};  ///< 1 + the buffer that the handler removes
};
static_assert(std::atomic<int>::is_always_lock_free);

EndSignalRecord endSignal;

// What an end that cannot wait leaves: no stand-in, each terminal as found.
void CleanUpAtOnce() {
  const int armed = endSignal.armed.load(std::memory_order_acquire);
  if (armed != EndSignalRecord::kNone)
    (void)unlinkat(endSignal.directories[armed - 1], endSignal.names[armed - 1], 0);
  RestoreTerminalModesOnSignal();
  HandBackTerminalOnSignal();
}

void EndBySignal(int number) {
  CleanUpAtOnce();
  (void)std::signal(number, SIG_DFL);
  (void)raise(number);  // delivered as the handler returns
}

// The ending signals, as a set.
sigset_t EndingSignals() {
  sigset_t ending;
  sigemptyset(&ending);
  ForEachEndSignal([&](int signal) { sigaddset(&ending, signal); });
  return ending;
}

// The handler for each ending signal, unless whoever started the program
// ignored it (nohup): then it stays ignored.  The handler runs with every
// ending signal blocked, and SIGTTOU too, so that a run moved to the
// background still puts its terminal's modes back.
void TakeEndSignals(std::initializer_list<int> more) {
  struct sigaction end {};
  end.sa_handler = EndBySignal;
  end.sa_mask = EndingSignals();
  sigaddset(&end.sa_mask, SIGINT);
  sigaddset(&end.sa_mask, SIGTTOU);
  const auto take = [&](int signal) {
    struct sigaction found {};
    sigaction(signal, &end, &found);
    if (found.sa_handler == SIG_IGN) sigaction(signal, &found, nullptr);
  };
  ForEachEndSignal(take);
  for (const int signal : more) take(signal);
}

// A hold of the ending signals while a screen is torn: they are blocked
// until it is whole, or until the bound has passed, which the writing
// checks after each block.  It takes nothing the host could run out of.
struct EndSignalHold {
  bool held = false;
  sigset_t before{};  ///< the mask that the hold found
  std::chrono::steady_clock::time_point until;
};

EndSignalHold endSignalHold;

}  // namespace

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

bool EnvironmentSet(const char* name) { return !EnvironmentValue(name).value_or("").empty(); }

void FillWithChance(unsigned char* bytes, size_t size) {
  for (size_t got = 0; got < size;) {
    const ssize_t n = RetryInterrupted([&] { return getrandom(bytes + got, size - got, 0); });
    if (n < 0) throw CriticalError{};
    got += static_cast<size_t>(n);
  }
}

void HoldStandardStreams() {
  pollfd streams[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  if (poll(streams, 3, 0) < 0) return;  // nothing could be told closed
  // Each open takes the lowest descriptor free: the one closed.  Without
  // /dev/null the stream stays closed, as it was.
  for (const pollfd& stream : streams)
    if (stream.revents & POLLNVAL) (void)RetryInterrupted([] { return open("/dev/null", O_RDWR); });
}

void TakeOverSignals() {
  for (const int number : {SIGINT, SIGPIPE, SIGXFSZ}) (void)std::signal(number, SIG_IGN);
  TakeEndSignals({});
}

void CatchEndSignals() { (void)std::signal(SIGXFSZ, SIG_IGN), TakeEndSignals({SIGINT}); }

std::string WorkingDirectoryName() {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) != nullptr) return buffer;
  const ssize_t n = readlink("/proc/self/cwd", buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "(a directory the host cannot name)";
}

uint64_t FileSizeLimit() {
  rlimit limit {};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  return limit.rlim_cur;
}

void EndNow(int status) {
  CleanUpAtOnce();
  _exit(status);
}

void RemoveOnEndSignalAt(int directory, std::string_view name) {
  // A name too long for the host names no file it could have made.
  if (directory < 0 || name.empty() || name.size() > NAME_MAX)
    return endSignal.armed.store(EndSignalRecord::kNone, std::memory_order_release);
  const int spare = endSignal.armed.load(std::memory_order_relaxed) == 1 ? 2 : 1;
  endSignal.directories[spare - 1] = directory;
  std::memcpy(endSignal.names[spare - 1], name.data(), name.size());
  endSignal.names[spare - 1][name.size()] = '\0';
  endSignal.armed.store(spare, std::memory_order_release);
}

void HoldEndSignals(std::chrono::milliseconds bound) {
  endSignalHold.until = std::chrono::steady_clock::now() + bound;  // a hold already taken: from now on
  if (endSignalHold.held) return;
  const sigset_t ending = EndingSignals();
  sigprocmask(SIG_BLOCK, &ending, &endSignalHold.before);
  endSignalHold.held = true;
}

void EndSignalHoldDue() {
  if (endSignalHold.held && std::chrono::steady_clock::now() >= endSignalHold.until) LetEndSignalsThrough();
}

void LetEndSignalsThrough() {
  if (!endSignalHold.held) return;
  endSignalHold.held = false;
  sigprocmask(SIG_SETMASK, &endSignalHold.before, nullptr);  // a signal that waited acts here
}

}  // namespace host
