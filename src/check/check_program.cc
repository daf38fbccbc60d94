/*
 * Turns the arguments into a written report and an exit status. RunCheck parses the arguments,
 * loads the drive map, splits the words into lists and passes each to CheckList, then writes the
 * gathered text in one go. CheckList collects the findings of the list, its copies and its art in
 * one Findings, and takes status and verdict from it before anything is filtered out. It then
 * returns either a --show report or the findings followed by what --now, --at and --day ask for.
 * One CheckOptions serves the whole run, with commandTail rewritten for each list.
 */
#include "check/check_program.h"

#include <algorithm>

#include "check/art_check.h"
#include "check/art_preview.h"
#include "check/copy_check.h"
#include "check/draw_report.h"
#include "check/findings.h"
#include "check/held_report.h"
#include "check/list_check.h"
#include "dos/drive_map.h"
#include "dos/working_directory.h"
#include "host/account.h"
#include "host/process.h"
#include "host/standard_output.h"
#include "list/field_reader.h"
#include "list/list_file.h"
#include "list/list_file_name.h"
#include "rotate/held_entry.h"
#include "rotate/source_plan.h"

namespace {

constexpr std::string_view kProgram = "kestrune-check";
// The status of --help and --version that cannot be written, as GNU tools'.
constexpr int kAnswerUnwritten = 1;

void WriteUsageError(const std::string& error) {
  host::WriteStandardError(std::string(kProgram) + ": " + error + "\n" + std::string(kCheckUsageLine) +
                          "Try 'kestrune-check --help'.\n");
}

// `text`, each of its lines after `prefix` (a finding's line, which names
// its list already, as it stands).
std::string EachLineAfter(std::string_view text, const std::string& prefix) {
  std::string lines;
  for (size_t start = 0; start < text.size();) {
    // Where the last line has no newline, find gives npos and the minimum brings it back to the
    // last character: for "a\nb" the lines are "a\n" and then "b". Empty text never enters the
    // loop, so size() - 1 cannot wrap.
    const size_t end = std::min(text.find('\n', start), text.size() - 1);
    const std::string_view line = text.substr(start, end + 1 - start);
    lines += (line.starts_with(prefix) ? "" : prefix) + std::string(line);
    start = end + 1;
  }
  return lines;
}

// The art's findings, as warnings at their entries' lines.
void AddArtFindings(const RotationListRecord& list, const std::vector<EntryScreens>& screens, Findings& findings) {
  for (const ArtFinding& art : CheckArt(screens)) {
    // The result is dereferenced untested, so each finding must carry the entry number of an
    // element of `screens`.
    const auto screen = std::find_if(screens.begin(), screens.end(),
                                      [&](const EntryScreens& entry) { return entry.entry == art.entry; });
    // The second screen exists only where the entry's two copies differ; CheckCopies leaves it
    // empty for one copy made twice.
    const ScreenFile& file = art.second ? *screen->second : screen->first;
    findings.Add(list.Places[static_cast<size_t>(EntryField(art.entry))].line, Severity::kWarning,
                 "entry " + std::to_string(art.entry) + ": " + file.name + " " + art.text, art.ownScreen);
  }
}

// What --show prints: each screen of entry `entry` after a line naming
// its file, as a caller's ANSI terminal shows it.
CheckReport ShowEntry(const EntryPlans& plans, const std::vector<EntryScreens>& screens, int entry,
                      std::string_view listName) {
  CheckReport report;
  // Plans are indexed by the entry's number, screens from zero: entry 3 is plans[3] and
  // screens[2]. The caller must have held `entry` to 1 up to the entries read.
  const EntryPlan& plan = plans[static_cast<size_t>(entry)];
  const EntryScreens& shown = screens[static_cast<size_t>(entry - 1)];
  const auto show = [&](const CopyPlan& copy, const ScreenFile& screen) {
    const std::string head = ShownHostText(listName) + ": entry " + std::to_string(entry) + ": " +
                             ShownDosName(copy.source) + " (" + copy.sourceFile + ")";
    // CheckCopies keeps bytes only for the entry it was told to show, and only where the source is
    // a regular file that it could read and that is not the target itself.
    if (screen.bytes) {
      report.text += head + "\n" + PreviewArt(*screen.bytes);
      return;
    }
    report.text += head + ": not shown: a run could not copy it, or it is larger than " +
                   std::to_string(kMostArtBytes) + " bytes (kestrune-check " + ShownHostText(listName) +
                   " says which)\n";
    // One screen that cannot be shown is enough for a failing status; a second one that is shown
    // does not reset it.
    report.status = kCheckFailing;
  };
  show(plan.first, shown.first);
  if (shown.second) show(plan.second, *shown.second);
  return report;
}

// What --show now prints: each target's screen after a line naming it and
// the entry it holds, as a caller's ANSI terminal shows it.
CheckReport ShowNow(host::FileServices& files, const RotationListRecord& list, std::string_view listName,
                    std::string_view workingDirectory) {
  CheckReport report;
  const HeldEntries held = FindHeldEntries(files, list);
  const auto show = [&](const HeldScreen& target) {
    std::string head = ShownHostText(listName) + ": now: " + ShownDosName(target.name);
    if (target.plan.resolved.ok()) head += " (" + ShownHostPath(target.plan.place.path, workingDirectory) + ")";
    // A copy, because `target` is const and ReadSource records in the plan whether the file could
    // be read.
    SourcePlan plan = target.plan;
    const std::optional<std::string> bytes =
        target.look == HeldLook::kRead ? ReadSource(files, plan, kMostArtBytes) : std::nullopt;
    if (!bytes) {
      report.text += head + ": not shown: it is not there, not a regular file, or cannot be read\n";
      report.status = kCheckFailing;
      return;
    }
    // Several entries may hold the same screen; the loop stops at the lowest slot, so only that
    // one is named.
    for (int slot = 1; slot <= MaxEntries; ++slot)
      if (Holds(target.entries, slot)) {
        head += ", " + ShownEntry(list, static_cast<int16_t>(slot));
        break;
      }
    report.text += head + (target.entries == 0 ? ", none of the entries" : "") + "\n" + PreviewArt(*bytes);
  };
  show(held.first);
  if (held.pair) show(held.second);
  return report;
}

// The owner of the list file that command tail `tail` names, where a run
// opens it.
std::optional<uint32_t> ListOwner(host::FileServices& files, const std::string& tail) {
  std::optional<uint32_t> owner;
  try {
    OpenListFile(files, ListFileName(tail), ListFileNameAsTyped(tail));
    // A list read from anything but a disk file gives no owner, just as one that fails to open
    // does.
    if (ListFile && ListFile->Kind == ListFileKind::kDisk) owner = ListFile->Identity.owner;
  } catch (const Failure&) {
  } catch (const CriticalError&) {
  }
  // Reached after a success and after either caught failure, so the shared ListFile is not left
  // open for the next list.
  CloseListFileQuietly();
  return owner;
}

}  // namespace

