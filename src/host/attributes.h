// A file's extended attributes and POSIX access control list, on handles.
//
// What a replaced screen keeps beside its bytes, date, owner and bits
// (docs/copy.md), and what tells who else may write a file.
#pragma once

#include <sys/types.h>

namespace host {

/// Gives open file `to` every extended attribute of the file that handle
/// `from` holds (read on the handle; one that only names its file, O_PATH,
/// through the kernel's link to it in /proc), its access control list,
/// system.posix_acl_access, among them, each unless it has that value already, and removes from
/// `to` those that `from` lacks.  Returns 0, or the errno of the first
/// attribute that could not be read, given or removed (ENOTSUP, EPERM,
/// E2BIG, ENOSPC ...).  A file system that keeps no attributes for `from`
/// has none to give.
int GiveAttributes(int from, int to);

/// Sets `grants` when open file `fd`, owned by `owner`, has an access
/// control list with an entry that lets another account write it: a named
/// user other than the owner, the owning group or a named group, with write
/// in its bits and in the mask.  Returns 0, or the errno of the read.
int AclGrantsOthersWrite(int fd, uid_t owner, bool& grants);

}  // namespace host
