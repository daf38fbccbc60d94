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

/// What a list's findings say of it as a whole.
enum class ListVerdict { kOk, kWarnings, kErrors };

struct CheckReport {
  std::string text;  ///< the findings, then what --at and --day asked for; with --show, the screens
  int status = kCheckClean;
  ListVerdict verdict = ListVerdict::kOk;
  std::string usageError;  ///< a --show ENTRY the list does not have
};

/// Checks the list that `options` names (its command tail), from the
/// current directory, on the files of `files`: the findings of the list,
/// its copies and its screens' art.
CheckReport CheckList(host::FileServices& files, const CheckOptions& options);

/// The command tails of the lists that arguments `words` name: one, as
/// kestrune takes it, where there is one word, where the words joined name
/// a list that kestrune opens, or where they begin with a device; else one
/// a word, as a shell's *.lst gives them.
std::vector<std::string> ListsNamed(host::FileServices& files, const std::vector<std::string>& words);

/// The line that ends a check of several lists: "3 lists: 1 with errors, 1 with warnings, 1 OK".
std::string SummaryLine(const std::vector<ListVerdict>& verdicts);

/// Ends a check that has no memory left: its one line and status 2, allocating nothing.
[[noreturn]] void CheckOutOfMemory();

/// The whole program for arguments `args` (those after its name): prints
/// to standard output (a usage error, a malformed KESTRUNE_DRIVES and a
/// write error to standard error) and returns the exit status; --help and
/// --version that cannot be written end with status 1.
int RunCheck(host::FileServices& files, const std::vector<std::string>& args);
