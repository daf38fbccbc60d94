#include "rotate/rotate_screens.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/console_state.h"
#include "dos/dos_names.h"
#include "dos/working_directory.h"
#include "ground/shown_text.h"
#include "host/process.h"
#include "host/standard_output.h"
#include "failure/call_site.h"
#include "ground/counted_string.h"
#include "list/rotation_list.h"
#include "rotate/copy_file.h"
#include "rotate/held_entry.h"
#include "rotate/target_replacement.h"
#include "ground/real_conversion.h"

namespace {

static_assert(std::numeric_limits<long double>::digits == 64, "real arithmetic needs a 64-bit significand");

// DOS takes a name with one NUL byte after it, for which a name as long as
// the longest counted string leaves no room: 5 "Illegal function call", as
// for any string made too long.
void NeedRoomForNul(const std::string& name) {
  if (name.size() >= kMaxStringLength) RaiseFailure(FailureCode::kIllegalFunctionCall);
}

// Where DOS name `target` is, for a line about a copy that failed before
// it looked: "" where it resolves to no place, or the disk fails meanwhile.
std::string LookedAt(host::FileServices& files, const std::string& target) {
  try {
    host::Place place;
    if (dos::ResolveDosName(files, target, dos::NameUse::kCreate, place).ok()) return place.path;
  } catch (const CriticalError&) {
  }
  return {};
}

// One copy of the rotation, to the target's place where the lock found it
// (`pair`: its part in a pair of screens); a failure is said in its line, which
// an unattended run keeps in `said` and does not write again (a mode of one
// file copies it twice).  `first`: the first copy's report, where this is
// the second (`firstMade`: that copy was made).  Copies none where the
// targets could not be locked.  `entryRead`: the entry's names were read;
// for one past the last, whose names are empty, an unattended run says the
// count at its end instead.
void CopyScreen(host::FileServices& files, const std::string& source, const std::string& target,
                const host::Place* targetPlace, CallSite copySite, CallSite messageSite,
                const std::optional<LockFailure>& unlocked, PairPart pair, const CopyReport* first,
                bool firstMade, bool entryRead, int16_t& result, CopyReport& report, std::string& said) {
  // the copy before was this one, and was made
  const bool madeBefore = first && firstMade && first->sourceName == source && first->targetName == target;
  // What the copy kept, where its target is the file the first copy wrote.
  const auto keptOfFirst = [&] {
    report.madeBefore = madeBefore;
    if (first && !madeBefore && (firstMade || first->state == TargetState::kTorn) &&
        report.state == TargetState::kKept && !report.target.empty() && report.target == first->target) {
      report.firstSource = first->source;
      report.firstTorn = !firstMade;
    }
  };
  result = -1;  // until the copy gives its own: a hardware failure ends the run without one
  if (unlocked) {
    report = {};
    report.targetName = target;
    report.targetFailed = true;
    report.cause = ShownHostPath(unlocked->directory, dos::WorkingDirectory(files)) +
                   " was locked by another process all the 10 s the run waited";
  } else {
    AtSite(copySite, [&] {
      NeedRoomForNul(source);
      NeedRoomForNul(target);
      try {
        CopyFile(files, source, target, result, &report, targetPlace, pair);
      } catch (const CriticalError&) {
        keptOfFirst();  // for the line that ends the run
        throw;
      }
    });
  }
  if (result == 0) return;
  if (Console.Unattended && report.target.empty()) report.target = LookedAt(files, target);
  keptOfFirst();
  AtSite(messageSite, [&] {
    if (!Console.Unattended) return PrintLine(kCopyFailedLine);
    if (!entryRead) return;
    std::string line = CopyFailureText(report, dos::WorkingDirectory(files));
    if (line != said) host::WriteProgramError(line);
    said = std::move(line);
  });
}

// N + 1 in extended precision, as all real arithmetic is: a count too
// small to move 1 in double precision may still let entry 1 be drawn.
long double EntryLimit(float entryCount) { return static_cast<long double>(entryCount) + 1.0L; }

}  // namespace

bool CanDrawEntry(float entryCount) { return EntryLimit(entryCount) > 1.0L; }

int16_t DrawEntry(RandomSource& source, float entryCount) {
  const long double entryLimit = EntryLimit(entryCount);
  // r = FloorReal(x * 26), the product formed exactly, until 0 < r < N + 1.
  float r;
  do {
    float x = AtSite(CallSite::kRotateDraw, [&] { return NextRandom(source, 1.0f); });
    r = static_cast<float>(FloorReal(static_cast<double>(x) * 26.0));
  } while (!(r > 0 && r < entryLimit));
  return AtSite(CallSite::kRotateIndex, [&] { return RoundToInt16(r); });
}

int16_t LastDrawnSlot(float entryCount) {
  const long double entryLimit = EntryLimit(entryCount);
  int16_t last = 1;
  while (last < MaxEntries && last + 1 < entryLimit) ++last;
  return last;
}

void RotateScreens(host::FileServices& files, TargetLock& lock, Rotation* rotation) {
  Rotation own;
  Rotation& done = rotation ? *rotation : own;
  done = {};
  if (!CanDrawEntry(RotationList.EntryCount)) {
    // An unattended run says so in its record.
    if (!Console.Unattended) AtSite(CallSite::kRotateNoFiles, [] { PrintLine(kNoFilesLine); });
    return;
  }
  done.slot = DrawEntry(RunRandom, RotationList.EntryCount);
  done.drawn = true;
  std::optional<LockFailure> unlocked;
  AtSite(CallSite::kRotateFirstCopy, [&] { unlocked = lock.Take({RotationList.FirstTarget, RotationList.SecondTarget}); });
  // What the targets hold is looked at only where the sysop asked, under
  // the lock, so that no other run changes it meanwhile.
  if (!unlocked && NoRepeatChosen()) {
    const int16_t drawn = done.slot;
    done.slot = EntryTaken(drawn, FindHeldEntries(files, RotationList).Held(), RotationList.EntryCount);
    if (done.slot != drawn) done.skipped = drawn;
  }
  const struct {
    const std::string& source;
    const std::string& target;
    CallSite copy, message;
  } copies[] = {
      {RotationList.FirstSources[done.slot], RotationList.FirstTarget, CallSite::kRotateFirstCopy,
       CallSite::kRotateFirstMessage},
      {RotationList.SecondSources[done.slot], RotationList.SecondTarget, CallSite::kRotateSecondCopy,
       CallSite::kRotateSecondMessage},
  };
  // Once the first screen of a pair is up, an ending signal waits for the
  // second (the first copy holds it from before its screen is up, and the
  // second has the whole wait), so that the pair stays one entry's, and
  // then, however the second ends, until the lock is let go: after the
  // run's record, so that the record says which entry is up.
  const bool pair = copies[1].target != copies[0].target;
  std::string said;
  for (const auto& copy : copies) {
    const int n = done.copies++;
    const bool firstUp = n == 1 && done.results[0] == 0 && pair;
    if (firstUp) host::HoldEndSignals(kEndSignalWait);
    const PairPart part = n == 0 && pair ? PairPart::kFirst : firstUp ? PairPart::kSecond : PairPart::kAlone;
    CopyScreen(files, copy.source, copy.target, lock.Resolved(static_cast<size_t>(n)), copy.copy, copy.message,
               unlocked, part, n == 1 ? &done.reports[0] : nullptr, done.results[0] == 0,
               EntryRead(RotationList, done.slot), done.results[n], done.reports[n], said);
  }
}
