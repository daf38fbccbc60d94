#include "dos/process.h"

#include <sys/random.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "dos/dos_error.h"
#include "dos/retry.h"
#include "dos/text_screen.h"

namespace dos {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGQUIT};
static_assert(sizeof kEndSignals / sizeof kEndSignals[0] ==
              sizeof SignalSetting::endSignals / sizeof SignalSetting::endSignals[0]);

// What an ending signal removes: a path kept ready in fixed storage, so
// that the handler neither allocates nor reads a string being changed.
struct EndSignalRecord {
  char removeFirst[PATH_MAX] = {};
};

EndSignalRecord endSignal;

sigset_t EndSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndSignals) sigaddset(&set, signal);
  return set;
}

void EndBySignal(int signal) {
  if (endSignal.removeFirst[0] != '\0') (void)unlink(endSignal.removeFirst);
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
  for (size_t i = 0; i < std::size(kEndSignals); ++i)
    sigaction(kEndSignals[i], &end, &found.endSignals[i]);
  return found;
}

void RestoreSignals(const SignalSetting& setting) {
  sigaction(SIGINT, &setting.interrupt, nullptr);
  sigaction(SIGPIPE, &setting.brokenPipe, nullptr);
  for (size_t i = 0; i < std::size(kEndSignals); ++i)
    sigaction(kEndSignals[i], &setting.endSignals[i], nullptr);
}

void RemoveOnEndSignal(const std::string& path) {
  // The ending signals wait while the path changes.
  const sigset_t ending = EndSignalSet();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &ending, &previous);
  // A path too long for the host names no file it could have made.
  if (path.size() < sizeof endSignal.removeFirst)
    std::memcpy(endSignal.removeFirst, path.c_str(), path.size() + 1);
  else
    endSignal.removeFirst[0] = '\0';
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace dos
