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
// over (a mount point) or whose attributes the stand-in cannot carry,
// which gets the complete stand-in's content.
#pragma once

#include <string>
#include <string_view>

#include "host/file_services.h"

/// A target being replaced.
struct Replacement {
  host::Handle handle = host::kNoHandle;  ///< where the new content is written
  std::string targetPath;               ///< the file replaced, links followed
  std::string standInPath;              ///< the stand-in while it exists, or empty
  bool inPlace = false;                 ///< the target itself is written
  bool device = false;                  ///< a device written as it stands: no stamp
  bool keepsFile = false;               ///< the stand-in cannot carry the target's attributes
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

/// True when the existing file `path` of `identity` may not be written: it
/// has no write bit (read-only for every user, root too), or the host
/// refuses this user.  A medium that may not be written throws the critical
/// error write-protected.
bool ReadOnly(const std::string& path, const host::FileIdentity& identity);

/// True when both identities are one file: the same device and inode.
bool SameFile(const host::FileIdentity& a, const host::FileIdentity& b);

/// Opens `replacement` for the DOS name `targetName` (without its NUL).
/// False, with nothing created or changed, when the target may not be
/// replaced: the name does not resolve, the target is the same file as the
/// open source `source` (same device and inode), it exists but may not be
/// written, no stand-in can be created for any reason but a refusal for
/// permission (a full disk among them), or the target itself cannot be
/// opened where it is to be written in place.  A medium that may not be
/// written throws the critical error write-protected.
bool OpenReplacement(std::string_view targetName, const host::FileIdentity& source,
                     Replacement& replacement);

/// Gives the new content `stamp` (a device keeps its own date), closes it
/// and puts it in the target's place, or, for a target that keeps its
/// file, asks for it to be written in place.  Written in place, a stand-in that
/// served as the source is removed; a refused removal leaves it behind.
Commit CommitReplacement(Replacement& replacement, const host::FileStamp& stamp);

/// After Commit::kWriteInPlace: opens the complete stand-in for reading as
/// `standIn` and the target, truncated, for writing in its place; a commit
/// then removes the stand-in.  False, with the target as it was, when
/// either cannot be opened.
bool ReopenInPlace(Replacement& replacement, host::Handle& standIn);

/// Closes whatever is still open and removes the stand-in, so that the
/// target stays as it was (written in place: as far as it got).  Never
/// throws: a hardware failure while cleaning up is ignored.
void AbandonReplacement(Replacement& replacement);
