// The process's side of DOS: its command tail, its environment, and the
// break keys.
#pragma once

#include <signal.h>

#include <optional>
#include <string>

namespace dos {

/// The command tail: the program's arguments joined by single blanks, as
/// the text after the program name on a DOS command line.
std::string CommandTail(int argc, const char* const* argv);

/// The value of environment variable `name`, if it is set.
std::optional<std::string> EnvironmentValue(const char* name);

/// DOS's Ctrl-Break checking on this host: how SIGINT is handled.  While
/// checking is off, SIGINT is ignored.  SIGPIPE is ignored with it, so a
/// closed output stream loses bytes instead of ending the run.
struct BreakSetting {
  struct sigaction interrupt {};
  struct sigaction brokenPipe {};
};

/// Switches break checking off; returns the setting found.
BreakSetting SwitchBreakCheckingOff();
void RestoreBreakSetting(const BreakSetting& setting);

}  // namespace dos
