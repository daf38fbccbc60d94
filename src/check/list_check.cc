/*
 * Loads a list with the run's own loader and turns what happened into findings. CheckListFile
 * drives it: its hooks run inside ReadRotationList while the file is open, one to take on the list
 * owner's identity, the other to collect what lies beyond the last entry. ReadOn and
 * TextAfterCtrlZ depend on the shared ListFile and its position, so they must run before
 * CloseListFileQuietly. The later checks work from the filled record and the collected copies, and
 * the screens named by leftover text are looked up through the file services.
 */
#include "check/list_check.h"

#include <cstdio>
#include <iterator>
#include <optional>
#include <vector>

#include "check/hints.h"
#include "failure/failure_report.h"
#include "ground/counted_string.h"
#include "ground/real_conversion.h"
#include "host/account.h"
#include "list/field_reader.h"
#include "list/list_failure.h"
#include "list/list_file.h"
#include "list/list_owner.h"
#include "rotate/rotate_screens.h"
#include "rotate/source_plan.h"

namespace {

// No list needs more: the fields after the last entry are only counted.
constexpr int kMostFieldsReadOn = 1000;

std::string Quoted(const std::string& text) {
  std::string quoted(1, '"');
  quoted += ShownDosName(text);
  return quoted += '"';
}

// Entries are numbered from 1, so the loop asks after entry entries + 1 and stops at the first one
// not read. The result is therefore an unbroken run from entry 1, also for a list whose loading
// failed halfway.
int EntriesRead(const RotationListRecord& list) {
  int entries = 0;
  while (entries < MaxEntries && EntryRead(list, entries + 1)) ++entries;
  return entries;
}

// A non-empty field after the last entry, which a run never reads.
struct Extra {
  uint32_t line = 0;
  std::string name;
};

// The non-empty fields after the last entry.  A device is not read on:
// its data need not end.
std::vector<Extra> ReadOn() {
  std::vector<Extra> extras;
  // ListFile is used without a null test, so this may be called only while the list is open, as it
  // is from the afterEntries hook.
  if (ListFile->Kind != ListFileKind::kDisk || ListFile->RawDevice) return extras;
  // Either exception just ends the reading and keeps the names gathered so far. Let out, it would
  // pass through the loader that called the hook and make a list that had loaded look like one
  // that failed.
  try {
    // Empty fields use up the limit too, so a long tail of blank lines cannot keep the loop going.
    for (int i = 0; i < kMostFieldsReadOn; ++i)
      if (std::string name = ReadStringField(); !name.empty()) extras.push_back({ListFile->LastField.line, name});
  } catch (const Failure&) {
  } catch (const CriticalError&) {
  }
  return extras;
}

// What follows the Ctrl-Z that ended the open list file's data, a block
// at most, with the Ctrl-Z's line: where the data ended at one and some
// text other than blanks and line ends follows it.
struct AfterCtrlZ {
  uint32_t line = 0;
  std::string text;
};

std::optional<AfterCtrlZ> TextAfterCtrlZ() {
  // Position is one past the last byte consumed, so the Ctrl-Z is looked for at Position - 1, and
  // the test for 0 keeps that index from wrapping. The null test matters because the failure path
  // calls this as well, perhaps with no list open.
  if (!ListFile || ListFile->Kind != ListFileKind::kDisk || ListFile->RawDevice || ListFile->MoreData ||
      ListFile->Position == 0 || ListFile->Buffer[ListFile->Position - 1] != 0x1A)
    return std::nullopt;
  ListFileRecord& file = *ListFile;
  // What the buffer still holds after the Ctrl-Z comes first, then one further block from the
  // file. That read moves the file on without updating the record, so no field should be read
  // after it.
  std::string text(file.Buffer.begin() + file.Position, file.Buffer.begin() + file.Filled);
  std::array<char, kListBlockSize> more{};
  size_t got = 0;
  try {
    // A read that fails adds nothing, and the text already in the buffer is still judged.
    if (file.Files->Read(file.Handle, more.data(), more.size(), got).ok()) text.append(more.data(), got);
  } catch (const CriticalError&) {
  }
  // Further Ctrl-Z bytes count as blank here, so a file padded with them to its end gives no
  // finding.
  if (text.find_first_not_of("\r\n \t\x1a") == std::string::npos) return std::nullopt;
  return AfterCtrlZ{file.Line, std::move(text)};
}

constexpr std::string_view kCtrlZ = "the Ctrl-Z (0x1A) byte on line ";
constexpr std::string_view kCtrlZEnds =
    ", which DOS editors put at a file's end, and the text after it (a line added with echo >>, perhaps) is never "
    "read";

// ": ...": where the data ended at a Ctrl-Z with text after it, that the
// text is never read.
std::string CtrlZHint(const std::optional<AfterCtrlZ>& after) {
  // An absent value gives an empty string, which lets the caller append the result of
  // TextAfterCtrlZ directly.
  if (!after) return {};
  return ": the data ends at " + std::string(kCtrlZ) + std::to_string(after->line) + std::string(kCtrlZEnds) +
         "; put that text before the Ctrl-Z, or remove the Ctrl-Z";
}

// Works in two passes over the fields. The first reports each field that ran on over several lines
// as an error; the second, reached only if there was none, gives a single warning for line feeds
// that did no harm.
void CheckLineEnds(const std::vector<FieldPlace>& fields, Findings& findings) {
  uint32_t explainedAt = 0;
  for (const FieldPlace& place : fields) {
    if (!place.ranOn) continue;
    // 0 means that nothing has been explained yet. The first field found gets the full explanation
    // and later ones only point back to its line.
    if (explainedAt == 0) {
      findings.Add(place.line, Severity::kError, RunTogetherText(place));
      explainedAt = place.line;
    } else {
      findings.Add(place.line, Severity::kError,
                   "lines " + std::to_string(place.line) + " to " + std::to_string(place.lastLine) +
                       " run together into one field (LF line ends, see line " + std::to_string(explainedAt) + ")");
    }
  }
  // The warning below says that the list still reads as meant, which would contradict an error
  // already added.
  if (explainedAt != 0) return;
  for (const FieldPlace& place : fields) {
    if (!place.lineFeeds) continue;
    findings.Add(place.line, Severity::kWarning,
                 "line " + std::to_string(place.line) +
                     " ends in LF alone; the list still reads as meant, but an LF alone ends no field: " +
                     std::string(kLineEndFix));
    // One warning covers the whole list, so the first such field ends the search.
    return;
  }
}

// "BOTH, SCR and BBS".
std::string KnownKeywords() {
  std::string names;
  const size_t count = std::size(kModeKeywords);
  // The separator is chosen by position: none before the first name, " and " before the last, a
  // comma before those between. Two names would give "A and B", three "A, B and C".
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
  // Here the keyword came from the rest of the count's own line, which moves each later field up
  // by one. That deserves a warning even if the text happens to be a known keyword.
  if (count.shared) {
    std::string text = "the text after the count on this line is read as the mode keyword, " +
                       Quoted(list.ModeKeyword);
    text += standard ? ": the mode is " + list.ModeKeyword : ", which is" + asWritten;
    // The target is mentioned only if it was read; otherwise there is no line number to give.
    if (list.Places[kTargetField].line != 0)
      text += "; the next field, line " + std::to_string(list.Places[kTargetField].line) +
              ", is the target's name";
    findings.Add(count.line, Severity::kWarning, text);
  } else if (!standard) {
    findings.Add(keyword.line, Severity::kWarning, "the mode keyword " + Quoted(list.ModeKeyword) + " is" + asWritten);
  }
}

// The host files of the screens that `name`, read as an entry, names with
// the mode's extensions, shown; empty unless every one is a regular file.
std::string ScreensNamed(host::FileServices& files, const RotationListRecord& list, const std::string& name,
                         const std::string& workingDirectory) {
  // An unknown keyword gives a null mode, and both extensions below are then empty: the name is
  // tried as written.
  const ModeKeyword* mode = KnownModeKeyword(list.ModeKeyword);
  std::string shown;
  for (std::string_view extension : {mode ? mode->firstExtension : "", mode ? mode->secondExtension : ""}) {
    const SourcePlan plan = ForeseeSource(files, name + std::string(extension), UINT64_MAX);  // no limit asked
    // One screen that is missing, refused or not a regular file empties the whole answer, so half
    // a pair does not count as an entry.
    if (plan.kind != SourceKind::kRegular || plan.place.refused) return {};
    const std::string file = ShownHostPath(plan.place.path, workingDirectory);
    // Without extensions both rounds foresee the same file, and this test keeps it from being
    // listed twice.
    if (shown.find(file) == std::string::npos) shown += (shown.empty() ? "" : ", ") + file;
  }
  return shown;
}

// Names after the last entry: a warning, but an error where one names an
// entry's screens: the count was not raised when it was added.
void CheckExtras(host::FileServices& files, const CheckedList& checked, const std::vector<Extra>& extras,
                 const std::string& workingDirectory, Findings& findings) {
  const std::string shown = ShownCount(checked.list.EntryCount);
  // The first match supplies the line and the screens for the message, the last one the count to
  // raise to.
  std::optional<size_t> first;  // the first and the last name of screens
  size_t last = 0;
  std::string screens;
  for (size_t i = 0; i < extras.size(); ++i) {
    const std::string named = ScreensNamed(files, checked.list, extras[i].name, workingDirectory);
    if (named.empty()) continue;
    if (!first) first = i, screens = named;
    last = i;
  }
  if (first) {
    const Extra& extra = extras[*first];
    // An index counts from 0, hence the + 1. With 3 entries read and screens named by extras 0 and
    // 2, the count must become 3 + 2 + 1 = 6; extra 1 is included because entries are read in
    // order and cannot be skipped.
    const size_t entries = static_cast<size_t>(checked.entriesRead) + last + 1;
    findings.Add(extra.line, Severity::kError,
                 "the count is " + shown + ", but " + ShownDosName(extra.name) + " (line " +
                     std::to_string(extra.line) + ") after the last entry names the screens " + screens +
                     ", which a run never shows: a count that was not raised when the entry was added; raise it to " +
                     std::to_string(entries) +
                     (entries > MaxEntries ? ", though a list may have " + std::to_string(MaxEntries) + " at most" : ""));
    return;
  }
  // front() and back() need at least one extra, which the caller makes sure of before calling.
  findings.Add(extras.front().line, Severity::kWarning,
               "the count is " + shown + ", but " + std::to_string(extras.size()) +
                   (extras.size() == 1 ? " more name follows" : " more names follow") + " the last entry (" +
                   (extras.size() == 1 ? "line " : "lines ") + std::to_string(extras.front().line) +
                   (extras.size() == 1 ? "" : " to " + std::to_string(extras.back().line)) +
                   "), which a run never reads");
}

// Text after the Ctrl-Z that ended the data of a list that loaded: a
// warning, but an error where a line of it names an entry's screens.
void CheckAfterCtrlZ(host::FileServices& files, const CheckedList& checked, size_t extras, const AfterCtrlZ& after,
                     const std::string& workingDirectory, Findings& findings) {
  // The text starts on the same line as the Ctrl-Z, so numbering starts there and not one below.
  uint32_t line = after.line;
  size_t names = 0;
  std::string name;
  // The added line feed completes a last line that has no end of its own, which would otherwise
  // never be examined.
  for (const char byte : after.text + "\n") {
    if (byte != '\n' && byte != '\r') {
      name += byte;
      continue;
    }
    const size_t first = name.find_first_not_of(" \t\x1a");
    if (first != std::string::npos) {
      // The length is last + 1 - first: in " AB " the first kept character is at 1 and the last at
      // 2, giving 2 characters. A last position exists because a first one was found.
      name = name.substr(first, name.find_last_not_of(" \t\x1a") + 1 - first);
      ++names;
      if (const std::string screens = ScreensNamed(files, checked.list, name, workingDirectory); !screens.empty()) {
        // The new count adds the entries read, the names between them and the Ctrl-Z, and the
        // names up to this one. With 3 entries, 1 extra and a match on the second name, that is 3
        // + 1 + 2 = 6.
        findings.Add(line, Severity::kError,
                     "the count is " + ShownCount(checked.list.EntryCount) + ", but " + ShownDosName(name) +
                         " (line " + std::to_string(line) + ") after " + std::string(kCtrlZ) +
                         std::to_string(after.line) + " names the screens " + screens +
                         ", which a run never shows: the data ends at the Ctrl-Z, which DOS editors put at a "
                         "file's end, and nothing after it is read; put the name before the Ctrl-Z and raise the "
                         "count to " +
                         std::to_string(static_cast<size_t>(checked.entriesRead) + extras + names));
        return;
      }
    }
    // After CR LF the name is already empty when the LF arrives, so the pair yields one name. Only
    // the LF moves the line number on.
    name.clear();
    if (byte == '\n') ++line;
  }
  findings.Add(after.line, Severity::kWarning,
               "text follows " + std::string(kCtrlZ) + std::to_string(after.line) +
                   ", which DOS editors put at a file's end: a run never reads it (a line added with echo >>, "
                   "perhaps); put it before the Ctrl-Z, or remove the Ctrl-Z");
}

// `shownPath`: the list file's host path, shown.
void CheckCount(const CheckedList& checked, const std::string& shownPath, Findings& findings) {
  const RotationListRecord& list = checked.list;
  const uint32_t line = list.Places[kCountField].line;
  const float count = list.EntryCount;
  const std::string shown = ShownCount(count);
  // Tested before the loaded flag, so that a count above the limit is reported even for a list
  // that did not load. The cases after it describe how a run goes on after loading.
  if (count > MaxEntries) {
    findings.Add(line, Severity::kError,
                 "the count is " + shown + ", above " + std::to_string(MaxEntries) + ": a run prints \"" +
                     std::string(kLimitLine) + "\" and copies nothing");
    return;
  }
  if (!checked.loaded) return;
  // The hint about a byte-order mark is added only when the count's text is no number, since such
  // a mark at the start of the file lands in that text.
  if (!CanDrawEntry(count)) {
    findings.Add(line, Severity::kError,
                 "the count reads as " + shown + (list.CountIsNumber ? "" : ", as " + NoNumberText(list.CountText)) +
                     ": a run prints \"" + std::string(kNoFilesLine) + "\" and copies nothing" +
                     (list.CountIsNumber ? "" : ByteOrderMarkHint(list.CountText, shownPath)));
    return;
  }
  // With a count of 2.5 and two entries read, the message says that a run reads 2 entries but may
  // draw entry 3.
  if (FloorReal(count) != count) {
    const std::string next = std::to_string(checked.entriesRead + 1);
    findings.Add(line, Severity::kError,
                 "the count " + shown + " is not a whole number: a run reads " +
                     Quantity(static_cast<uint64_t>(checked.entriesRead), "entry", "entries") +
                     " but may draw entry " + next +
                     ", which is empty, and then both its copies fail");
    return;
  }
}

}  // namespace

