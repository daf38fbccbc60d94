// DOS path names on this host.
//
// One resolver maps a full DOS path name (a drive, backslashes or slashes,
// any letter case) onto a host path.  The list opener and the copy routine
// both use it, so a name means the same file to both.
#pragma once

#include <string>
#include <string_view>

#include "dos/dos_error.h"

namespace dos {

/// What the name is for: a file that must exist, or one being created (a
/// new copy target), whose last part is kept as written.
enum class NameUse { kExisting, kCreate };

/// Maps DOS path name `name` onto a host path.  Returns ok() with
/// `hostPath` set, or the refusal DOS would give: kPathNotFound when a
/// directory part does not exist (or the drive is unknown), kFileNotFound
/// when the last part does not exist and `use` is kExisting.
DosStatus ResolveDosName(std::string_view name, NameUse use, std::string& hostPath);

}  // namespace dos
