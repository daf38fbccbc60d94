// The checker's command line: kestrune-check [-q] [--at TIME] [--day
// [FROM-TO]] [--now] LISTFILE, and -h/--help and -V/--version, read as GNU getopt
// reads options (kestrune-check(1); the choices: docs/decisions.md).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/clock.h"

/// A part of the day: from `from` up to `to`, which it does not hold; past
/// midnight where `to` is not after `from`, so that from a time round to
/// the same time it is the whole day.
struct DayWindow {
  host::SystemTime from;
  host::SystemTime to;
};

/// --show now: the screens the targets hold now, not an entry's.
constexpr int kShowNow = -1;

struct CheckOptions {
  std::vector<host::SystemTime> at;  ///< --at: the times of day asked about, in order
  bool day = false;                 ///< --day: the shares of the day
  std::optional<DayWindow> window;  ///< --day FROM-TO: the part of the day asked about
  bool now = false;                 ///< --now: which entry each target holds now
  bool quiet = false;               ///< -q, --quiet: errors only, no warnings or notes
  bool help = false;                ///< -h, --help
  bool version = false;             ///< -V, --version
  int show = 0;             ///< --show ENTRY: the entry whose screens are shown; 0: none; kShowNow: the targets'
  std::vector<std::string> words;  ///< the arguments that are not options, as given
  std::string commandTail;  ///< the list file's words, joined as kestrune's command tail
  bool notesAlone = true;   ///< print notes where they are the only findings (not to
                            ///< cron and scripts)
  bool manyLists = false;  ///< more than one list checked: what --now, --at and --day say names its list
  bool okLine = false;      ///< a list without errors or warnings says so in one line
  bool beganAsRoot = false;  ///< the check began as root (a list's owner's account may have been
                             ///< taken on since, for an earlier list)
};

/// Parses the arguments after the program name into `options`.  Options
/// may stand anywhere until "--", short ones bundled ("-qV"); long ones
/// are written in full.  The first --help or --version ends the parse.
/// The other arguments ("-" among them) are kept as `words` and, joined by
/// blanks, as kestrune's command tail.  Returns an empty text, or the one
/// line that says what is wrong with them.
std::string ParseCheckArguments(const std::vector<std::string>& args, CheckOptions& options);

/// Reads a time of day written H:MM, H:MM:SS or H:MM:SS.hh (hours 0 to 23,
/// in one or two digits); false for anything else.
bool ParseTimeOfDay(std::string_view text, host::SystemTime& time);

/// Reads a window written FROM-TO, two times of day as ParseTimeOfDay
/// reads them; false for anything else.
bool ParseDayWindow(std::string_view text, DayWindow& window);

/// The time as HH:MM:SS.hh.
std::string ShownTimeOfDay(const host::SystemTime& time);

/// The usage line, and the texts --help and --version print.
extern const std::string_view kCheckUsageLine;
std::string CheckHelpText();
std::string CheckVersionText();
