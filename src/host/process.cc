#include "host/process.h"

#include <sys/random.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>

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

template <class Each>
void ForEachEndSignal(Each each) {
  for (int signal : kEndSignals) each(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal);
}

// What an ending signal removes: a path kept ready in fixed storage, so
// that the handler neither allocates nor reads a string being changed.  A
// new path is written into the buffer that is not armed and then armed by
// one store, so no signal has to wait while it changes.
struct EndSignalRecord {
  static constexpr int kNone = 0;
  char paths[2][PATH_MAX] = {};
  std::atomic<int> armed{kNone};  ///< 1 + the buffer that the handler removes
};
static_assert(std::atomic<int>::is_always_lock_free);

EndSignalRecord endSignal;

void EndBySignal(int signal) {
  const int armed = endSignal.armed.load(std::memory_order_acquire);
  if (armed != EndSignalRecord::kNone) (void)unlink(endSignal.paths[armed - 1]);
  RestoreTerminalModesOnSignal();
  HandBackTerminalOnSignal();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  raise(signal);  // delivered as the handler returns
}

// The handler for `signal`, unless whoever started the program ignored it
// (nohup): then it stays ignored.  The handler runs with every ending
// signal blocked, and SIGTTOU too, so that a run moved to the background
// still puts its terminal's modes back.
void CatchEndSignal(int signal, struct sigaction& found) {
  struct sigaction end {};
  end.sa_handler = EndBySignal;
  sigemptyset(&end.sa_mask);
  ForEachEndSignal([&](int other) { sigaddset(&end.sa_mask, other); });
  sigaddset(&end.sa_mask, SIGINT);
  sigaddset(&end.sa_mask, SIGTTOU);
  sigaction(signal, &end, &found);
  if (found.sa_handler == SIG_IGN) sigaction(signal, &found, nullptr);
}

// A hold of the ending signals while a screen is torn.  Its timer ticks
// once the bound has passed, and each tick lets a waiting ending signal
// act.  The tick is SIGURG, which no one sends a run and whose default is
// to be ignored, so one that comes after the hold is lost.
struct EndSignalHold {
  static constexpr int kTick = SIGURG;
  static constexpr long kTickNanoseconds = 50'000'000;
  bool held = false;
  sigset_t before{};   ///< the mask that the hold found
  sigset_t holding{};  ///< the ending signals it blocked, not blocked before
  timer_t timer{};
  struct sigaction tickBefore {};
};

EndSignalHold endSignalHold;

void OnHoldTick(int, siginfo_t* info, void*) {
  if (info->si_code != SI_TIMER) return;
  const int saved = errno;
  sigset_t pending;
  if (sigpending(&pending) == 0) {
    for (int signal = 1; signal < NSIG; ++signal) {
      if (sigismember(&pending, signal) != 1 || sigismember(&endSignalHold.holding, signal) != 1) continue;
      // The signal acts at once, here, and ends the run.
      sigprocmask(SIG_UNBLOCK, &endSignalHold.holding, nullptr);
      break;
    }
  }
  errno = saved;
}

}  // namespace

std::string CommandTail(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void FillWithChance(unsigned char* bytes, size_t size) {
  for (size_t got = 0; got < size;) {
    const ssize_t n = RetryInterrupted([&] { return getrandom(bytes + got, size - got, 0); });
    if (n < 0) throw CriticalError{};
    got += static_cast<size_t>(n);
  }
}

void TakeOverSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, nullptr);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
  struct sigaction found {};
  ForEachEndSignal([&](int signal) { CatchEndSignal(signal, found); });
}

void CatchEndSignals() {
  struct sigaction found {};
  ForEachEndSignal([&](int signal) { CatchEndSignal(signal, found); });
  CatchEndSignal(SIGINT, found);
}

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

void RemoveOnEndSignal(const std::string& path) {
  // A path too long for the host names no file it could have made.
  if (path.empty() || path.size() >= PATH_MAX) {
    endSignal.armed.store(EndSignalRecord::kNone, std::memory_order_release);
    return;
  }
  const int spare = endSignal.armed.load(std::memory_order_relaxed) == 1 ? 2 : 1;
  std::memcpy(endSignal.paths[spare - 1], path.c_str(), path.size() + 1);
  endSignal.armed.store(spare, std::memory_order_release);
}

void HoldEndSignals(std::chrono::milliseconds bound) {
  EndSignalHold& hold = endSignalHold;
  if (hold.held) return;
  sigevent event {};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = EndSignalHold::kTick;
  if (timer_create(CLOCK_MONOTONIC, &event, &hold.timer) != 0) return;
  struct sigaction tick {};
  tick.sa_sigaction = OnHoldTick;
  tick.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&tick.sa_mask);
  sigaction(EndSignalHold::kTick, &tick, &hold.tickBefore);
  sigemptyset(&hold.holding);
  ForEachEndSignal([&](int signal) { sigaddset(&hold.holding, signal); });
  sigprocmask(SIG_BLOCK, &hold.holding, &hold.before);
  ForEachEndSignal([&](int signal) {
    if (sigismember(&hold.before, signal) == 1) sigdelset(&hold.holding, signal);  // blocked already: stays so
  });
  hold.held = true;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(bound);
  itimerspec when {};
  when.it_value = {seconds.count(), static_cast<long>(std::chrono::nanoseconds(bound - seconds).count())};
  if (when.it_value.tv_sec <= 0 && when.it_value.tv_nsec <= 0) when.it_value = {0, 1};  // 0 would never start it
  when.it_interval = {0, EndSignalHold::kTickNanoseconds};
  if (timer_settime(hold.timer, 0, &when, nullptr) != 0) LetEndSignalsThrough();
}

void LetEndSignalsThrough() {
  EndSignalHold& hold = endSignalHold;
  if (!hold.held) return;
  hold.held = false;
  (void)timer_delete(hold.timer);
  sigaction(EndSignalHold::kTick, &hold.tickBefore, nullptr);
  sigprocmask(SIG_SETMASK, &hold.before, nullptr);  // a signal that waited acts here
}

}  // namespace host
