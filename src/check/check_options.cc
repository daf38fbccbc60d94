/*
 * Turns the checker's arguments into a CheckOptions, or into one line that says what is wrong.
 * ParseCheckArguments walks the arguments once, giving each to the long or short option reader or
 * keeping it as a word of the list's name; what depends on several options is tested after the
 * walk. The readers return an empty text on success, and the first other text ends the parse.
 * Times and windows are read by small functions that cut what they accept off the front of a view,
 * so that they chain with &&.
 */
#include "check/check_options.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "ground/version.h"
#include "list/list_file_name.h"
#include "list/rotation_list.h"

// A const at namespace scope is local to its file by default; the extern declaration in the header
// included above is what lets other files link to this one.
const std::string_view kCheckUsageLine =
    "Usage: kestrune-check [-q] [--at TIME] [--day [FROM-TO]] [--now] [--show ENTRY] LISTFILE...\n";

namespace {

constexpr std::string_view kSummary =
    "kestrune-check checks a rotation list of kestrune (which rotates BBS screens,\n"
    "drawing one at random from the list) as a run would read it.\n";

constexpr std::string_view kHelp =
    "Reads each rotation list LISTFILE with the very reader, loader and name\n"
    "resolver of a run of kestrune, and its screens as a caller would be shown\n"
    "them, changes nothing, and says what a run from the current directory\n"
    "would meet: one finding a line, LISTFILE:LINE: message (\"warning:\" or\n"
    "\"note:\" before those that do not make a run fail), or LISTFILE: OK.\n"
    "Several lists (*.lst) are checked each as alone, with a summary line.\n"
    "\n"
    "  -q, --quiet             errors, and the warnings of what callers will be\n"
    "                          shown (the art, a screen written in place); no\n"
    "                          other warnings, no notes or OK lines\n"
    "      --at TIME           which entry a run started at TIME draws, and what it\n"
    "                          copies where (may be repeated); TIME is now or a time\n"
    "                          of day H:MM[:SS[.hh]], such as 4:00 or 04:00:30.25\n"
    "      --day [FROM-TO]     the share of the day's 8640000 hundredths of a second\n"
    "                          that draws each entry; with FROM-TO, such as\n"
    "                          04:00-05:00, of the hundredths from FROM up to TO,\n"
    "                          TO not included, past midnight where TO is earlier\n"
    "      --now               which entry each target holds now, by its bytes, and\n"
    "                          since when (the screen's change time)\n"
    "      --show ENTRY        show entry ENTRY's screens as a caller's ANSI\n"
    "                          terminal shows them (80x25, in UTF-8), one list only;\n"
    "                          --show now: the screens up now, the targets'\n"
    "  -h, --help              print this text and exit\n"
    "  -V, --version           print the version and exit\n"
    "  --                      ends the options: a LISTFILE may begin with -\n"
    "\n"
    "Exit status: 0 when a run would rotate every entry cleanly, 1 when a finding\n"
    "makes a copy fail or a run report a failure, 2 for a usage error, a\n"
    "malformed KESTRUNE_DRIVES or a report that cannot be written.\n"
    "\n"
    "See kestrune-check(1).\n";

// A whole number of two digits (or one, where `oneDigitAllowed`), at most
// `largest`; advances `text` past it.
bool TakeNumber(std::string_view& text, bool oneDigitAllowed, unsigned largest, uint8_t& value) {
  // Stops after two digits and leaves a third in `text`, where the caller's next step refuses it:
  // 123:00 gives 12, then finds 3 where the colon should be. On failure neither `text` nor `value`
  // is changed.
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

// The options that take no value, by letter (0: none) and by name.
struct Flag {
  char letter;
  std::string_view name;
  // A pointer to member, so that one table serves the long and the short reader and a new flag
  // needs only a row in it.
  bool CheckOptions::*field;
};

// The day row serves only a --day without a window; ReadLongOption tries the window forms before
// it looks here.
constexpr Flag kFlags[] = {{'h', "help", &CheckOptions::help},
                           {'V', "version", &CheckOptions::version},
                           {'q', "quiet", &CheckOptions::quiet},
                           {0, "day", &CheckOptions::day},
                           {0, "now", &CheckOptions::now}};

// Reads the time that --at asks about: now, by the host's clock, or a time
// of day.
std::string ReadTime(const std::string& value, CheckOptions& options) {
  host::SystemTime time;
  if (value == "now")
    time = host::GetSystemTime();
  else if (!ParseTimeOfDay(value, time))
    return "--at " + value + ": not a time of day H:MM[:SS[.hh]], nor now";
  // Appends, so a repeated --at asks about one more time rather than replacing the last.
  options.at.push_back(time);
  return {};
}

// Reads the entry that --show asks about: 1 to 25, in decimal, or now.
std::string ReadShow(const std::string& value, CheckOptions& options) {
  if (value == "now") {
    options.show = kShowNow;
    return {};
  }
  int entry = 0;
  // -1 marks a bad text and sticks, since the test asks for entry >= 0. Testing the bound before
  // multiplying keeps long input from overflowing: with 25 entries, 260 goes 2, 26, then -1.
  // Leading zeros pass, so 07 is entry 7.
  for (const char digit : value)
    entry = digit >= '0' && digit <= '9' && entry >= 0 && entry <= MaxEntries ? entry * 10 + (digit - '0') : -1;
  if (value.empty() || entry < 1 || entry > MaxEntries)
    return "--show " + value + ": not an entry number, 1 to " + std::to_string(MaxEntries) + ", nor now";
  options.show = entry;
  return {};
}

// Reads the window that --day asks about.
std::string ReadWindow(const std::string& value, CheckOptions& options) {
  DayWindow window;
  if (!ParseDayWindow(value, window)) return "--day " + value + ": not a window FROM-TO of times H:MM[:SS[.hh]]";
  // A window implies --day itself. A later window replaces this one, while a later --day without
  // one leaves it in place.
  options.day = true;
  options.window = window;
  return {};
}

// Whether an argument after --day is its window, not a word of the list's
// name: it begins with a digit and holds a colon and a dash.
bool LooksLikeWindow(std::string_view arg) {
  // Only a rough look: 4:00-5:99 passes here and is then refused by ReadWindow with a message,
  // rather than being taken for a list's name. A lone 04:00 has no dash and stays a word.
  return !arg.empty() && arg[0] >= '0' && arg[0] <= '9' && arg.find(':') != std::string_view::npos &&
         arg.find('-') != std::string_view::npos;
}

// Reads long option args[i], "--NAME" or "--NAME=VALUE"; --at without "="
// takes the next argument as its value, and so does --day where that looks
// like its window; `i` steps past it.
std::string ReadLongOption(const std::vector<std::string>& args, size_t& i, CheckOptions& options) {
  // The caller has already dealt with a bare "--", so at least one character follows the dashes.
  const std::string_view arg = std::string_view(args[i]).substr(2);
  const size_t equals = arg.find('=');
  const bool valued = equals != std::string_view::npos;
  const std::string name(arg.substr(0, equals));
  const std::string value = valued ? std::string(arg.substr(equals + 1)) : std::string();
  // Must come before the flag loop, which would refuse the value. An empty one, as in --day=, also
  // goes to ReadWindow and is refused there.
  if (name == "day" && valued) return ReadWindow(value, options);
  if (name == "day" && i + 1 < args.size() && LooksLikeWindow(args[i + 1])) return ReadWindow(args[++i], options);
  for (const Flag& flag : kFlags) {
    if (flag.name != name) continue;
    if (valued) return "option --" + name + " takes no value";
    options.*flag.field = true;
    return {};
  }
  if (name != "at" && name != "show") return "unknown option --" + name;
  const auto read = name == "at" ? ReadTime : ReadShow;
  if (valued) return read(value, options);
  if (i + 1 == args.size())
    return name == "at" ? "--at needs a time of day, H:MM[:SS[.hh]], or now" : "--show needs an entry number";
  // Takes the next argument whatever it looks like: in --at -q, the -q is read as a time and
  // refused.
  return read(args[++i], options);
}

// The bytes of the letter that begins with byte `lead`: one, or a UTF-8
// character's.
size_t LetterSize(char lead) {
  // Used only to quote an unknown option whole, so that the message does not end in the middle of
  // a character. A lead byte of 0xC3 gives 2; a stray continuation byte counts as one.
  const auto byte = static_cast<uint8_t>(lead);
  return byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
}

// Reads a bundle of short options such as "-qV"; the first -h or -V ends it.
std::string ReadShortOptions(std::string_view bundle, CheckOptions& options) {
  for (size_t at = 1; at < bundle.size() && !options.help && !options.version; ++at) {
    // Rows without a letter hold 0, which must not match a NUL byte in the bundle.
    const auto named = [&](const Flag& flag) { return flag.letter != 0 && flag.letter == bundle[at]; };
    const Flag* flag = std::find_if(std::begin(kFlags), std::end(kFlags), named);
    if (flag == std::end(kFlags)) return "unknown option -" + std::string(bundle.substr(at, LetterSize(bundle[at])));
    options.*flag->field = true;
  }
  return {};
}

}  // namespace

namespace {

// Reads a time of day at the head of `text` and advances past it.
bool TakeTimeOfDay(std::string_view& text, host::SystemTime& time) {
  // Filled apart from `time`, so that a failure halfway leaves the caller's time as it was; `text`
  // may already have been advanced by then.
  host::SystemTime parsed;
  if (!TakeNumber(text, true, 23, parsed.hours) || !TakeSeparator(text, ':') ||
      !TakeNumber(text, false, 59, parsed.minutes))
    return false;
  // Once a colon or a point is taken, its two digits must follow: 4:00 passes, 4:00: does not.
  // Hundredths are looked for only after seconds, so 4:00.25 stops before the point and leaves .25
  // for the caller to judge.
  if (TakeSeparator(text, ':') &&
      (!TakeNumber(text, false, 59, parsed.seconds) ||
       (TakeSeparator(text, '.') && !TakeNumber(text, false, 99, parsed.hundredths))))
    return false;
  time = parsed;
  return true;
}

}  // namespace

bool ParseTimeOfDay(std::string_view text, host::SystemTime& time) {
  host::SystemTime parsed;
  // The whole text must be used up, so 04:00x is refused although its head is a time.
  if (!TakeTimeOfDay(text, parsed) || !text.empty()) return false;
  time = parsed;
  return true;
}

bool ParseDayWindow(std::string_view text, DayWindow& window) {
  DayWindow parsed;
  // The two times are not compared: 23:00-01:00 is a window past midnight, and equal times are
  // accepted too.
  if (!TakeTimeOfDay(text, parsed.from) || !TakeSeparator(text, '-') || !TakeTimeOfDay(text, parsed.to) ||
      !text.empty())
    return false;
  window = parsed;
  return true;
}

std::string ShownTimeOfDay(const host::SystemTime& time) {
  // The fields are 8-bit, so even at three digits each they fit: 12 digits, 3 separators and the
  // ending NUL make 16.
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
  // Tested before each argument, so what follows --help is not read, not even for errors; a wrong
  // option before it is still reported.
  for (size_t i = 0; i < args.size() && !options.help && !options.version; ++i) {
    const std::string& arg = args[i];
    std::string error;
    // An empty argument and a lone "-" are words, and after "--" so is everything, a second "--"
    // included.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-')
      words.push_back(arg);
    else if (arg == "--")
      optionsEnded = true;
    else
      error = arg[1] == '-' ? ReadLongOption(args, i, options) : ReadShortOptions(arg, options);
    // Options read before the error stay set in `options`.
    if (!error.empty()) return error;
  }
  // Help and version need no list file, so they leave before that is asked for; `words` and the
  // command tail stay unfilled.
  if (options.help || options.version) return {};
  // Joined before the move below empties `words`: the arguments MY and LIST.LST give "MY
  // LIST.LST". The text is appended, so `options` should come in with an empty command tail.
  for (size_t i = 0; i < words.size(); ++i) options.commandTail += (i ? " " : "") + words[i];
  options.words = std::move(words);
  if (ListFileName(options.commandTail).empty()) return "no list file named";
  // Tested after the walk, so the order of the options does not matter. kShowNow is not 0 and so
  // falls under the same rule; --now is not excluded.
  if (options.show != 0 && (!options.at.empty() || options.day)) return "--show goes without --at and --day";
  return {};
}
