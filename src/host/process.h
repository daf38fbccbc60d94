// The process's side of DOS: its command tail, its environment, the break
// keys and the signals that end a run (held while a screen is torn), and
// what the host limits or names of the process (its file-size limit, its
// working directory).
#pragma once

#include <signal.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

#include <optional>
#include <string>
#include <string_view>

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

/// Opens /dev/null on each of standard input, output and error that is
/// closed, so that nothing the run opens takes its descriptor.
void HoldStandardStreams();

/// Takes the signals over for a run.  DOS's Ctrl-Break checking is off:
/// SIGINT is ignored, and SIGPIPE and SIGXFSZ with it, so a closed output
/// stream loses bytes and a write past the file-size limit fails as on a
/// full disk, instead of ending the run.  The signals whose default ends a
/// process without a fault (SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, the
/// real-time signals, ...: docs/terminal.md) still end it, but first the
/// file named by RemoveOnEndSignal is removed and every terminal the run
/// changed is handed back; the process then ends by the same signal.  A
/// signal ignored at start stays ignored.  Nothing hands them back: they end
/// with the process.
void TakeOverSignals();

/// For a program without DOS's break rule (kestrune-check): the ending
/// signals and SIGINT end it as they end a run, each terminal it changed
/// handed back first.
void CatchEndSignals();

/// The working directory as a sysop is told of it: its path; for one that
/// has been removed, the host's name for it, ending in " (deleted)".
std::string WorkingDirectoryName();

/// The largest file this process may write, in bytes (the host's file-size
/// limit, ulimit -f); UINT64_MAX when there is none.
uint64_t FileSizeLimit();

/// Names the file that an ending signal removes (a copy's stand-in while it
/// exists): `name` in directory handle `directory`; a negative `directory`
/// names none.
void RemoveOnEndSignalAt(int directory, std::string_view name);

/// Makes the ending signals wait, blocked, while a screen is torn (written
/// where it stands), until LetEndSignalsThrough, or until EndSignalHoldDue
/// finds that `bound` has passed since the hold began.
void HoldEndSignals(std::chrono::milliseconds bound);

/// Ends the hold once its bound has passed: called after each block written.
void EndSignalHoldDue();

/// Ends the hold, if there is one: an ending signal that waited acts now.
void LetEndSignalsThrough();

}  // namespace host
