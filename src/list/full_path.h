// The full path of a list file name: the drive, the current directory and
// the name's own parts, checked character by character.
#pragma once

#include <string>
#include <string_view>

#include "host/file_services.h"

/// The longest full path, not counting the current directory that is put
/// in front of a relative name.
constexpr size_t kMaxFullPath = 129;

/// Builds the full path of `name`: the drive (the host drive is written
/// without a letter), its current directory for a relative name, and the
/// name's own parts upper-cased and checked.  Raises 68 when the drive has
/// no current directory and 64 for a malformed name; the rules:
/// docs/dos-names.md.
std::string MakeFullPath(host::FileServices& files, std::string_view name);
