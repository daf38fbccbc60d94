#include "rotate/target_replacement.h"

#include <array>
#include <chrono>
#include <optional>

#include "dos/dos_names.h"
#include "host/account.h"
#include "host/process.h"
#include "rotate/source_opening.h"

namespace {

constexpr uint32_t kNewFileMode = 0666;  // less the umask: what a created file gets
constexpr uint32_t kPrivateMode = 0600;  // until the target's own bits are given
constexpr uint32_t kModeBits = 07777;    // permission bits and the three special ones
constexpr uint32_t kStickyBit = 01000;   // a directory whose files only their owners may rename over
constexpr int kNameAttempts = 8;
constexpr size_t kNameLetters = 12;       // 36^12, about 62 bits of chance
// How long the ending signals wait for a screen written in place to be
// whole again: well below the 90 s that a service manager gives a stopping
// service before SIGKILL.  A screen that takes longer is ended torn.
constexpr std::chrono::seconds kTornScreenWait{5};

template <class Call>
void Quietly(Call call) {
  try {
    call();
  } catch (const host::CriticalError&) {
  }
}

// The file that host path `named` stands for once its links are followed
// (a name that does not exist yet stands for itself), with its identity:
// ok() when it exists, access denied when the host refuses to look (a link
// that a run as root may not follow among them).  What the resolver's
// look-up saw of a name that is no link needs no second look.
host::DosStatus FindTarget(const std::string& named, const std::optional<host::FileIdentity>& seen,
                           std::string& path, host::FileIdentity& identity) {
  if (seen && !seen->link) {
    path = named;
    identity = *seen;
    return {};
  }
  path = LinkTarget(named);
  return host::Files().IdentifyPath(path, identity);
}

TargetKind KindOf(const host::FileIdentity& identity) {
  if (identity.regular) return TargetKind::kRegular;
  if (MayWaitForEver(identity)) return TargetKind::kPipe;
  return identity.directory ? TargetKind::kDirectory : TargetKind::kDevice;
}

// DOS's read-only attribute binds every user: without any write bit a file
// is read-only even for root.  Else the host says whether this user may
// write it.
TargetReason WriteRefusal(const ReplacementPlan& plan) {
  if ((plan.identity.mode & 0222) == 0) return TargetReason::kNoWriteBit;
  return host::Files().MayWrite(plan.path).ok() ? TargetReason::kNone : TargetReason::kNotThisUser;
}

void Decide(ReplacementPlan& plan, ReplaceWay way, TargetReason reason) {
  plan.way = way;
  plan.reason = reason;
}

// The directory part of `path`, with its final slash.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// True when the host will not let this user rename over the target, which
// it may write: the target lies in a sticky directory (mode 1777, a board
// directory shared by several accounts), and neither it nor the directory
// is this user's, who is not root either (EPERM).
bool InSharedDirectory(const ReplacementPlan& plan) {
  if (host::RunsAsRoot() || plan.identity.owner == host::EffectiveUser()) return false;
  const std::string directory = DirectoryOf(plan.path);
  host::FileIdentity holder;
  return host::Files().IdentifyPath(directory.empty() ? "." : directory, holder).ok() &&
         (holder.mode & kStickyBit) != 0 && holder.owner != host::EffectiveUser();
}

// Fills `plan` step by step, so that a hardware failure leaves in it what
// was found before.
void Plan(std::string_view targetName, const host::FileIdentity* source, ReplacementPlan& plan) {
  std::string named;
  std::optional<host::FileIdentity> seen;
  plan.resolved = dos::ResolveDosName(targetName, dos::NameUse::kCreate, named, seen);
  if (!plan.resolved.ok()) return Decide(plan, ReplaceWay::kRefused, TargetReason::kUnresolved);
  const host::DosStatus found = FindTarget(named, seen, plan.path, plan.identity);
  // Never replaced without a look.
  if (found.code == host::kAccessDenied) return Decide(plan, ReplaceWay::kRefused, TargetReason::kNotLookedAt);
  const bool exists = found.ok();
  plan.kind = exists ? KindOf(plan.identity) : TargetKind::kNew;
  if (!exists) return Decide(plan, ReplaceWay::kStandIn, TargetReason::kNone);
  if (source && SameFile(plan.identity, *source)) return Decide(plan, ReplaceWay::kRefused, TargetReason::kSameFile);
  if (const TargetReason refusal = WriteRefusal(plan); refusal != TargetReason::kNone)
    return Decide(plan, ReplaceWay::kRefused, refusal);
  switch (plan.kind) {
    case TargetKind::kDirectory:
      return Decide(plan, ReplaceWay::kRefused, TargetReason::kDirectory);
    case TargetKind::kPipe:
      return Decide(plan, ReplaceWay::kRefused, TargetReason::kPipe);
    case TargetKind::kDevice:
      // Only a regular file is replaced by renaming; a device is written as it stands.
      return Decide(plan, ReplaceWay::kInPlace, TargetReason::kDevice);
    default:
      return Decide(plan, ReplaceWay::kStandIn,
                    InSharedDirectory(plan) ? TargetReason::kSharedDirectory : TargetReason::kNone);
  }
}

// True when this user may create a file in `directory` (empty: the
// working directory), as a stand-in is created.
bool MayCreateIn(const std::string& directory) {
  return host::Files().MayWrite(directory.empty() ? std::string(".") : directory).ok();
}

std::string StandInName(const std::string& directory) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::array<unsigned char, kNameLetters> chance;
  host::FillWithChance(chance.data(), chance.size());
  std::string name = directory + ".kestrune-";
  for (unsigned char c : chance) name += kLetters[c % 36];
  return name;
}

