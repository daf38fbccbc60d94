#include "rotate/target_replacement.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>

#include "dos/dos_names.h"
#include "host/account.h"
#include "host/process.h"
#include "rotate/source_plan.h"

namespace {

constexpr uint32_t kNewFileMode = 0666;  // less the umask: what a created file gets
constexpr uint32_t kPrivateMode = 0600;  // until the target's own bits are given
constexpr uint32_t kModeBits = 07777;    // permission bits and the three special ones
constexpr uint32_t kSetIdBits = 06000;   // never given to a new screen
constexpr uint32_t kStickyBit = 01000;   // a directory whose files only their owners may rename over
constexpr int kNameAttempts = 8;
constexpr size_t kNameLetters = 12;       // 36^12, about 62 bits of chance
constexpr std::string_view kStandInPrefix = ".kestrune-";
constexpr std::string_view kNameLetter = "abcdefghijklmnopqrstuvwxyz0123456789";

template <class Call>
void Quietly(Call call) {
  try {
    call();
  } catch (const CriticalError&) {
  }
}

// Removes the stand-in, trying a second time where the host refused the
// first (a network mount's passing refusal): it must not outlive the run.
void RemoveStandIn(host::FileServices& files, const host::Place& standIn) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool removed = false;
    Quietly([&] { removed = files.Remove(standIn).ok(); });
    if (removed) return;
  }
}

TargetKind KindOf(const FileIdentity& identity) {
  if (identity.regular) return TargetKind::kRegular;
  if (WaitsForEver(identity)) return TargetKind::kPipe;
  return identity.directory ? TargetKind::kDirectory : TargetKind::kDevice;
}

void Decide(ReplacementPlan& plan, ReplaceWay way, TargetReason reason) {
  plan.way = way;
  plan.reason = reason;
}

// True when the host will not let this user rename over the target, which
// it may write: the target lies in a sticky directory (a board directory
// shared by several accounts), and neither it nor the directory is this
// user's, who is not root either (EPERM).
bool InSharedDirectory(const host::Place& target) {
  if ((target.holder.mode & kStickyBit) == 0) return false;
  const uid_t user = host::EffectiveUser();
  return user != 0 && target.identity.owner != user && target.holder.owner != user;
}

// Fills `plan` step by step, so that a hardware failure leaves in it what
// was found before.
void Plan(host::FileServices& files, std::string_view targetName, const FileIdentity* source,
          const host::Place* resolved, ReplacementPlan& plan) {
  if (resolved != nullptr)
    plan.place = *resolved;
  else
    plan.resolved = dos::ResolveDosName(files, targetName, dos::NameUse::kCreate, plan.place);
  if (plan.resolved.ok() && AnothersFileAsRoot(plan.place)) plan.resolved = {kAccessDenied, kAccessDenied};
  // Never replaced without a look.
  if (plan.resolved.code == kAccessDenied) return Decide(plan, ReplaceWay::kRefused, TargetReason::kNotLookedAt);
  if (!plan.resolved.ok()) return Decide(plan, ReplaceWay::kRefused, TargetReason::kUnresolved);
  const FileIdentity& target = plan.place.identity;
  const bool directoryWritable = files.MayOpen(host::DirectoryPlace(plan.place), host::Access::kWrite).ok();
  // Where no name may be renamed over or removed, a stand-in would be left there, whole or not.
  const bool directoryFixed = plan.place.holder.appendOnly || plan.place.holder.immutable;
  if (!plan.place.present) {
    plan.kind = TargetKind::kNew;
    // DOS makes no file of such a name, and one made here no board under it would see.
    if (std::any_of(plan.place.name.begin(), plan.place.name.end(),
                    [](unsigned char c) { return c < 0x20 || c == '*' || c == '?'; }))
      return Decide(plan, ReplaceWay::kRefused, TargetReason::kNameNotMade);
    if (directoryFixed) return Decide(plan, ReplaceWay::kRefused, TargetReason::kDirectoryAttribute);
    return directoryWritable ? Decide(plan, ReplaceWay::kStandIn, TargetReason::kNone)
                             : Decide(plan, ReplaceWay::kRefused, TargetReason::kDirectoryLocked);
  }
  plan.kind = KindOf(target);
  if (source && SameFile(target, *source)) return Decide(plan, ReplaceWay::kRefused, TargetReason::kSameFile);
  // DOS's read-only attribute binds every user: without any write bit a
  // file is read-only even for root.  Else the host says whether this user
  // may write it.
  if ((target.mode & 0222) == 0) return Decide(plan, ReplaceWay::kRefused, TargetReason::kNoWriteBit);
  // Neither may be emptied, by any user: an append-only file only grows.
  if (!target.directory && (target.immutable || target.appendOnly))
    return Decide(plan, ReplaceWay::kRefused, TargetReason::kFileAttribute);
  if (!files.MayOpen(plan.place, host::Access::kWrite).ok())
    return Decide(plan, ReplaceWay::kRefused, TargetReason::kNotThisUser);
  switch (plan.kind) {
    case TargetKind::kDirectory:
      return Decide(plan, ReplaceWay::kRefused, TargetReason::kDirectory);
    case TargetKind::kPipe:
      return Decide(plan, ReplaceWay::kRefused, TargetReason::kPipe);
    case TargetKind::kDevice:
      // Only a regular file is replaced by renaming; a device is written as it stands.
      return Decide(plan, ReplaceWay::kInPlace, TargetReason::kDevice);
    default:
      break;
  }
  if (directoryFixed) return Decide(plan, ReplaceWay::kInPlace, TargetReason::kDirectoryAttribute);
  if (!directoryWritable) return Decide(plan, ReplaceWay::kInPlace, TargetReason::kDirectoryLocked);
  if (target.mountPoint) return Decide(plan, ReplaceWay::kStandInInPlace, TargetReason::kMountPoint);
  if (InSharedDirectory(plan.place)) return Decide(plan, ReplaceWay::kStandInInPlace, TargetReason::kSharedDirectory);
  Decide(plan, ReplaceWay::kStandIn, TargetReason::kNone);
}

