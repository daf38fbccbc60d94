// Replacing a copy's target so that it is never lost.
//
// The new content goes into a stand-in: a fresh file, created exclusively
// under an unpredictable name in the target's own directory and given the
// target's permission bits, where the process may its owner and group, and
// its access control list and extended attributes.
// Only once it is complete, stamped and closed is it renamed over the
// target, so at every instant the target holds either all of its old
// content or all of the new.  A signal that ends the run removes the
// stand-in.  A target that is a symbolic link has the file it points to
// replaced; the link stays.  Two targets are written in place instead,
// when the target itself may be written: one in a directory where this
// user may not create the stand-in, and one that the host will not rename
// over (a mount point, another account's file in a shared sticky
// directory) or whose attributes the stand-in cannot carry, which gets the
// complete stand-in's content.  A target written in place is torn until it
// is whole again: the ending signals wait for that, a few seconds at most,
// and then act.
//
// Whether and how a target is replaced is decided first, as a plan that
// the copy carries out (OpenReplacement) and the checker reports
// (ForeseeReplacement).  The rules: docs/copy.md.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/file_services.h"

/// What a target is.
enum class TargetKind {
  kUnresolved,  ///< its name does not resolve
  kNew,         ///< no such file yet: the copy creates it
  kRegular,
  kDirectory,
  kDevice,  ///< anything else that exists but a pipe or a socket: a device
  kPipe,    ///< a named pipe or a socket, never opened (MayWaitForEver)
};

/// How a target is replaced.
enum class ReplaceWay {
  kStandIn,  ///< through a stand-in renamed over it
  kInPlace,  ///< written where it stands
  kRefused,  ///< not at all: the copy fails with the target unchanged
};

/// Why a target is replaced in place or refused.
enum class TargetReason {
  kNone,
  kUnresolved,        ///< its name does not resolve
  kSameFile,          ///< it is the copy's source itself
  kNoWriteBit,        ///< it has no write bit: read-only for every user, root too
  kNotThisUser,       ///< the host does not let this user write it
  kNotLookedAt,       ///< the host refuses to look at it (a link that a run as root
                      ///< will not follow among them): never replaced blind
  kDirectory,         ///< it is a directory
  kPipe,              ///< it is a named pipe or a socket
  kDevice,            ///< a device is written in place
  kDirectoryLocked,   ///< this user may not write its directory: in place, or for a
                      ///< new target refused
  kSharedDirectory,   ///< another account's file in a sticky directory not this user's
                      ///< either, which the host lets it write but not rename over: a
                      ///< complete stand-in is written into it in place
  kHardwareFailure,   ///< a hardware failure ends the run (ForeseeReplacement only)
};

/// The plan of one target's replacement.
struct ReplacementPlan {
  host::DosStatus resolved;     ///< the resolver's answer for the name
  std::string path;             ///< the file replaced, links followed
  TargetKind kind = TargetKind::kUnresolved;
  host::FileIdentity identity;  ///< an existing target's
  ReplaceWay way = ReplaceWay::kRefused;
  TargetReason reason = TargetReason::kUnresolved;
  std::optional<host::CriticalError> critical;  ///< kHardwareFailure: the failure
  std::optional<host::RefusedLink> refusedLink;  ///< refused: the link a run as root
                                                 ///< will not follow that refused it
  bool othersFileAsRoot = false;  ///< a run as root meets a file of another account's
                                  ///< (ForeseeReplacement only)

  /// The name resolves to a file that is there: `identity` holds it.
  bool exists() const { return kind != TargetKind::kUnresolved && kind != TargetKind::kNew; }
};

/// The plan for DOS name `targetName` (without its NUL), for a copy from
/// the open source of identity `source` (none: the checker's, which asks
/// about the target alone): refused when the name does not resolve, when
/// the host refuses to look at the target, when the target is the source
/// itself, may not be written, or is a directory, a named pipe or a
/// socket; a device in place; anything else through a stand-in (for
/// another account's file in a shared sticky directory, one then written
/// into it in place).  Checked in that order, as the copy meets them.  A
/// refusal names the link it met, if a link refused it.  A medium that may
/// not be written throws the critical error write-protected.
ReplacementPlan PlanReplacement(std::string_view targetName, const host::FileIdentity* source);

/// A plan through a stand-in, where this user may not create one in the
/// target's directory: an existing target is written in place, a new one
/// is refused.
void WithoutStandIn(ReplacementPlan& plan);

/// What a copy's replacement of `targetName` would meet, decided without
/// writing: PlanReplacement for the target alone, with the copy's answer
/// to a directory that this user may not write (WithoutStandIn) found
/// beforehand, and a hardware failure caught into the plan.
ReplacementPlan ForeseeReplacement(std::string_view targetName);

/// A target being replaced.
struct Replacement {
  host::Handle handle = host::kNoHandle;  ///< where the new content is written
  std::string targetPath;               ///< the file replaced, links followed
  std::string standInPath;              ///< the stand-in while it exists, or empty
  bool inPlace = false;                 ///< the target itself is written
  bool device = false;                  ///< a device written as it stands: no stamp
  bool keepsFile = false;               ///< the stand-in cannot carry the target's attributes
  bool shared = false;                  ///< TargetReason::kSharedDirectory
};

/// How CommitReplacement ended.
enum class Commit {
  kDone,         ///< the target holds the new content
  kFailed,       ///< the target is as it was; the caller abandons the replacement
  kWriteInPlace  ///< the target must keep its file: see ReopenInPlace
};

/// The file that host path `path` stands for once its links are followed;
/// a name that does not exist yet stands for itself.
std::string LinkTarget(const std::string& path);

/// True when both identities are one file: the same device and inode.
bool SameFile(const host::FileIdentity& a, const host::FileIdentity& b);

/// Opens `replacement` for the DOS name `targetName` (without its NUL) as
/// PlanReplacement plans it for the open source `source`.  False, with
/// nothing created or changed, when the plan refuses the target, no
/// stand-in can be created for any reason but a refusal for permission (a
/// full disk among them), or the target itself cannot be opened where it
/// is to be written in place.  A medium that may not be written throws the
/// critical error write-protected.
bool OpenReplacement(std::string_view targetName, const host::FileIdentity& source,
                     Replacement& replacement);

/// Gives the new content `stamp` (a device keeps its own date), closes it
/// and puts it in the target's place, or, for a target that keeps its
/// file, asks for it to be written in place.  Written in place, a stand-in
/// that served as the source is removed (a refused removal leaves it
/// behind), and then an ending signal that waited acts.
Commit CommitReplacement(Replacement& replacement, const host::FileStamp& stamp);

/// After Commit::kWriteInPlace: opens the complete stand-in for reading as
/// `standIn` and the target, truncated, for writing in its place; a commit
/// then removes the stand-in.  False, with the target as it was, when
/// either cannot be opened.
bool ReopenInPlace(Replacement& replacement, host::Handle& standIn);

/// Closes whatever is still open and removes the stand-in, so that the
/// target stays as it was (written in place: as far as it got, and then an
/// ending signal that waited acts).  Never throws: a hardware failure while
/// cleaning up is ignored.
void AbandonReplacement(Replacement& replacement);
