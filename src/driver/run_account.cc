/*
 * Turns the account of a finished run into its exit status, its failure line on standard error and
 * the text of its record line. The public functions change nothing in the account. Names, counts
 * and line numbers come from the global RotationList and the list's host path from ListFile, so
 * both must still describe this run's list when they are called. StageOf sorts a failure by its
 * call-site offset, and Holds words the state of one target for the record.
 */
#include "driver/run_account.h"

#include "dos/working_directory.h"
#include "failure/call_site.h"
#include "ground/shown_text.h"
#include "host/clock.h"
#include "host/standard_output.h"
#include "list/list_failure.h"
#include "list/list_file.h"
#include "list/rotation_list.h"
#include "rotate/held_entry.h"

namespace {

// kOther takes in whatever lies outside the list's loading and the two copies: the start-up, the
// draw and the copy messages, for instance.
enum class Stage { kList, kFirstCopy, kSecondCopy, kOther };

// Where the report that ended the run was raised.
Stage StageOf(const Failure& failure) {
  // Load sites are matched as a range, 0x00B3 to 0x01E1: kLoadEntry at 0x0182 gives kList, while
  // kRotateNoFiles at 0x020A falls through to kOther. A new load site needs an offset inside that
  // range to be reported as a list failure.
  const uint16_t at = failure.location().Offset;
  if (at == static_cast<uint16_t>(CallSite::kDriverLoadList) ||
      (at >= static_cast<uint16_t>(CallSite::kLoadOpen) && at <= static_cast<uint16_t>(CallSite::kLoadClose)))
    return Stage::kList;
  if (at == static_cast<uint16_t>(CallSite::kRotateFirstCopy)) return Stage::kFirstCopy;
  if (at == static_cast<uint16_t>(CallSite::kRotateSecondCopy)) return Stage::kSecondCopy;
  return Stage::kOther;
}

// The list as the run's lines name it: its host file once it is open, as
// typed before.
std::string ShownList(const RunAccount& account, std::string_view workingDirectory) {
  return ListFile ? ShownHostPath(ListFile->Place.path, workingDirectory) : ShownHostText(account.listName);
}

// "the count is N": why a list that loaded lets no entry be drawn, or
// why `rotation` took one past the last read.
std::string CountReason(const Rotation& rotation) {
  // With an entry drawn, the reason is that its slot lies past the last entry read. Otherwise the
  // count itself is at fault, either above MaxEntries or too low to name an entry. The 25 in the
  // text is a literal, so it has to change together with MaxEntries.
  const std::string count = "the count is " + ShownCount(RotationList.EntryCount);
  if (rotation.drawn) return count + ", and the run took " + ShownEntry(RotationList, rotation.slot);
  return count +
         (RotationList.EntryCount > MaxEntries ? ", and only 25 files may be swapped" : ", which names no entry");
}

// What copy `n`'s target holds now.
std::string Holds(const Rotation& rotation, int n, std::string_view workingDirectory) {
  // `n` counts from 0, so with `copies` at 1 the second target (n = 1) is reported as not copied,
  // and its report is never looked at.
  const std::string& targetName = n == 0 ? RotationList.FirstTarget : RotationList.SecondTarget;
  if (n >= rotation.copies) return ShownDosName(targetName) + " is not copied";
  const CopyReport& report = rotation.reports[n];
  const std::string target = ShownFile(report.target, targetName, workingDirectory);
  const std::string source = ShownFile(report.source, report.sourceName, workingDirectory);
  // A result of 0 is a finished copy. A failed copy also counts as holding its source when the
  // report has `madeBefore` set and the target was kept.
  if (rotation.results[n] == 0 || (report.madeBefore && report.state == TargetState::kKept))
    return target + " holds " + source;
  switch (report.state) {
    case TargetState::kTorn:
      return target + " holds part of " + source;
    case TargetState::kNotMade:
      return target + " is not made";
    default:
      return target + " is left as it was";
  }
}

}  // namespace

// The draw is tested first, so a failure before it gives 2 and one after it gives 1. Both results
// must be 0 for success: results of 0 and 5 give 1.
int AccountStatus(const RunAccount& account) {
  const Rotation& rotation = account.rotation;
  if (!rotation.drawn) return kNothingCopied;
  if (account.failure) return kCopyFailed;  // a hardware failure after the draw
  return rotation.results[0] == 0 && rotation.results[1] == 0 ? kRunDone : kCopyFailed;
}