std::string StandInName() {
  std::array<unsigned char, kNameLetters> chance;
  host::FillWithChance(chance.data(), chance.size());
  std::string name(kStandInPrefix);
  for (unsigned char c : chance) name += kNameLetter[c % 36];
  return name;
}

// Creates the stand-in beside the target, under a fresh name while the
// name tried is taken.  The name is ready for an ending signal before the
// file exists.
DosStatus CreateStandIn(host::FileServices& files, Replacement& replacement, uint32_t mode) {
  const host::Place& target = replacement.plan.place;
  DosStatus status;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = StandInName();
    host::Place made = target;
    made.name = name;
    files.RemoveOnEndSignal(&made);
    status = files.Create(target, name, mode, made, replacement.handle);
    if (status.ok()) {
      replacement.standIn = std::move(made);
      return status;
    }
    files.RemoveOnEndSignal(nullptr);
    if (status.extended != kFileExists) return status;
  }
  return status;
}

// The bits to create a stand-in for `target` with: the target's own where
// they hold no special bit and give the group nothing that others lack (so
// that a group other than the target's, until it is given, gains nothing);
// else private ones.
uint32_t StandInMode(const FileIdentity& target) {
  const uint32_t bits = target.mode & kModeBits;
  const uint32_t group = (bits >> 3) & 7, others = bits & 7;
  return (bits & 07000) == 0 && (group & ~others) == 0 ? bits : kPrivateMode;
}

// What the stand-in must be given: the old screen's owner, group and bits
// (never a set-ID bit); for a new screen that a run as root makes in a
// directory of another account's, that account's owner and group, so that
// the screen is the board's as if the board had made it.  Nothing else.
std::optional<FileIdentity> OwnershipFor(const ReplacementPlan& plan, const FileIdentity& made) {
  FileIdentity wanted = plan.place.present ? plan.place.identity : made;
  if (!plan.place.present) {
    if (!host::RunsAsRoot() || plan.place.holder.owner == 0) return std::nullopt;
    wanted.owner = plan.place.holder.owner;
    wanted.group = plan.place.holder.group;
  }
  wanted.mode &= ~kSetIdBits;
  // The umask, a set-group-ID directory or another owner may still differ.
  if (made.owner == wanted.owner && made.group == wanted.group && (made.mode & kModeBits) == (wanted.mode & kModeBits))
    return std::nullopt;
  return wanted;
}

// Written in place, a file is torn until the commit: the ending signals
// wait for it (not for a device), and leave a stand-in that is copied in, the one
// whole copy of the new content, where it is.  Opened as the file planned,
// and given no set-ID bit by the writing.
bool OpenInPlace(host::FileServices& files, Replacement& replacement) {
  replacement.inPlace = true;
  host::HoldEndSignals(kEndSignalWait);
  files.RemoveOnEndSignal(nullptr);
  FileIdentity opened;
  replacement.failed = files.Open(replacement.plan.place, host::Access::kWrite, replacement.handle, opened);
  if (!replacement.failed.ok()) return false;
  replacement.torn = opened.regular;
  if (!opened.regular) host::LetEndSignalsThrough();  // a device is never torn, and its write may wait for ever
  if ((opened.mode & kSetIdBits) == 0) return true;
  opened.mode &= ~kSetIdBits;
  replacement.failed = files.SetOwnership(replacement.handle, opened);
  return replacement.failed.ok();
}

}  // namespace

bool IsStandInName(std::string_view name) {
  return name.size() == kStandInPrefix.size() + kNameLetters && name.starts_with(kStandInPrefix) &&
         name.substr(kStandInPrefix.size()).find_first_not_of(kNameLetter) == std::string_view::npos;
}

std::pair<std::string, std::string> FixingAttributes(const FileIdentity& identity) {
  if (identity.immutable && identity.appendOnly) return {"immutable and append-only (chattr +i +a)", "-i -a"};
  return identity.immutable ? std::pair{std::string("immutable (chattr +i)"), std::string("-i")}
                            : std::pair{std::string("append-only (chattr +a)"), std::string("-a")};
}

