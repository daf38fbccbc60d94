#include "check/list_check.h"

#include <cstdio>
#include <iterator>
#include <optional>
#include <vector>

#include "failure/failure_report.h"
#include "ground/counted_string.h"
#include "ground/real_conversion.h"
#include "host/account.h"
#include "list/field_reader.h"
#include "list/list_failure.h"
#include "list/list_file.h"
#include "list/list_owner.h"
#include "rotate/rotate_screens.h"

namespace {

// No list needs more: the fields after the last entry are only counted.
constexpr int kMostFieldsReadOn = 1000;

std::string Quoted(const std::string& text) {
  std::string quoted(1, '"');
  quoted += ShownDosName(text);
  return quoted += '"';
}

int EntriesRead(const RotationListRecord& list) {
  int entries = 0;
  while (entries < MaxEntries && list.Places[static_cast<size_t>(EntryField(entries + 1))].line != 0) ++entries;
  return entries;
}

// The lines of the non-empty fields after the last entry, which a run
// never reads.  A device is not read on: its data need not end.
std::vector<uint32_t> ReadOn() {
  std::vector<uint32_t> lines;
  if (ListFile->Kind != ListFileKind::kDisk || ListFile->RawDevice) return lines;
  try {
    for (int i = 0; i < kMostFieldsReadOn; ++i)
      if (!ReadStringField().empty()) lines.push_back(ListFile->LastField.line);
  } catch (const Failure&) {
  } catch (const CriticalError&) {
  }
  return lines;
}

constexpr std::string_view kLineEndFix =
    "save the list with CR LF line ends (unix2dos, or :set ff=dos in vim), or write its fields on one line, "
    "separated by commas";

void CheckLineEnds(const std::vector<FieldPlace>& fields, Findings& findings) {
  uint32_t explainedAt = 0;
  for (const FieldPlace& place : fields) {
    if (!place.ranOn) continue;
    const std::string lines = "lines " + std::to_string(place.line) + " to " + std::to_string(place.lastLine);
    if (explainedAt == 0) {
      findings.Add(place.line, Severity::kError,
                   lines + " end in LF alone and run together into one field (an LF alone ends no field; "
                   "CR LF or a comma does): " + std::string(kLineEndFix));
      explainedAt = place.line;
    } else {
      findings.Add(place.line, Severity::kError,
                   lines + " run together into one field (LF line ends, see line " + std::to_string(explainedAt) + ")");
    }
  }
  if (explainedAt != 0) return;
  for (const FieldPlace& place : fields) {
    if (!place.lineFeeds) continue;
    findings.Add(place.line, Severity::kWarning,
                 "line " + std::to_string(place.line) +
                     " ends in LF alone; the list still reads as meant, but an LF alone ends no field: " +
                     std::string(kLineEndFix));
    return;
  }
}

// "BOTH, SCR and BBS".
std::string KnownKeywords() {
  std::string names;
  const size_t count = std::size(kModeKeywords);
  for (size_t i = 0; i < count; ++i)
    names.append(i == 0 ? "" : i + 1 == count ? " and " : ", ").append(kModeKeywords[i].keyword);
  return names;
}

void CheckKeyword(const CheckedList& checked, Findings& findings) {
  const RotationListRecord& list = checked.list;
  const FieldPlace& count = list.Places[kCountField];
  const FieldPlace& keyword = list.Places[kKeywordField];
  if (keyword.line == 0) return;
  const bool standard = KnownModeKeyword(list.ModeKeyword) != nullptr;
  const std::string asWritten =
      " none of " + KnownKeywords() +
      ": the names are used as written, with no extension added, and each entry's one copy is made twice";
  if (count.shared) {
    std::string text = "the text after the count on this line is read as the mode keyword, " +
                       Quoted(list.ModeKeyword);
    text += standard ? ": the mode is " + list.ModeKeyword : ", which is" + asWritten;
    if (list.Places[kTargetField].line != 0)
      text += "; the next field, line " + std::to_string(list.Places[kTargetField].line) +
              ", is the target's name";
    findings.Add(count.line, Severity::kWarning, text);
  } else if (!standard) {
    findings.Add(keyword.line, Severity::kWarning, "the mode keyword " + Quoted(list.ModeKeyword) + " is" + asWritten);
  }
}

void CheckCount(const CheckedList& checked, const std::vector<uint32_t>& extras, Findings& findings) {
  const RotationListRecord& list = checked.list;
  const uint32_t line = list.Places[kCountField].line;
  const float count = list.EntryCount;
  const std::string shown = ShownCount(count);
  if (count > MaxEntries) {
    findings.Add(line, Severity::kError,
                 "the count is " + shown + ", above " + std::to_string(MaxEntries) + ": a run prints \"" +
                     std::string(kLimitLine) + "\" and copies nothing");
    return;
  }
  if (!checked.loaded) return;
  if (!CanDrawEntry(count)) {
    findings.Add(line, Severity::kError,
                 "the count reads as " + shown + (count == 0 ? " (text that is no number reads as 0)" : "") +
                     ": a run prints \"" + std::string(kNoFilesLine) + "\" and copies nothing");
    return;
  }
  if (FloorReal(count) != count) {
    const std::string next = std::to_string(checked.entriesRead + 1);
    findings.Add(line, Severity::kError,
                 "the count " + shown + " is not a whole number: a run reads " +
                     std::to_string(checked.entriesRead) + " entries but may draw entry " + next +
                     ", which is empty, and then both its copies fail");
    return;
  }
  if (!extras.empty())
    findings.Add(extras.front(), Severity::kWarning,
                 "the count is " + shown + ", but " + std::to_string(extras.size()) +
                     (extras.size() == 1 ? " more name follows" : " more names follow") + " the last entry (" +
                     (extras.size() == 1 ? "line " : "lines ") +
                     std::to_string(extras.front()) +
                     (extras.size() == 1 ? "" : " to " + std::to_string(extras.back())) +
                     "), which a run never reads");
}

}  // namespace

