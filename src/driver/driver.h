// The program's own entry: one whole run, from the start-up through the
// driver's fixed sequence to the end sequence.
#pragma once

#include <string>

#include "host/file_services.h"

/// One whole run with the given command tail on the files of `files`;
/// returns the exit code.
int RunProgram(host::FileServices& files, const std::string& commandTail);
