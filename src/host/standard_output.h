// Standard output and standard input as DOS's device information sees them,
// and the one buffered writer behind everything the program shows.
//
// Bytes are kept in a buffer and written at the flush points the program
// chooses (and whenever the buffer fills), so a run makes few system calls.
// A run's write errors are not reported: a byte the stream does not take is
// lost.  Output that is a program's whole answer (--help, --version, a
// check) goes through WriteAnswer, which says when it was not written.
#pragma once

#include <string_view>

namespace host {

/// True when standard output is the console (a terminal).  A file, a pipe
/// and /dev/null count as redirected, and so does a terminal where the run
/// is a job in the background.
bool StandardOutputIsConsole();
/// The same test on standard input.
bool StandardInputIsConsole();

/// Queues bytes for standard output, unchanged.
void WriteStandardOutput(std::string_view bytes);
/// Writes out whatever is queued.
void FlushStandardOutput();

/// Writes bytes to standard error at once, unbuffered.
void WriteStandardError(std::string_view bytes);
/// Writes `line` to standard error as one line after the running program's
/// name and a colon ("kestrune: ...", "kestrune-check: ...").
void WriteProgramError(std::string_view line);

/// Writes what is queued and then `bytes` to standard output at once, as
/// the whole answer of program `program`: true when the stream took every
/// byte; else false, after the line "PROGRAM: write error: REASON" (the
/// host's words for the first error) on standard error, as GNU tools say it.
bool WriteAnswer(std::string_view program, std::string_view bytes);

}  // namespace host