void SayEnd(host::FileServices& files, const RunAccount& account) {
  const Rotation& rotation = account.rotation;
  // Copies that failed by a result code, without ending the run, get no line here, since their
  // entry was drawn and read.
  if (account.listRefused || (!account.failure && rotation.drawn && EntryRead(RotationList, rotation.slot))) return;
  const std::string workingDirectory = dos::WorkingDirectory(files);
  if (!account.failure) {
    // A line number of 0 drops the ": line N" part from the message.
    const uint32_t line = RotationList.Places[kCountField].line;
    host::WriteProgramError(ShownList(account, workingDirectory) + (line ? ": line " + std::to_string(line) : "") +
                            ": " + CountReason(rotation) +
                            (RotationList.CountIsNumber ? "" : ", as " + NoNumberText(RotationList.CountText)) +
                            "; nothing is copied");
    return;
  }
  const Failure& failure = *account.failure;
  const std::string report = FailureLine(failure.code());
  switch (StageOf(failure)) {
    case Stage::kList: {
      const uint32_t line = FailureLineNumber(failure);
      const std::optional<FieldPlace> ranOn = FirstRunTogether(failure, RotationList);
      host::WriteProgramError(ShownList(account, workingDirectory) + (line ? ": line " + std::to_string(line) : "") +
                              ": " + report + ": " + FailureReason(failure, RotationList) +
                              (ranOn ? ": " + RunTogetherText(*ranOn) : "") + "; nothing is copied");
      return;
    }
    case Stage::kFirstCopy:
    case Stage::kSecondCopy: {
      const int n = StageOf(failure) == Stage::kFirstCopy ? 0 : 1;
      const CopyReport& copy = account.rotation.reports[n];
      // The copy's own cause is the more exact text, but it exists only if that copy was begun and
      // recorded one. Otherwise the line is built from the list's names at the drawn slot.
      if (n < account.rotation.copies && !copy.cause.empty()) {
        host::WriteProgramError(CopyFailureText(copy, workingDirectory) + "; the run ends with " + report);
        return;
      }
      const RotationListRecord& list = RotationList;
      const int16_t slot = account.rotation.slot;
      host::WriteProgramError(report + " at the " + (n == 0 ? "first" : "second") + " copy, " +
                              ShownDosName((n == 0 ? list.FirstSources : list.SecondSources)[slot]) + " over " +
                              ShownDosName(n == 0 ? list.FirstTarget : list.SecondTarget) + "; the run ends");
      return;
    }
    case Stage::kOther:
      host::WriteProgramError(report + "; nothing is copied");
      return;
  }
}

// Builds the line from left to right and returns early once the rest would add nothing. It only
// returns the text; writing it is left to the caller.
std::string RecordLine(host::FileServices& files, const RunAccount& account) {
  const std::string workingDirectory = dos::WorkingDirectory(files);
  std::string line = host::LocalDateTime() + " " + ShownHostText(account.listName) + ": ";
  const Rotation& rotation = account.rotation;
  if (!rotation.drawn) {
    if (account.listRefused) return line + "nothing copied: the list is refused";
    if (account.failure)
      return line + "nothing copied: " + (StageOf(*account.failure) == Stage::kList ? "the list failed" : "the run failed");
    return line + "nothing copied: " + CountReason(rotation);
  }
  line += ShownEntry(RotationList, rotation.slot);
  if (rotation.skipped != 0) line += ", taken for entry " + std::to_string(rotation.skipped) + ", which was up";
  line += ": ";
  // A mode that copies one file copies it twice, and two targets may be one
  // file (a link to the other): such a target is said once, as it ends, by
  // the first copy where the run ended before the second.
  const std::string first = Holds(rotation, 0, workingDirectory);
  if (rotation.copies < 2 && RotationList.FirstTarget == RotationList.SecondTarget) return line + first;
  const std::string second = Holds(rotation, 1, workingDirectory);
  const CopyReport& last = rotation.reports[1];
  // Both copies went to one host file, so the later change to it counts. If the second copy
  // succeeded or tore the file, its sentence is true; if it failed and left the file alone, the
  // first copy's sentence still is.
  if (rotation.copies == 2 && !last.target.empty() && last.target == rotation.reports[0].target)
    return line + (rotation.results[1] == 0 || last.state == TargetState::kTorn ? second : first);
  // Equal sentences for both targets are said once.
  return line + first + (second == first ? "" : "; " + second);
}
