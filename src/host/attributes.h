// A file's extended attributes and POSIX access control list, on handles:
// what a replaced screen keeps beside its bytes, date, owner and bits
// (docs/copy.md).
#pragma once

namespace host {

/// Gives open file `to` the attributes (its ACL among them) of the file `from` holds (open, or `held` only:
/// an O_PATH handle), never a file capability, and takes off the others; 0, or the first errno.
int GiveAttributes(int from, bool held, int to);

}  // namespace host
