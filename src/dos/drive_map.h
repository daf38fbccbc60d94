// Drive letters mapped onto host directories.
//
// A board kept under a DOS emulator has its names written for the
// emulator's drives: `C:\BBS\MENU.BBS` where C: is a host directory, not
// the host's root.  The environment variable KESTRUNE_DRIVES says which
// directory each such letter stands for, as a list in the manner of PATH:
//   KESTRUNE_DRIVES=C=/srv/dosbbs/c:D=/srv/dosbbs/d
// The resolver (dos_names.h) looks every drive letter up here.  The
// mapping fails closed: a value with one bad entry maps nothing and ends
// either program before it starts, and with a mapping in force a name in a
// list reaches only the mapped directories and, without a drive or a
// leading backslash, the working directory.  The rules: docs/dos-names.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_services.h"

namespace dos {

/// The environment variable that holds the mapping.
constexpr const char* kDrivesVariable = "KESTRUNE_DRIVES";

/// One drive letter and the host directory it stands for.
struct MappedDrive {
  char letter = 0;                ///< A to Z
  std::vector<std::string> root;  ///< the directory's parts, root first, as written
  uint64_t device = 0;            ///< the directory's identity, to find it
  uint64_t inode = 0;             ///< again under another spelling of its path
};

/// The mapping in force for the run: empty without one.
struct DriveMapRecord {
  std::vector<MappedDrive> drives;  ///< in the order written
};

extern DriveMapRecord DriveMap;

/// Empties DriveMap, as at program start.
void ResetDriveMap();

/// Parses KESTRUNE_DRIVES value `value` into `drives`: entries separated
/// by colons, each a letter, "=" and an absolute path of an existing
/// directory.  An empty value maps nothing.  Returns an empty text when the
/// value is good; else one line (without line end) that names the variable,
/// the first entry at fault (quoted, cut short, shown as ShownHostText shows it) and
/// why, and says that the whole mapping is refused; `drives` is then empty.
std::string ParseDriveMap(host::FileServices& files, std::string_view value, std::vector<MappedDrive>& drives);

/// Reads KESTRUNE_DRIVES once and puts its mapping in DriveMap.  Returns
/// ParseDriveMap's text: not empty, the program must end before it starts.
std::string LoadDriveMap(host::FileServices& files);

/// The mapping of drive `letter` (upper case), or nullptr when it has none.
const MappedDrive* MappedDriveOf(char letter);

}  // namespace dos
