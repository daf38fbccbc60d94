// The hints that follow a finding where its cause lies elsewhere than its
// words say: a list written for DOS's drives without a drive map, a list
// saved as UTF-8 or with a byte-order mark, a board the systemd unit does
// not let a run write.
#pragma once

#include <string>
#include <string_view>

#include "host/file_services.h"

/// "; ..." for DOS name `name` with a drive letter where no drive map is
/// in force: C: is the host's root and any other letter no drive, and
/// KESTRUNE_DRIVES maps them.  Empty otherwise.
std::string DriveMapHint(std::string_view name);

/// What follows the report of a list file name `name` (`typed` as typed) that
/// cannot be opened, from working directory `workingDirectory`: where a run
/// looked for it, by its drive and whether it starts with a separator; a
/// pattern no shell expanded says so.
std::string ListNameHint(host::FileServices& files, std::string_view name, std::string_view typed,
                         const std::string& workingDirectory);

/// "; ..." for DOS name `name` whose bytes read as UTF-8 beyond ASCII: the
/// list was saved as UTF-8, and a run reads its bytes as code page 437.
/// Empty otherwise.
std::string Utf8NameHint(std::string_view name);

/// "; ..." for count text `text` that a byte-order mark begins, in the list
/// file at host path `shownPath` (shown): how to save the list without it.
/// Empty otherwise.
std::string ByteOrderMarkHint(std::string_view text, std::string_view shownPath);

/// "; ..." for a target on a file system that may not be written: under
/// the systemd unit, what ReadWritePaths= does not name is read-only.
std::string ReadWritePathsHint();
