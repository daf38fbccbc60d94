// The list read as a run reads it, and what that shows: every failure a
// run would report while loading, the count, the mode keyword, and lines
// that end in LF alone.
#pragma once

#include <string>

#include "check/findings.h"
#include "list/rotation_list.h"

/// What reading the list gave.
struct CheckedList {
  RotationListRecord list;
  bool loaded = false;  ///< every field a run reads was read, and the file closed
  int entriesRead = 0;  ///< the entries the loader read
};

/// Reads list file `listFileName` (`asTyped`: the name as typed, see
/// OpenListFile) through `files` with the run's loader, as the account a
/// run as root would read it as, and adds to `findings` what a run would
/// meet while loading, each at the line of the field concerned.
/// `workingDirectory` is named when the list file is not found.
/// `beganAsRoot`: the check began as root, and the account of another
/// list's owner may have been taken on for good since.
CheckedList CheckListFile(host::FileServices& files, const std::string& listFileName, const std::string& asTyped,
                          const std::string& workingDirectory, Findings& findings, bool beganAsRoot = false);
