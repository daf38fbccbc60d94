// The process's side of DOS: its environment, its chance, its standard
// streams, the break keys and the signals that end a run (held while a
// screen is torn), and what the host limits or names of the process.  The
// signals' rules: docs/terminal.md ("Signals").
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

/// The value of environment variable `name`, if it is set.
std::optional<std::string> EnvironmentValue(const char* name);
/// True when environment variable `name` is set and not empty; allocates nothing.
bool EnvironmentSet(const char* name);

/// Fills `bytes` with `size` (at most 256) unpredictable bytes; a source that fails is a general failure.
void FillWithChance(unsigned char* bytes, size_t size);

/// Opens /dev/null on each standard stream that is closed, so that nothing the run opens takes its place.
void HoldStandardStreams();

/// Takes the signals over for a run: SIGINT, SIGPIPE and SIGXFSZ ignored; every ending signal removes
/// the stand-in and hands each terminal back, then ends the process by itself.  One ignored at start stays so.
void TakeOverSignals();

/// The same for kestrune-check, SIGINT among the ending signals and SIGXFSZ ignored (a write past the limit fails).
void CatchEndSignals();

/// The working directory's path; one removed as the host names it, ending in " (deleted)".
std::string WorkingDirectoryName();

/// The largest file this process may write (ulimit -f), in bytes; UINT64_MAX for none.
uint64_t FileSizeLimit();

/// Ends the process at once with `status` as an ending signal does (no stand-in left, terminals back); no allocation.
[[noreturn]] void EndNow(int status);

/// Names the file an ending signal removes: `name` in directory handle `directory` (negative: none).
void RemoveOnEndSignalAt(int directory, std::string_view name);

/// Blocks the ending signals (held already: `bound` from now) until let through or, past `bound`, EndSignalHoldDue.
void HoldEndSignals(std::chrono::milliseconds bound);

/// Ends the hold once its bound has passed: called after each block written.
void EndSignalHoldDue();

/// Ends the hold, if there is one: an ending signal that waited acts now.
void LetEndSignalsThrough();

}  // namespace host
