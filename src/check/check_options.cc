#include "check/check_options.h"

#include <cstdio>

#include "ground/version.h"
#include "list/list_file_name.h"

const std::string_view kCheckUsageLine = "Usage: kestrune-check [--at HH:MM:SS[.hh]] [--day] LISTFILE\n";

namespace {

constexpr std::string_view kSummary =
    "kestrune-check checks a rotation list of kestrune (which rotates BBS screens,\n"
    "drawing one at random from the list) as a run would read it.\n";

constexpr std::string_view kHelp =
    "Reads the rotation list LISTFILE with the very reader, loader and name\n"
    "resolver of a run of kestrune, copies nothing and changes nothing, and says\n"
    "what a run from the current directory would meet: one finding a line,\n"
    "LISTFILE:LINE: message (\"warning:\" or \"note:\" before those that do not\n"
    "make a run fail).\n"
    "\n"
    "  --at HH:MM:SS[.hh]  which entry a run started at that time of day draws,\n"
    "                      and what it copies where (may be given more than once)\n"
    "  --day               the share of the day's 8640000 hundredths of a second\n"
    "                      that draws each entry\n"
    "  --help              print this text and exit\n"
    "  --version           print the version and exit\n"
    "\n"
    "Exit status: 0 when a run would rotate every entry cleanly, 1 when a finding\n"
    "makes a copy fail or a run report a failure, 2 for a usage error or a\n"
    "malformed KESTRUNE_DRIVES.\n"
    "\n"
    "See kestrune-check(1).\n";

// A whole number of two digits (or one, where `oneDigitAllowed`), at most
// `largest`; advances `text` past it.
bool TakeNumber(std::string_view& text, bool oneDigitAllowed, unsigned largest, uint8_t& value) {
  size_t digits = 0;
  unsigned number = 0;
  while (digits < text.size() && digits < 2 && text[digits] >= '0' && text[digits] <= '9')
    number = number * 10 + static_cast<unsigned>(text[digits++] - '0');
  if (digits == 0 || (digits == 1 && !oneDigitAllowed) || number > largest) return false;
  text.remove_prefix(digits);
  value = static_cast<uint8_t>(number);
  return true;
}

bool TakeSeparator(std::string_view& text, char separator) {
  if (text.empty() || text.front() != separator) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

bool ParseTimeOfDay(std::string_view text, host::SystemTime& time) {
  host::SystemTime parsed;
  if (!TakeNumber(text, true, 23, parsed.hours) || !TakeSeparator(text, ':') ||
      !TakeNumber(text, false, 59, parsed.minutes) || !TakeSeparator(text, ':') ||
      !TakeNumber(text, false, 59, parsed.seconds))
    return false;
  if (TakeSeparator(text, '.') && !TakeNumber(text, false, 99, parsed.hundredths)) return false;
  if (!text.empty()) return false;
  time = parsed;
  return true;
}

std::string ShownTimeOfDay(const host::SystemTime& time) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", unsigned{time.hours}, unsigned{time.minutes},
                unsigned{time.seconds}, unsigned{time.hundredths});
  return text;
}

std::string CheckHelpText() { return std::string(kSummary) + std::string(kCheckUsageLine) + std::string(kHelp); }

std::string CheckVersionText() { return VersionLine("kestrune-check") + std::string(kSummary); }

std::string ParseCheckArguments(const std::vector<std::string>& args, CheckOptions& options) {
  std::vector<std::string> words;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.rfind("--", 0) != 0) {
      words.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--day") {
      options.day = true;
    } else if (arg == "--at" || arg.rfind("--at=", 0) == 0) {
      std::string value;
      if (arg == "--at") {
        if (i + 1 == args.size()) return "--at needs a time of day, HH:MM:SS[.hh]";
        value = args[++i];
      } else {
        value = arg.substr(5);
      }
      host::SystemTime time;
      if (!ParseTimeOfDay(value, time)) return "--at " + value + ": not a time of day HH:MM:SS[.hh]";
      options.at.push_back(time);
    } else {
      return "unknown option " + arg;
    }
  }
  for (size_t i = 0; i < words.size(); ++i) options.commandTail += (i ? " " : "") + words[i];
  if (!options.help && !options.version && ListFileName(options.commandTail).empty())
    return "no list file named";
  return {};
}
