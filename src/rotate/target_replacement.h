// Replacing a copy's target so that it is never lost.
//
// The new content goes into a stand-in: a fresh file, created exclusively
// under an unpredictable name beside the target, through the handle of the
// target's directory, and given the target's permission bits (never a
// set-ID bit), where the process may its owner and group, and its access
// control list and extended attributes.  Only once it is complete, stamped
// and closed is it renamed over the target through that same handle, so at
// every instant the target holds either all of its old content or all of
// the new, and a directory moved meanwhile never receives it.  A signal
// that ends the run removes the stand-in.  A target that is a symbolic
// link has the file it points to replaced; the link stays.
//
// Some targets are written in place instead, when the target itself may
// be written: one in a directory where this user may not create the
// stand-in, or that is append-only or immutable (where a stand-in could be
// neither renamed nor removed), and a device, as they stand; one that the
// host will not rename over (a mount point, another account's file in a
// shared sticky directory), or whose attributes the stand-in cannot carry,
// from the complete stand-in.  A target written in place is opened only as the file
// planned, and is torn until it is whole again: the ending signals wait for
// that, a few seconds at most, and then act.
//
// Whether and how a target is replaced is decided first, as a plan that
// the copy carries out (OpenReplacement) and the checker reports
// (ForeseeReplacement).  The rules: docs/copy.md.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/file_services.h"

/// How long the ending signals wait for a screen written in place to be whole again, or for the second screen of
/// a pair once the first is up: well below the 90 s that a service manager gives a stopping service before
/// SIGKILL.  A screen that takes longer is ended torn (in place) or left from the entry before (the pair's second).
constexpr std::chrono::seconds kEndSignalWait{5};

/// A copy's part in a pair of screens, for the hold of the ending signals.
enum class PairPart {
  kAlone,   ///< no pair (a mode of one file), or the second of a pair whose first failed
  kFirst,   ///< the first: once its screen is up, the ending signals stay held for the second
  kSecond,  ///< the second, the first up: the signals stay held past it, however it ends (TargetLock::Release)
};

/// What a target is.
enum class TargetKind {
  kUnresolved,  ///< its name does not resolve
  kNew,         ///< no such file yet: the copy creates it
  kRegular,
  kDirectory,
  kDevice,  ///< anything else that exists but a pipe or a socket: a device
  kPipe,    ///< a named pipe or a socket, never opened (WaitsForEver)
};

/// How a target is replaced.
enum class ReplaceWay {
  kStandIn,         ///< through a stand-in renamed over it
  kInPlace,         ///< written where it stands
  kStandInInPlace,  ///< a complete stand-in, then written into it in place
  kRefused,         ///< not at all: the copy fails with the target unchanged
};

/// Why a target is replaced in place or refused.
enum class TargetReason {
  kNone,
  kUnresolved,        ///< its name does not resolve
  kSameFile,          ///< it is the copy's source itself
  kNoWriteBit,        ///< it has no write bit: read-only for every user, root too
  kFileAttribute,     ///< it is immutable or append-only (chattr +i, +a): no user may empty it
  kNotThisUser,       ///< the host does not let this user write it
  kNotLookedAt,       ///< the host refuses to look at it (a link, or a file, that a run
                      ///< will not use among them): never replaced blind
  kDirectory,         ///< it is a directory
  kPipe,              ///< it is a named pipe or a socket
  kDevice,            ///< a device is written in place
  kDirectoryLocked,   ///< this user may not write its directory: in place, or for a
                      ///< new target refused
  kDirectoryAttribute,  ///< its directory is append-only or immutable (chattr +a, +i), where
                        ///< no name is renamed over or removed: in place, or for a new target refused
  kNameNotMade,       ///< a new target's name holds what DOS makes no name of: a control
                      ///< byte, `*` or `?`
  kMountPoint,        ///< a file is mounted on it: renaming over it is refused
  kSharedDirectory,   ///< another account's file in a sticky directory not this user's
                      ///< either, which the host lets it write but not rename over
  kHardwareFailure,   ///< a hardware failure ends the run (ForeseeReplacement only)
};

/// The plan of one target's replacement.
struct ReplacementPlan {
  DosStatus resolved;  ///< the resolver's answer for the name
  host::Place place;         ///< the file replaced, links followed, or where it is made
  TargetKind kind = TargetKind::kUnresolved;
  ReplaceWay way = ReplaceWay::kRefused;
  TargetReason reason = TargetReason::kUnresolved;
  std::optional<CriticalError> critical;  ///< kHardwareFailure: the failure
  std::optional<FreeRoom> room;           ///< the room left beside it (ForeseeReplacement only, where
                                          ///< the host says)

  /// The name resolves to a file that is there: `place.identity` holds it.
  bool exists() const { return kind != TargetKind::kUnresolved && kind != TargetKind::kNew; }
  /// A run as root meets a file of another account's.
  bool othersFileAsRoot() const;
};

