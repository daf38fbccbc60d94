#include "dos/process.h"

#include <cstdlib>

namespace dos {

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

BreakSetting SwitchBreakCheckingOff() {
  BreakSetting found;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &found.interrupt);
  sigaction(SIGPIPE, &ignore, &found.brokenPipe);
  return found;
}

void RestoreBreakSetting(const BreakSetting& setting) {
  sigaction(SIGINT, &setting.interrupt, nullptr);
  sigaction(SIGPIPE, &setting.brokenPipe, nullptr);
}

}  // namespace dos
