// The checker's command line: kestrune-check [-q] [--at HH:MM:SS[.hh]]
// [--day] LISTFILE, and --help and --version.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/clock.h"

struct CheckOptions {
  std::vector<host::SystemTime> at;  ///< --at: the times of day asked about, in order
  bool day = false;                 ///< --day: the shares of the day
  bool quiet = false;               ///< -q, --quiet: errors alone (for cron and units)
  bool help = false;
  bool version = false;
  std::string commandTail;  ///< the list file's words, joined as kestrune's command tail
  bool notesAlone = true;   ///< print notes where they are the only findings (not to
                            ///< cron and scripts, where a clean list prints nothing)
};

/// Parses the arguments after the program name into `options`.  Options
/// may stand anywhere until "--"; the other arguments, joined by blanks,
/// name the list file as kestrune's command tail does.  Returns an empty
/// text, or the one line that says what is wrong with them.
std::string ParseCheckArguments(const std::vector<std::string>& args, CheckOptions& options);

/// Reads a time of day written HH:MM:SS or HH:MM:SS.hh (hours 0 to 23, in
/// one or two digits); false for anything else.
bool ParseTimeOfDay(std::string_view text, host::SystemTime& time);

/// The time as HH:MM:SS.hh.
std::string ShownTimeOfDay(const host::SystemTime& time);

/// The usage line, and the texts --help and --version print.
extern const std::string_view kCheckUsageLine;
std::string CheckHelpText();
std::string CheckVersionText();