bool ReplacementPlan::othersFileAsRoot() const {
  return exists() && place.identity.owner != 0 && host::RunsAsRoot();
}

uint64_t InPlaceNeed(const FreeRoom& room, uint64_t held, uint64_t size) {
  const uint64_t block = std::max<uint64_t>(room.block, 1);
  const uint64_t now = InBlocks(held, block), after = InBlocks(size, block);
  // Copied up, the old screen takes its own room first; emptied, it gives
  // it back, and the new screen takes its own.
  if (room.copiesUp) return std::max(now, after);
  return after > now ? after - now : 0;
}

uint64_t GivenBack(const FreeRoom& room, uint64_t held) {
  return room.copiesUp ? 0 : InBlocks(held, std::max<uint64_t>(room.block, 1));
}

bool RoomInPlace(host::FileServices& files, const ReplacementPlan& plan, uint64_t size) {
  FreeRoom room;
  if (plan.kind != TargetKind::kRegular || !files.FreeSpace(plan.place, room).ok()) return true;
  return InPlaceNeed(room, plan.place.identity.size, size) <= room.bytes;
}

ReplacementPlan PlanReplacement(host::FileServices& files, std::string_view targetName,
                                const FileIdentity* source, const host::Place* resolved) {
  ReplacementPlan plan;
  Plan(files, targetName, source, resolved, plan);
  return plan;
}

ReplacementPlan ForeseeReplacement(host::FileServices& files, std::string_view targetName) {
  ReplacementPlan plan;
  try {
    Plan(files, targetName, nullptr, nullptr, plan);
    if (FreeRoom room; plan.resolved.ok() && files.FreeSpace(plan.place, room).ok()) plan.room = room;
  } catch (const CriticalError& critical) {
    Decide(plan, ReplaceWay::kRefused, TargetReason::kHardwareFailure);
    plan.critical = critical;
  }
  return plan;
}

bool OpenReplacement(host::FileServices& files, Replacement& replacement) {
  const ReplacementPlan& plan = replacement.plan;
  if (plan.way == ReplaceWay::kRefused) return false;
  if (plan.way == ReplaceWay::kInPlace) return OpenInPlace(files, replacement);
  const uint32_t mode = plan.exists() ? StandInMode(plan.place.identity) : kNewFileMode;
  if (!(replacement.failed = CreateStandIn(files, replacement, mode)).ok()) return false;
  if (const auto wanted = OwnershipFor(plan, replacement.standIn->identity))
    if (!(replacement.failed = files.SetOwnership(replacement.handle, *wanted)).ok()) return false;
  if (!plan.exists()) return true;
  // After the bits: an access control list's mask is the group's bits.
  const DosStatus carried = files.CopyAttributes(plan.place, replacement.handle);
  replacement.keepsFile = carried.code == kAccessDenied && carried.extended == kOtherRefusal;
  if (!carried.ok() && !replacement.keepsFile) replacement.failed = carried;
  return carried.ok() || replacement.keepsFile;
}

Commit CommitReplacement(host::FileServices& files, Replacement& replacement, const FileStamp& stamp) {
  // Before closing, so that closing keeps it; its result is not tested.
  if (replacement.plan.kind != TargetKind::kDevice) (void)files.SetStamp(replacement.handle, stamp);
  replacement.failed = files.Close(replacement.handle);
  replacement.handle = host::kNoHandle;
  if (!replacement.failed.ok()) return Commit::kFailed;
  if (replacement.inPlace) {  // the target is whole: nothing left to fail
    replacement.torn = false;
    if (replacement.standIn) RemoveStandIn(files, *replacement.standIn);
    replacement.standIn.reset();
    if (replacement.pair == PairPart::kAlone) host::LetEndSignalsThrough();
    return Commit::kDone;
  }
  if (replacement.keepsFile || replacement.plan.way == ReplaceWay::kStandInInPlace) return Commit::kWriteInPlace;
  // Held before the screen is up, so that no signal finds half a pair.
  if (replacement.pair == PairPart::kFirst) host::HoldEndSignals(kEndSignalWait);
  if (!(replacement.failed = files.Rename(*replacement.standIn, replacement.plan.place)).ok()) return Commit::kFailed;
  replacement.standIn.reset();
  files.RemoveOnEndSignal(nullptr);
  return Commit::kDone;
}

bool ReopenInPlace(host::FileServices& files, Replacement& replacement, host::Handle& standIn) {
  FileIdentity opened;
  replacement.failed = files.Open(*replacement.standIn, host::Access::kRead, standIn, opened);
  return replacement.failed.ok() && OpenInPlace(files, replacement);
}

void AbandonReplacement(host::FileServices& files, Replacement& replacement) {
  if (replacement.handle != host::kNoHandle) Quietly([&] { (void)files.Close(replacement.handle); });
  if (replacement.standIn) RemoveStandIn(files, *replacement.standIn);
  files.RemoveOnEndSignal(nullptr);
  if (replacement.pair != PairPart::kSecond) host::LetEndSignalsThrough();  // the first is up: they wait on
  replacement = {};
}