CheckedList CheckListFile(host::FileServices& files, const std::string& listFileName, const std::string& asTyped,
                          const std::string& workingDirectory, Findings& findings) {
  CheckedList checked;
  std::vector<uint32_t> extras;
  std::vector<FieldPlace> fields;
  std::optional<FieldPlace> failed;
  std::string refusal;  // why a run as root refuses the list, if it does
  const bool root = host::RunsAsRoot();
  try {
    // As a run does, whose list it is decides as whom the check goes on.
    LoaderHooks hooks;
    hooks.afterOpen = [&] {
      refusal = ActForListOwner(files, *ListFile);
      if (!refusal.empty()) RaiseFailure(FailureCode::kPathFileAccessError);
    };
    hooks.afterEntries = [&] { extras = ReadOn(); };
    const ListOutcome outcome = ReadRotationList(files, listFileName, asTyped, checked.list, hooks);
    checked.loaded = outcome == ListOutcome::kLoaded;
  } catch (const Failure& failure) {
    std::string text = FailureLine(failure.code()) + ": " + FailureReason(failure, checked.list);
    if (!refusal.empty())
      text += ": a run as root refuses it: " + refusal;
    else if (checked.list.RefusedLink)
      text += ": " + RefusedLinkText(*checked.list.RefusedLink, workingDirectory);
    else if (checked.list.Step == LoaderStep::kOpening)
      text += " (a name without a drive is looked for from the working directory, " +
              ShownHostText(workingDirectory) + ")";
    findings.Add(FailureLineNumber(failure), Severity::kError, text);
    // The field that failed may itself have run over LF line ends.
    if (ListFile && failure.code() != FailureCode::kInputPastEndOfFile) failed = ListFile->LastField;
  }
  CloseListFileQuietly();
  // The list owner's identity was taken on, as a run as root takes it on.
  if (root && !host::RunsAsRoot())
    findings.Add(0, Severity::kWarning,
                 "the list belongs to user " + std::to_string(host::EffectiveUser()) +
                     ": a run as root reads it, and makes its copies, as that account, and so was it checked; run "
                     "the rotation as that account (the unit's User=, that account's crontab)");
  checked.entriesRead = EntriesRead(checked.list);
  for (const FieldPlace& place : checked.list.Places)
    if (place.line != 0) fields.push_back(place);
  if (failed) fields.push_back(*failed);
  CheckLineEnds(fields, findings);
  if (checked.list.Places[kCountField].line != 0) CheckCount(checked, extras, findings);
  CheckKeyword(checked, findings);
  return checked;
}
