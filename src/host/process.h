// The process's side of DOS: its command tail, its environment, the break
// keys and the signals that end a run.
#pragma once

#include <signal.h>

#include <cstddef>

#include <optional>
#include <string>

namespace host {

/// The command tail: the program's arguments joined by single blanks, as
/// the text after the program name on a DOS command line.
std::string CommandTail(int argc, const char* const* argv);

/// The value of environment variable `name`, if it is set.
std::optional<std::string> EnvironmentValue(const char* name);

/// Fills `bytes` with `size` (at most 256) unpredictable bytes from the
/// host's random source, in one call once the source is ready.  A source
/// that fails is the critical error general failure.
void FillWithChance(unsigned char* bytes, size_t size);

/// Takes the signals over for a run.  DOS's Ctrl-Break checking is off:
/// SIGINT is ignored, and SIGPIPE with it, so a closed output stream loses
/// bytes instead of ending the run.  SIGTERM, SIGHUP and SIGQUIT still end
/// it, but first the file named by RemoveOnEndSignal is removed and a
/// terminal taken over by the text screen is handed back; the process then
/// ends by the same signal.  Nothing hands them back: they end with the
/// process.
void TakeOverSignals();

/// Names the file that an ending signal removes (a copy's stand-in while it
/// exists); an empty `path` names none.
void RemoveOnEndSignal(const std::string& path);

}  // namespace host
