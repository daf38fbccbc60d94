// The screen kit that every run of the list sweep starts from, and
// snapshots of it.
//
// The kit is a small BBS directory tree: the run's working directory BBS
// holds the list file, the target screens MENU.bbs and MENU.scr, the
// alternatives in several letter cases, and the awkward cases (a read-only
// screen, a directory named like a screen, a symbolic link, a dangling
// one, empty and block-sized screens, names with blanks, two points, a
// code page 437 letter); BBS/SCREENS holds the example kit's layout and 25
// numbered entries; OTHER is a sibling reached with "..".  Every file has
// its own content and its own date, so a copy can be told from its
// source's neighbours.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <map>
#include <string>

namespace sweep {

/// The run's working directory, relative to the kit, and the list in it.
inline constexpr const char* kRunDirectory = "BBS";
inline constexpr const char* kListFile = "BBS/ROTATE.LST";
/// The list file name on the command line.
inline constexpr const char* kListArgument = "rotate.lst";

/// Makes the kit under `root` (which must not exist), without a list file.
void BuildKit(const std::string& root);

/// What a snapshot keeps of one entry of the tree.
struct EntryState {
  char type = 'f';      ///< 'f' file, 'd' directory, 'l' symbolic link, '?' other
  std::string content;  ///< a file's bytes or a link's target
  timespec modified{};
  mode_t mode = 0;
};

bool operator==(const EntryState& a, const EntryState& b);

/// Every entry under `root`, by its path relative to `root`; links are not
/// followed.
using Snapshot = std::map<std::string, EntryState>;
Snapshot TakeSnapshot(const std::string& root);

}  // namespace sweep
