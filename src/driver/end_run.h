// Every end of a run: the report of a raised failure, the key prompt, and
// the end sequence that the normal end and the reported failure share.
#pragma once

#include "ground/raise.h"

/// How a run ends, which decides the steps of the end sequence.
enum class RunEnd { kNormal, kReported };

/// Writes the report of `code` raised at `location` to standard output
/// through DOS's direct console output, so it follows redirection.
void ReportFailure(FailureCode code, const FailureLocation& location);

/// True when the key prompt follows: after a report, with neither standard
/// input nor standard output redirected.
bool KeyPromptWanted(RunEnd how, bool inputRedirected, bool outputRedirected);

/// The key prompt: CR LF, the prompt text, a pause of 100 ms, every
/// waiting key discarded, one key read without echo, CR LF.
void KeyPrompt();

/// Ends a run that has no memory left, not even its reserve (failure/out_of_memory.h): the start-up form of
/// "Out of memory", or an unattended run's line and status 1, allocating nothing.
[[noreturn]] void EndOutOfMemory();

/// The end sequence: the list file closed if it is still open, the key
/// prompt where it is due, the console's end and the terminal handed back.
/// The signals taken over at start end with the process.  Returns the exit
/// code for the process: always 0.
int EndRun(RunEnd how);