/// `bytes` as the file system allocates them, in whole blocks of `block`.
inline uint64_t InBlocks(uint64_t bytes, uint64_t block) { return (bytes + block - 1) / block * block; }

/// The room, in whole blocks, that writing `size` bytes in place over a screen of `held` bytes needs on a file
/// system with `room`: what it grows the old screen by; where the file system copies a file up before it is
/// written, the old screen copied up whole and, once it is emptied, the new one whole.
uint64_t InPlaceNeed(const FreeRoom& room, uint64_t held, uint64_t size);

/// The room, in whole blocks, that a screen of `held` bytes gives back once a new one takes its place: none where
/// the file system copies a file up (the old screen lies below it, taking none of its room).
uint64_t GivenBack(const FreeRoom& room, uint64_t held);

/// The attributes that fix `identity` (chattr +i, +a) as a line names them, and the chattr option that takes them
/// off: {"immutable (chattr +i)", "-i"}, {"append-only (chattr +a)", "-a"}, or both.
std::pair<std::string, std::string> FixingAttributes(const FileIdentity& identity);

/// True for a name that a stand-in is made under (a copy's that never ended, where no run is at work).
bool IsStandInName(std::string_view name);

/// False where target `plan`, written in place, has less room on its file
/// system than a new screen of `size` bytes needs there (InPlaceNeed):
/// written, it would be left holding part of it.  True where the host does
/// not say.
bool RoomInPlace(host::FileServices& files, const ReplacementPlan& plan, uint64_t size);

/// The plan for DOS name `targetName`, for a copy from the open source of
/// identity `source` (none: the checker's, which asks about the target
/// alone): refused when the name does not resolve, when the host refuses to
/// look at the target, when the target is the source itself, has no write
/// bit, is immutable or append-only, may not be written, or is a directory,
/// a named pipe or a socket; a device in place; a regular file or a new one
/// through a stand-in, but in place where the directory is append-only or
/// immutable or may not be written (a new target is then refused), and from
/// a complete stand-in in place where it is a mount point or another
/// account's in a shared sticky directory.  Checked in that order.  A
/// medium that may not be written throws the critical error write-protected.
/// `resolved`, where given, is where the name was resolved already (by the
/// targets' lock, TargetLock::Resolved), and it is not resolved again.
ReplacementPlan PlanReplacement(host::FileServices& files, std::string_view targetName,
                                const FileIdentity* source, const host::Place* resolved = nullptr);

/// PlanReplacement for the target alone, with a hardware failure caught
/// into the plan: what a copy's replacement would meet, decided without
/// writing, and the free space beside the target.
ReplacementPlan ForeseeReplacement(host::FileServices& files, std::string_view targetName);

/// A target being replaced.
struct Replacement {
  ReplacementPlan plan;
  host::Handle handle = host::kNoHandle;  ///< where the new content is written
  std::optional<host::Place> standIn;     ///< the stand-in while it exists
  bool inPlace = false;                   ///< the target itself is written
  bool torn = false;                      ///< the target is emptied and not whole again yet
  bool keepsFile = false;                 ///< the stand-in cannot carry the target's attributes
  PairPart pair = PairPart::kAlone;       ///< its part in a pair of screens
  DosStatus failed;                       ///< the host's refusal that failed it, where one did
};

/// How CommitReplacement ended.
enum class Commit {
  kDone,         ///< the target holds the new content
  kFailed,       ///< the target is as it was; the caller abandons the replacement
  kWriteInPlace  ///< the target must keep its file: see ReopenInPlace
};

/// Opens `replacement` as its plan says (`replacement.plan`, made for the
/// open source).  False, with the target unchanged and no stand-in left,
/// when the plan refuses the target, the stand-in cannot be made or given
/// what it must carry, or the target cannot be opened as the file planned.
bool OpenReplacement(host::FileServices& files, Replacement& replacement);

/// Gives the new content `stamp` (a device keeps its own date), closes it
/// and puts it in the target's place, or, for a target that keeps its
/// file, asks for it to be written in place.  Written in place, a stand-in
/// that served as the source is removed, and then an ending signal that
/// waited acts, but where a pair follows: from before the screen is up, the
/// signals are then held for the pair's second copy, for its caller to let
/// through.
Commit CommitReplacement(host::FileServices& files, Replacement& replacement, const FileStamp& stamp);

/// After Commit::kWriteInPlace: opens the complete stand-in for reading as
/// `standIn` (as the file made) and the target for writing in its place (as
/// the file planned); a commit then removes the stand-in.  False, with the
/// target as it was, when either cannot be opened.
bool ReopenInPlace(host::FileServices& files, Replacement& replacement, host::Handle& standIn);

/// Closes whatever is still open and removes the stand-in, so that the
/// target stays as it was (written in place: as far as it got, and then an
/// ending signal that waited acts).  Never throws: a hardware failure while
/// cleaning up is ignored.
void AbandonReplacement(host::FileServices& files, Replacement& replacement);
