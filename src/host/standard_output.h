// Standard output and standard input as DOS's device information sees them,
// and the one buffered writer behind everything the program shows: bytes
// are written at the flush points the program chooses, and a run's write
// errors are not reported (a byte the stream does not take is lost), but
// for a program's whole answer (WriteAnswer).
#pragma once

#include <chrono>
#include <string_view>

namespace host {

/// True when standard output is the console: a terminal, and the run no job in its background.
bool StandardOutputIsConsole();
/// The same test on standard input.
bool StandardInputIsConsole();

/// Queues bytes for standard output, unchanged.
void WriteStandardOutput(std::string_view bytes);
/// Writes out whatever is queued.
void FlushStandardOutput();

/// Writes `bytes` to standard stream `fd` (1 or 2), waiting for it `wait` at most: 0, or the errno that stopped
/// it, the rest lost.  Allocates nothing: safe in a signal handler.
int WriteWithin(int fd, std::string_view bytes, std::chrono::milliseconds wait);

/// Writes bytes to standard error at once, unbuffered.
void WriteStandardError(std::string_view bytes);
/// Writes `line` to standard error after the program's name and a colon ("kestrune: ...").
void WriteProgramError(std::string_view line);

/// Writes what is queued and `bytes` as program `program`'s whole answer: false, after
/// "PROGRAM: write error: REASON" on standard error, when the stream did not take them all.
bool WriteAnswer(std::string_view program, std::string_view bytes);

}  // namespace host
