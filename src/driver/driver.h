// The program's own entry: one whole run, from the start-up through the
// driver's fixed sequence to the end sequence.
#pragma once

#include <string>

/// The driver's steps, from seeding to the normal end, for the list file
/// named `listFileName` (`asTyped` before it was upper-cased).  Never
/// returns: it ends with EndProgram, or with a raised failure.
[[noreturn]] void RunDriver(const std::string& listFileName, const std::string& asTyped);

/// One whole run with the given command tail; returns the exit code.
int RunProgram(const std::string& commandTail);
