// A file's extended attributes and POSIX access control list, on handles:
// what a replaced screen keeps beside its bytes, date, owner and bits
// (docs/copy.md).
#pragma once

#include <sys/types.h>

namespace host {

/// Gives open file `to` every extended attribute of the file that handle
/// `from` holds (one that only holds its file, O_PATH, is read through the
/// kernel's link to it in /proc), its access control list,
/// system.posix_acl_access, among them, but never a file capability
/// (security.capability), each unless it has that value already, and
/// removes from `to` those that `from` lacks.  Returns 0, or the errno of
/// the first attribute that could not be read, given or removed (ENOTSUP,
/// EPERM, E2BIG, ENOSPC ...).  A file system that keeps no attributes for
/// `from` has none to give.
int GiveAttributes(int from, int to);

}  // namespace host
