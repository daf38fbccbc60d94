#include "host/process.h"

#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/dos_error.h"
#include "host/retry.h"
#include "host/text_screen.h"

namespace host {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGQUIT};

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

sigset_t EndSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndSignals) sigaddset(&set, signal);
  return set;
}

void EndBySignal(int signal) {
  const int armed = endSignal.armed.load(std::memory_order_acquire);
  if (armed != EndSignalRecord::kNone) (void)unlink(endSignal.paths[armed - 1]);
  HandBackTerminalOnSignal();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  raise(signal);  // delivered as the handler returns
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
  struct sigaction end {};
  end.sa_handler = EndBySignal;
  end.sa_mask = EndSignalSet();
  for (int signal : kEndSignals) {
    struct sigaction found {};
    sigaction(signal, &end, &found);
    // A signal ignored by whoever started the run (nohup) stays ignored.
    if (found.sa_handler == SIG_IGN) sigaction(signal, &found, nullptr);
  }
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

}  // namespace host
