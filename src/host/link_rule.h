// Which links a run follows: the rule, judged on what the walk met
// (docs/dos-names.md, "Links").
#pragma once

#include <sys/types.h>

#include "host/file_services.h"

namespace host {

/// A sticky directory that every account may write, such as /tmp.
inline bool SharedDirectory(const FileIdentity& directory) {
  return (directory.mode & 01000) && (directory.mode & 0002);
}

/// True when `follower` may follow a link of `linkOwner`'s in `holder` to a file of `endOwner`'s.
inline bool MayFollowLink(uid_t follower, uid_t linkOwner, const FileIdentity& holder, uid_t endOwner,
                          bool protectedLinks) {
  if (protectedLinks && SharedDirectory(holder) && linkOwner != follower && linkOwner != holder.owner)
    return false;
  if (follower != 0) return true;
  for (const uid_t planter : {linkOwner, static_cast<uid_t>(holder.owner)})
    if (planter != 0 && planter != endOwner) return false;
  return true;
}

}  // namespace host