// Names the stand-in (empty: none), for the copy and for a signal that
// ends the run.
void SetStandIn(Replacement& replacement, std::string path) {
  host::RemoveOnEndSignal(path);
  replacement.standInPath = std::move(path);
}

// Creates the stand-in beside the target, under a fresh name while the
// name tried is taken.  The name is ready for an ending signal before the
// file exists.
host::DosStatus CreateStandIn(Replacement& replacement, uint32_t mode) {
  const std::string directory = DirectoryOf(replacement.targetPath);
  host::DosStatus status;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    SetStandIn(replacement, StandInName(directory));
    status = host::Files().CreateNew(replacement.standInPath, mode, replacement.handle);
    if (status.ok()) return status;
    SetStandIn(replacement, {});
    if (status.extended != host::kFileExists) return status;
  }
  return status;
}

// The bits to create a stand-in for `target` with: the target's own where
// they hold no special bit and give the group nothing that others lack (so
// that a group other than the target's, until it is given, gains nothing);
// else private ones.
uint32_t StandInMode(const host::FileIdentity& target) {
  const uint32_t bits = target.mode & kModeBits;
  const uint32_t group = (bits >> 3) & 7, others = bits & 7;
  return (bits & 07000) == 0 && (group & ~others) == 0 ? bits : kPrivateMode;
}

// Gives the stand-in, created with `created`, the target's owner, group and
// bits unless it has them already.  The result is not tested, like the
// stamp's: they follow the target where the host allows.
void FollowOwnership(const Replacement& replacement, const host::FileIdentity& target, uint32_t created) {
  if (created == (target.mode & kModeBits)) {
    // The umask, a set-group-ID directory or another owner may still differ.
    host::FileIdentity made;
    if (host::Files().Identify(replacement.handle, made).ok() && made.owner == target.owner &&
        made.group == target.group && (made.mode & kModeBits) == created)
      return;
  }
  (void)host::Files().SetOwnership(replacement.handle, target);
}

// Written in place, the target is torn until the commit: the ending
// signals wait for it, and leave a stand-in that is copied in, the one
// whole copy of the new content, where it is.
bool OpenInPlace(Replacement& replacement) {
  replacement.inPlace = true;
  host::HoldEndSignals(kTornScreenWait);
  host::RemoveOnEndSignal({});
  if (!host::Files().OpenTruncate(replacement.targetPath, replacement.handle).ok()) return false;
  // Judged again on the handle, in case the name changed since the plan.
  host::FileIdentity opened;
  return host::Files().Identify(replacement.handle, opened).ok() && !MayWaitForEver(opened);
}

}  // namespace

ReplacementPlan PlanReplacement(std::string_view targetName, const host::FileIdentity* source) {
  ReplacementPlan plan;
  (void)host::LinkRefused();  // one met before is no concern of this target
  Plan(targetName, source, plan);
  if (plan.way == ReplaceWay::kRefused) plan.refusedLink = host::LinkRefused();
  return plan;
}

