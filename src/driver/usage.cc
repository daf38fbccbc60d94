/*
 * Answers --help and --version in place of a run. OptionAnswer picks the text without printing it,
 * and AnswerOption prints it and turns the outcome into an exit status.
 */
#include "driver/usage.h"

#include "ground/version.h"
#include "host/standard_output.h"

namespace {

constexpr std::string_view kSummary = "rotates BBS screens, drawing one at random from a rotation list";

constexpr std::string_view kUsage =
    "Usage: kestrune LISTFILE\n"
    "Copies the screens of one entry of the rotation list LISTFILE, drawn at\n"
    "random, over its target screen. LISTFILE is a DOS path name, or KYBD:,\n"
    "COM1: or COM2: to read the list from a device.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Environment:\n"
    "  KESTRUNE_DRIVES      drive letters mapped onto host directories,\n"
    "                       e.g. C=/srv/dosbbs/c:D=/srv/dosbbs/d\n"
    "  KESTRUNE_UNATTENDED  set: no banner and no prompt, a record line on\n"
    "                       standard output, a line for each failure on\n"
    "                       standard error, and an exit status that tells\n"
    "  KESTRUNE_NO_REPEAT   set: never draw the entry the screens hold now\n"
    "\n"
    "See kestrune(1).\n";

}  // namespace

// The whole tail is compared, case included, so "--HELP" or "--help x" is taken as a list file
// name. The summary is made a std::string first because a literal and a string_view cannot be
// joined with +.
std::optional<std::string> OptionAnswer(std::string_view commandTail) {
  if (commandTail == "--help") return "kestrune " + std::string(kSummary) + ".\n" + std::string(kUsage);
  if (commandTail == "--version") return VersionLine("kestrune") + "kestrune " + std::string(kSummary) + ".\n";
  return std::nullopt;
}

std::optional<int> AnswerOption(std::string_view commandTail) {
  const std::optional<std::string> answer = OptionAnswer(commandTail);
  // An empty result is what tells main to go on with the run, so it must stay distinct from status
  // 0.
  if (!answer) return std::nullopt;
  return host::WriteAnswer("kestrune", *answer) ? 0 : 1;
}
