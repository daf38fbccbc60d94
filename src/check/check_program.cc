#include "check/check_program.h"

#include "check/copy_check.h"
#include "check/draw_report.h"
#include "check/findings.h"
#include "check/held_report.h"
#include "check/list_check.h"
#include "dos/drive_map.h"
#include "dos/working_directory.h"
#include "host/process.h"
#include "host/standard_output.h"
#include "list/list_file_name.h"

namespace {

constexpr std::string_view kProgram = "kestrune-check";
// The status of --help and --version that cannot be written, as GNU tools'.
constexpr int kAnswerUnwritten = 1;

void WriteUsageError(const std::string& error) {
  host::WriteStandardError(std::string(kProgram) + ": " + error + "\n" + std::string(kCheckUsageLine) +
                          "Try 'kestrune-check --help'.\n");
}

}  // namespace

CheckReport CheckList(host::FileServices& files, const CheckOptions& options) {
  const std::string listName = ListFileNameAsTyped(options.commandTail);
  const std::string workingDirectory = dos::WorkingDirectory(files);
  Findings findings;
  const CheckedList checked =
      CheckListFile(files, ListFileName(options.commandTail), listName, workingDirectory, findings);
  EntryPlans plans;
  if (checked.loaded) plans = CheckCopies(files, checked.list, checked.entriesRead, workingDirectory, findings);
  CheckReport report;
  if (options.quiet)
    std::erase_if(findings.items, [](const Finding& finding) { return finding.severity != Severity::kError; });
  if (!options.notesAlone && findings.OnlyNotes()) findings.items.clear();
  report.text = FormatFindings(listName, findings);
  report.status = findings.Failing() ? kCheckFailing : kCheckClean;
  // What the targets hold is looked at only where it is asked for.
  const bool noRepeat = NoRepeatChosen();
  HeldEntries held;
  if (checked.loaded && (options.now || (noRepeat && !options.at.empty()))) held = FindHeldEntries(files, checked.list);
  if (options.now) report.text += NowReport(checked.list, checked.loaded, held, noRepeat, workingDirectory);
  const EntrySet up = held.Held();
  for (const host::SystemTime& time : options.at)
    report.text += AtReport(time, checked.list, checked.loaded, plans, listName, noRepeat ? &up : nullptr);
  if (options.day)
    report.text += DayReport(checked.list, checked.loaded, checked.entriesRead, listName, options.window, noRepeat);
  return report;
}

void CheckOutOfMemory() {
  host::WriteStandardError("kestrune-check: Out of memory\n");
  host::EndNow(kCheckUsage);
}

int RunCheck(host::FileServices& files, const std::vector<std::string>& args) {
  CheckOptions options;
  const std::string error = ParseCheckArguments(args, options);
  if (options.help || options.version)
    return host::WriteAnswer(kProgram, options.help ? CheckHelpText() : CheckVersionText()) ? kCheckClean
                                                                                          : kAnswerUnwritten;
  if (!error.empty()) {
    WriteUsageError(error);
    return kCheckUsage;
  }
  if (const std::string fault = dos::LoadDriveMap(files); !fault.empty()) {
    host::WriteStandardError(std::string(kProgram) + ": " + fault + "\n");
    return kCheckUsage;
  }
  options.notesAlone = host::StandardOutputIsConsole();
  host::CatchEndSignals();  // a list read from a terminal gets its modes back
  const CheckReport report = CheckList(files, options);
  return host::WriteAnswer(kProgram, report.text) ? report.status : kCheckUsage;
}
