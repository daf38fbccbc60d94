// Which links a run follows and, for a run as root, which files it uses:
// the rules, judged on what the walk met (docs/dos-names.md, "Links").
#pragma once

#include <sys/types.h>

#include "host/file_services.h"

namespace host {

/// A sticky directory that every account may write, such as /tmp.
inline bool SharedDirectory(const FileIdentity& directory) {
  return (directory.mode & 01000) && (directory.mode & 0002);
}

/// True when a process of effective user `follower` may follow a link
/// owned by `linkOwner`, held in directory `holder`, to a file owned by
/// `endOwner` (for a file still to be made, or a walk that found no end:
/// the deepest directory it reached).  Where the kernel protects links
/// (`protectedLinks`, fs.protected_symlinks), its own rule for a shared
/// directory, for every user: the link must be the follower's or the
/// directory owner's.  For root, too: each account other than root that
/// owns the link or the directory must own what it leads to.
inline bool MayFollowLink(uid_t follower, uid_t linkOwner, const FileIdentity& holder, uid_t endOwner,
                          bool protectedLinks) {
  if (protectedLinks && SharedDirectory(holder) && linkOwner != follower && linkOwner != holder.owner)
    return false;
  if (follower != 0) return true;
  for (const uid_t planter : {linkOwner, static_cast<uid_t>(holder.owner)})
    if (planter != 0 && planter != endOwner) return false;
  return true;
}

/// True when a process of effective user `user` may use `file`, held in
/// directory `holder`: for root, a file in a directory of another account
/// only where that account owns it, so that a hard link it made to a file
/// of someone else's is refused as a link would be.
inline bool MayUseFile(uid_t user, const FileIdentity& file, const FileIdentity& holder) {
  return user != 0 || file.directory || holder.owner == 0 || file.owner == holder.owner;
}

}  // namespace host