CheckReport CheckList(host::FileServices& files, const CheckOptions& options) {
  const std::string listName = ListFileNameAsTyped(options.commandTail);
  const std::string workingDirectory = dos::WorkingDirectory(files);
  Findings findings;
  const CheckedList checked =
      CheckListFile(files, ListFileName(options.commandTail), listName, workingDirectory, findings,
                    options.beganAsRoot);
  EntryPlans plans;
  std::vector<EntryScreens> screens;
  // For a list that did not load, plans and screens stay empty and the steps below find nothing in
  // them. Entries count from 1, so a shown entry of 0 keeps no screen's bytes.
  if (checked.loaded)
    plans = CheckCopies(files, checked.list, checked.entriesRead, workingDirectory, findings, screens,
                        options.show > 0 ? options.show : 0);
  AddArtFindings(checked.list, screens, findings);
  CheckReport report;
  // Taken before --quiet and the dropping of notes remove items, so neither changes the outcome.
  // Warnings alone still give status 0, and show only in the verdict.
  report.status = findings.Failing() ? kCheckFailing : kCheckClean;
  const bool warned = std::any_of(findings.items.begin(), findings.items.end(),
                                  [](const Finding& finding) { return finding.severity == Severity::kWarning; });
  report.verdict = findings.Failing() ? ListVerdict::kErrors : warned ? ListVerdict::kWarnings : ListVerdict::kOk;
  // The --show reports start afresh: the findings are not printed, and the status tells only
  // whether the screens could be shown. A list that did not load falls through to its findings
  // instead.
  if (options.show == kShowNow && checked.loaded) return ShowNow(files, checked.list, listName, workingDirectory);
  if (options.show != 0 && checked.loaded) {
    if (options.show <= checked.entriesRead) return ShowEntry(plans, screens, options.show, listName);
    report.usageError = "--show " + std::to_string(options.show) + ": " + ShownHostText(listName) + " has " +
                        Quantity(static_cast<uint64_t>(checked.entriesRead), "entry", "entries");
    return report;
  }
  if (options.quiet) {
    // A list with errors keeps the warnings of how its count and mode keyword are read: they may be why.
    const uint32_t head = findings.Failing() ? checked.list.Places[kTargetField].line : 0;
    std::erase_if(findings.items, [&](const Finding& finding) {
      return finding.severity != Severity::kError && !finding.callersMeetIt &&
             !(finding.severity == Severity::kWarning && finding.line != 0 && finding.line < head);
    });
  }
  // Notes are dropped only when nothing graver stands beside them; RunCheck keeps them even alone
  // when standard output is a console.
  if (!options.notesAlone && findings.OnlyNotes()) findings.items.clear();
  report.text = FormatFindings(listName, findings);
  if (options.okLine && report.verdict == ListVerdict::kOk)
    report.text += ShownHostText(listName) + ": OK, " + Quantity(static_cast<uint64_t>(checked.entriesRead), "entry", "entries") + "\n";
  // What the targets hold is looked at only where it is asked for.
  const bool noRepeat = NoRepeatChosen();
  HeldEntries held;
  if (checked.loaded && (options.now || (noRepeat && !options.at.empty()))) held = FindHeldEntries(files, checked.list);
  std::string told;
  if (options.now) told += NowReport(checked.list, checked.loaded, held, noRepeat, workingDirectory);
  // Passed on only under `noRepeat`; in that case the condition above has filled `held` for any
  // loaded list with a time to report.
  const EntrySet up = held.Held();
  for (const host::SystemTime& time : options.at)
    told += AtReport(time, checked.list, checked.loaded, plans, listName, noRepeat ? &up : nullptr);
  if (options.day)
    told += DayReport(checked.list, checked.loaded, checked.entriesRead, listName, options.window, noRepeat);
  report.text += options.manyLists ? EachLineAfter(told, ShownHostText(listName) + ": ") : told;
  return report;
}