void WithoutStandIn(ReplacementPlan& plan) {
  if (plan.kind == TargetKind::kNew)
    Decide(plan, ReplaceWay::kRefused, TargetReason::kDirectoryLocked);
  else
    Decide(plan, ReplaceWay::kInPlace, TargetReason::kDirectoryLocked);
}

ReplacementPlan ForeseeReplacement(std::string_view targetName) {
  ReplacementPlan plan;
  (void)host::LinkRefused();  // one met before is no concern of this target
  try {
    Plan(targetName, nullptr, plan);
    if (plan.way == ReplaceWay::kStandIn && !MayCreateIn(DirectoryOf(plan.path))) WithoutStandIn(plan);
  } catch (const host::CriticalError& critical) {
    Decide(plan, ReplaceWay::kRefused, TargetReason::kHardwareFailure);
    plan.critical = critical;
  }
  if (plan.way == ReplaceWay::kRefused) plan.refusedLink = host::LinkRefused();
  plan.othersFileAsRoot = plan.exists() && plan.identity.owner != 0 && host::RunsAsRoot();
  return plan;
}

std::string LinkTarget(const std::string& path) {
  std::string resolved;
  return host::Files().FollowLinks(path, resolved).ok() ? resolved : path;
}

bool SameFile(const host::FileIdentity& a, const host::FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode;
}

bool OpenReplacement(std::string_view targetName, const host::FileIdentity& source,
                     Replacement& replacement) {
  ReplacementPlan plan = PlanReplacement(targetName, &source);
  replacement.targetPath = plan.path;
  replacement.device = plan.kind == TargetKind::kDevice;
  replacement.shared = plan.reason == TargetReason::kSharedDirectory;
  if (plan.way == ReplaceWay::kRefused) return false;
  if (plan.way == ReplaceWay::kInPlace) return OpenInPlace(replacement);
  const bool exists = plan.exists();
  const uint32_t mode = exists ? StandInMode(plan.identity) : kNewFileMode;
  const host::DosStatus created = CreateStandIn(replacement, mode);
  if (created.ok()) {
    if (exists) {
      FollowOwnership(replacement, plan.identity, mode);
      // After the bits: an access control list's mask is the group's bits.
      replacement.keepsFile = !host::Files().CopyAttributes(plan.path, replacement.handle).ok();
    }
    return true;
  }
  // Any refusal but for permission (a full disk above all) would cost the
  // old content if the target were truncated.
  if (!created.permission()) return false;
  WithoutStandIn(plan);
  return plan.way == ReplaceWay::kInPlace && OpenInPlace(replacement);
}

Commit CommitReplacement(Replacement& replacement, const host::FileStamp& stamp) {
  // Before closing, so that closing keeps it; its result is not tested.
  if (!replacement.device) (void)host::Files().SetStamp(replacement.handle, stamp);
  const host::DosStatus closed = host::Files().Close(replacement.handle);
  replacement.handle = host::kNoHandle;
  if (replacement.inPlace) {  // the target is written: nothing left to fail
    if (!replacement.standInPath.empty()) {
      Quietly([&] { (void)host::Files().Remove(replacement.standInPath); });
      SetStandIn(replacement, {});
    }
    host::LetEndSignalsThrough();
    return Commit::kDone;
  }
  if (!closed.ok()) return Commit::kFailed;
  if (replacement.keepsFile) return Commit::kWriteInPlace;
  const host::DosStatus renamed = host::Files().Rename(replacement.standInPath, replacement.targetPath);
  // A mount point, and another account's file in a shared sticky
  // directory, keep their file.
  if (renamed.notSameDevice() || (replacement.shared && renamed.permission())) return Commit::kWriteInPlace;
  if (!renamed.ok()) return Commit::kFailed;
  SetStandIn(replacement, {});
  return Commit::kDone;
}

bool ReopenInPlace(Replacement& replacement, host::Handle& standIn) {
  return host::Files().OpenRead(replacement.standInPath, standIn).ok() && OpenInPlace(replacement);
}

void AbandonReplacement(Replacement& replacement) {
  if (replacement.handle != host::kNoHandle)
    Quietly([&] { (void)host::Files().Close(replacement.handle); });
  if (!replacement.standInPath.empty())
    Quietly([&] { (void)host::Files().Remove(replacement.standInPath); });
  SetStandIn(replacement, {});
  host::LetEndSignalsThrough();
  replacement = {};
}
