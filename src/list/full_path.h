// The full path of a list file name: the drive, the current directory and
// the name's own parts, checked character by character.
#pragma once

#include <string>
#include <string_view>

/// The longest full path, not counting the current directory that is put
/// in front of a relative name.
constexpr size_t kMaxFullPath = 129;

/// Builds the full path of `name`.  The drive is the one named before a
/// colon in second place, else the current one; the host drive
/// (dos::kHostDrive) is written without a letter.  A name that does not start
/// with a backslash or slash gets the drive's current directory in front,
/// as the host spells it, and a backslash.  The name's own part is
/// upper-cased; "." parts are dropped and ".." removes the part before it;
/// a part that reaches a ninth character without a point gets one before
/// it.  Raises 68 when the drive has no current directory, 64 for a byte
/// below 0x20 or from 0x7F up, for one of " + , : ; < = > [ ] | (but the
/// drive's colon), for a second point in a part, for a third point in a row
/// or a character after "..", for ".." above the root, for * or ? in the
/// last part, and for more than kMaxFullPath characters.
std::string MakeFullPath(std::string_view name);