// Loading failures do not leave this function: a Failure from the loader becomes a finding, and
// the record is then checked as far as it was filled. The findings about line ends, count and
// keyword can thus follow a failed load.
CheckedList CheckListFile(host::FileServices& files, const std::string& listFileName, const std::string& asTyped,
                          const std::string& workingDirectory, Findings& findings, bool beganAsRoot) {
  CheckedList checked;
  std::vector<Extra> extras;
  std::optional<AfterCtrlZ> afterCtrlZ;  // text a run never reads, after a Ctrl-Z
  std::vector<FieldPlace> fields;
  std::optional<FieldPlace> failed;
  std::string refusal;  // why a run as root refuses the list, if it does
  std::string listPath;  // its host file, once open
  // Must be settled before loading, because the afterOpen hook may give up root and RunsAsRoot
  // would then no longer tell how the check began.
  const bool root = beganAsRoot || host::RunsAsRoot();
  try {
    // As a run does, whose list it is decides as whom the check goes on.
    LoaderHooks hooks;
    hooks.afterOpen = [&] {
      // The path is copied here because it is still needed for the count's hint after the list has
      // been closed.
      listPath = ListFile->Place.path;
      // Raising a failure from the hook stops the loader before it reads a field. The reason is
      // kept in refusal, as the failure raised carries just a code.
      refusal = ActForListOwner(files, *ListFile);
      if (!refusal.empty()) RaiseFailure(FailureCode::kPathFileAccessError);
    };
    hooks.afterEntries = [&] {
      // The order matters: ReadOn consumes the remaining fields, which brings the position to a
      // Ctrl-Z that ends the data, and only then can TextAfterCtrlZ find it.
      extras = ReadOn();
      afterCtrlZ = TextAfterCtrlZ();
    };
    const ListOutcome outcome = ReadRotationList(files, listFileName, asTyped, checked.list, hooks);
    checked.loaded = outcome == ListOutcome::kLoaded;
  } catch (const Failure& failure) {
    std::string text = FailureLine(failure.code()) + ": " + FailureReason(failure, checked.list);
    // The list must still be open for this look past the Ctrl-Z, so it has to stay ahead of the
    // closing call below.
    if (failure.code() == FailureCode::kInputPastEndOfFile) text += CtrlZHint(TextAfterCtrlZ());
    // The refusal is asked first because its failure was raised by the hook and not by opening the
    // file, so the hint on where the name was looked for would mislead.
    if (!refusal.empty())
      text += ": a run as root refuses it: " + refusal;
    else if (checked.list.RefusedLink)
      text += ": " + RefusedLinkText(*checked.list.RefusedLink, workingDirectory);
    else if (checked.list.Step == LoaderStep::kOpening)
      text += ListNameHint(files, listFileName, asTyped, workingDirectory);
    findings.Add(FailureLineNumber(failure), Severity::kError, text);
    failed = FailedField(failure);
  }
  // Reached after success and failure alike, so the shared ListFile is not left open for whatever
  // is read next.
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
  // The field that failed is added so that a failure caused by LF line ends still gets its
  // explanation from CheckLineEnds.
  if (failed) fields.push_back(*failed);
  CheckLineEnds(fields, findings);
  if (checked.list.Places[kCountField].line != 0) CheckCount(checked, ShownHostPath(listPath, workingDirectory), findings);
  // Leftover names are judged only against a usable whole count. For a zero, fractional or
  // excessive one CheckCount has spoken already, and advice to raise it would rest on a wrong
  // number.
  if (checked.loaded && CanDrawEntry(checked.list.EntryCount) &&
      FloorReal(checked.list.EntryCount) == checked.list.EntryCount) {
    if (!extras.empty()) CheckExtras(files, checked, extras, workingDirectory, findings);
    if (afterCtrlZ) CheckAfterCtrlZ(files, checked, extras.size(), *afterCtrlZ, workingDirectory, findings);
  }
  CheckKeyword(checked, findings);
  return checked;
}
