// The screen kit that the list fuzz targets read their list in: the list
// file LIST.TXT beside a few screens in /fuzz, the working directory, held
// in memory.  Names in upper, lower and mixed case, a directory where a
// screen could be (DIR.BBS), a name with two points and the null device,
// so that a list's names meet files of each kind.
#pragma once

#include <string>
#include <string_view>

#include "support/memory_file_services.h"

namespace fuzz {

inline const char* const kKitScreens[] = {
    "/fuzz/MENU.BBS",  "/fuzz/MENU.SCR",  "/fuzz/MENUA.BBS",        "/fuzz/MENUA.SCR",
    "/fuzz/menub.bbs", "/fuzz/menub.scr", "/fuzz/SCREENS/MENU.BBS", "/fuzz/SCREENS/E1.SCR",
    "/fuzz/DIR.BBS/X", "/fuzz/A.B.C"};

/// Empties `files` and makes the kit in it, with `list` as LIST.TXT; each
/// screen holds its own name.
inline void MakeScreenKit(test::MemoryFileServices& files, std::string_view list) {
  files.Clear();
  files.SetCurrentDirectory("/fuzz");
  files.AddFile("/fuzz/LIST.TXT", list);
  for (const char* screen : kKitScreens) files.AddFile(screen, std::string("screen ") + screen);
  files.AddDevice("/dev/null", "");
}

}  // namespace fuzz