std::vector<std::string> ListsNamed(host::FileServices& files, const std::vector<std::string>& words) {
  std::string joined;
  for (size_t i = 0; i < words.size(); ++i) joined += (i ? " " : "") + words[i];
  // A device's name has its colon fifth; a path may have one only second.
  const std::string name = ListFileName(joined);
  // The tests run from cheap to costly, so a device is recognised before ListOwner would open it.
  // The words "my" and "new.lst" are one list if "my new.lst" opens, else two. No words at all
  // give one empty tail.
  if (words.size() <= 1 || (name.size() >= 5 && name[4] == ':') || ListOwner(files, joined)) return {joined};
  return words;
}

std::string SummaryLine(const std::vector<ListVerdict>& verdicts) {
  const auto count = [&](ListVerdict verdict) {
    return static_cast<size_t>(std::count(verdicts.begin(), verdicts.end(), verdict));
  };
  std::string parts;
  const auto add = [&](size_t n, const std::string& text) {
    // Empty groups are left out: one list with errors and two OK give "3 lists: 1 with errors, 2
    // OK".
    if (n != 0) parts += (parts.empty() ? "" : ", ") + std::to_string(n) + text;
  };
  add(count(ListVerdict::kErrors), " with errors");
  add(count(ListVerdict::kWarnings), " with warnings");
  add(count(ListVerdict::kOk), " OK");
  return Quantity(verdicts.size(), "list") + ": " + parts + "\n";
}

