#include "dos/process.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "dos/text_screen.h"

namespace dos {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGQUIT};
static_assert(sizeof kEndSignals / sizeof kEndSignals[0] ==
              sizeof SignalSetting::endSignals / sizeof SignalSetting::endSignals[0]);

// What an ending signal removes: a path kept ready in fixed storage, so
// that the handler neither allocates nor reads a string being changed.  A
// new path is written into the slot the handler does not read, then made
// the current one by a single store.
struct EndSignalRecord {
  char paths[2][PATH_MAX] = {};
  volatile sig_atomic_t current = 0;
};

EndSignalRecord endSignal;

sigset_t EndSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndSignals) sigaddset(&set, signal);
  return set;
}

void EndBySignal(int signal) {
  const char* path = endSignal.paths[endSignal.current];
  std::atomic_signal_fence(std::memory_order_acquire);
  if (path[0] != '\0') (void)unlink(path);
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

SignalSetting TakeOverSignals() {
  SignalSetting found;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &found.interrupt);
  sigaction(SIGPIPE, &ignore, &found.brokenPipe);
  struct sigaction end {};
  end.sa_handler = EndBySignal;
  end.sa_mask = EndSignalSet();
  for (size_t i = 0; i < std::size(kEndSignals); ++i) {
    sigaction(kEndSignals[i], &end, &found.endSignals[i]);
    // A signal ignored by whoever started the run (nohup) stays ignored.
    if (found.endSignals[i].sa_handler == SIG_IGN) sigaction(kEndSignals[i], &found.endSignals[i], nullptr);
  }
  return found;
}

void RestoreSignals(const SignalSetting& setting) {
  sigaction(SIGINT, &setting.interrupt, nullptr);
  sigaction(SIGPIPE, &setting.brokenPipe, nullptr);
  for (size_t i = 0; i < std::size(kEndSignals); ++i)
    sigaction(kEndSignals[i], &setting.endSignals[i], nullptr);
}

void RemoveOnEndSignal(const std::string& path) {
  const sig_atomic_t next = 1 - endSignal.current;
  char* slot = endSignal.paths[next];
  // A path too long for the host names no file it could have made.
  if (path.size() < PATH_MAX)
    std::memcpy(slot, path.c_str(), path.size() + 1);
  else
    slot[0] = '\0';
  std::atomic_signal_fence(std::memory_order_release);
  endSignal.current = next;
}

}  // namespace dos
