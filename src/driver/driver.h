// The program's own entry: one whole run, from the start-up through the
// driver's fixed sequence to the end sequence.
#pragma once

#include <string>

#include "host/file_services.h"

/// The driver's steps, from seeding to the normal end, for the list file
/// named `listFileName` (`asTyped` before it was upper-cased), on the
/// files of `files`.  Never returns: it ends with EndProgram, or with a
/// raised failure.
[[noreturn]] void RunDriver(host::FileServices& files, const std::string& listFileName, const std::string& asTyped);

/// One whole run with the given command tail on the files of `files`;
/// returns the exit code.
int RunProgram(host::FileServices& files, const std::string& commandTail);