void CheckOutOfMemory() {
  // One literal, not built from kProgram, since joining strings would need memory.
  host::WriteStandardError("kestrune-check: Out of memory\n");
  host::EndNow(kCheckUsage);
}

int RunCheck(host::FileServices& files, const std::vector<std::string>& args) {
  CheckOptions options;
  const std::string error = ParseCheckArguments(args, options);
  // Looked at before `error`, so a request for help is answered even beside a faulty argument.
  if (options.help || options.version)
    return host::WriteAnswer(kProgram, options.help ? CheckHelpText() : CheckVersionText()) ? kCheckClean
                                                                                          : kAnswerUnwritten;
  if (!error.empty()) {
    WriteUsageError(error);
    return kCheckUsage;
  }
  // Must come before ListsNamed, which may already open a list, and so resolve its name, to tell
  // how the words divide.
  if (const std::string fault = dos::LoadDriveMap(files); !fault.empty()) {
    host::WriteStandardError(std::string(kProgram) + ": " + fault + "\n");
    return kCheckUsage;
  }
  options.notesAlone = host::StandardOutputIsConsole();
  // An OK where nothing else is printed for a list: --at and --day say
  // what a run draws from it.
  options.okLine = !options.quiet && options.at.empty() && !options.day && !options.now;
  host::CatchEndSignals();  // a list read from a terminal gets its modes back
  const std::vector<std::string> lists = ListsNamed(files, options.words);
  if (options.show != 0 && lists.size() > 1) {
    WriteUsageError("--show takes one list, not " + std::to_string(lists.size()));
    return kCheckUsage;
  }
  options.manyLists = lists.size() > 1;
  // Remembered before the loop, because checking a list may give root up; each CheckList still
  // learns how the program began.
  const bool root = options.beganAsRoot = host::RunsAsRoot();
  std::string text;
  int status = kCheckClean;
  std::vector<ListVerdict> verdicts;
  for (const std::string& list : lists) {
    CheckReport report;
    // Root takes on a list owner's account for good: a later list is
    // checked only where it is that account's too.
    if (root && !host::RunsAsRoot() && ListOwner(files, list) != host::EffectiveUser()) {
      // A list whose owner cannot be found lands here too, since an empty optional equals no user.
      // If an earlier list moved the check to user 1000, only lists owned by 1000 are still
      // checked.
      report.text = ShownHostText(ListFileNameAsTyped(list)) +
                    ": not checked: this check, as root, took on the account of user " +
                    std::to_string(host::EffectiveUser()) +
                    " for a list before it, and may not be root again; check this list in a call of its own\n";
      report.status = kCheckFailing;
      report.verdict = ListVerdict::kErrors;
    } else {
      options.commandTail = list;
      report = CheckList(files, options);
    }
    // Returns without writing the gathered text; nothing is lost, as --show was held to a single
    // list above.
    if (!report.usageError.empty()) {
      WriteUsageError(report.usageError);
      return kCheckUsage;
    }
    text += report.text;
    // The highest status wins, so one failing list makes the whole run fail whatever follows it.
    status = std::max(status, report.status);
    verdicts.push_back(report.verdict);
    files.DropPlaces();
  }
  // Under --quiet, lists with warnings at most leave the status clean and so get no summary.
  if (lists.size() > 1 && (!options.quiet || status != kCheckClean)) text += SummaryLine(verdicts);
  // A report that could not be written overrides the lists' own status, even a failing one.
  return host::WriteAnswer(kProgram, text) ? status : kCheckUsage;
}
