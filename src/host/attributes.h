// A file's extended attributes and POSIX access control list, on handles:
// what a replaced screen keeps beside its bytes, date, owner and bits (docs/copy.md).
#pragma once

namespace host {

/// Gives open `to` the attributes and ACL of `from` (`held`: O_PATH), no capability, and no others; 0 or errno.
int GiveAttributes(int from, bool held, int to);

}  // namespace host
