// kestrune-check: a rotation list read as a run reads it, with what a run
// from the current directory would meet, and nothing changed.
#pragma once

#include <string>
#include <vector>

#include "check/check_options.h"
#include "host/file_services.h"

/// Exit statuses.
constexpr int kCheckClean = 0;    ///< a run would rotate every entry cleanly
constexpr int kCheckFailing = 1;  ///< a finding makes a copy fail or a run report a failure
constexpr int kCheckUsage = 2;    ///< a usage error, a malformed KESTRUNE_DRIVES, or a
                                  ///< report that standard output did not take

struct CheckReport {
  std::string text;  ///< the findings, then what --at and --day asked for
  int status = kCheckClean;
};

/// Checks the list that `options` names, from the current directory, on
/// the files of `files`.
CheckReport CheckList(host::FileServices& files, const CheckOptions& options);

/// Ends a check that has no memory left: its one line and status 2, allocating nothing.
[[noreturn]] void CheckOutOfMemory();

/// The whole program for arguments `args` (those after its name): prints
/// to standard output (a usage error, a malformed KESTRUNE_DRIVES and a
/// write error to standard error) and returns the exit status; --help and
/// --version that cannot be written end with status 1.
int RunCheck(host::FileServices& files, const std::vector<std::string>& args);
