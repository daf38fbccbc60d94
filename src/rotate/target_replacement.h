// Replacing a copy's target so that it is never lost.
//
// The new content goes into a stand-in: a fresh file, created exclusively
// under an unpredictable name in the target's own directory and given the
// target's permission bits and, where the process may, its owner and group.
// Only once it is complete, stamped and closed is it renamed over the
// target, so at every instant the target holds either all of its old
// content or all of the new.  A target that is a symbolic link has the file
// it points to replaced; the link stays.  Where no stand-in can be made but
// the target itself may be written, the target is written in place.
#pragma once

#include <string>
#include <string_view>

#include "dos/file_services.h"

/// A target being replaced.
struct Replacement {
  dos::Handle handle = dos::kNoHandle;  ///< where the new content is written
  std::string targetPath;               ///< the file replaced, links followed
  std::string standInPath;              ///< empty when writing in place
  bool device = false;                  ///< a device written as it stands: no stamp
};

/// Opens `replacement` for the DOS name `targetName` (without its NUL).
/// False, with nothing created or changed, when the target may not be
/// replaced: the name does not resolve, the target is the same file as the
/// open source `source` (same device and inode), it exists but may not be
/// written, or neither a stand-in nor the target itself can be opened.
bool OpenReplacement(std::string_view targetName, const dos::FileIdentity& source,
                     Replacement& replacement);

/// Gives the new content `stamp` (a device keeps its own date), closes it
/// and puts it in the target's place.  False when a stand-in cannot be closed or renamed; the target is
/// then as it was, and the caller abandons the replacement.
bool CommitReplacement(Replacement& replacement, const dos::FileStamp& stamp);

/// Closes whatever is still open and removes the stand-in, so that the
/// target stays as it was (written in place: as far as it got).  Never
/// throws: a hardware failure while cleaning up is ignored.
void AbandonReplacement(Replacement& replacement);
