// The copies a run of a loaded list can make, checked without making them:
// every entry's sources found, regular and readable; each target one that
// may be replaced; no entry naming its target.
#pragma once

#include <array>
#include <string>

#include "check/findings.h"
#include "list/rotation_list.h"

/// One copy that a run makes, as the checker sees it.
struct CopyPlan {
  std::string source;      ///< the DOS names a run hands to the copy
  std::string target;
  std::string sourceFile;  ///< the host files, as shown to the sysop
  std::string targetFile;
  bool fails = true;       ///< a finding says the copy fails
};

/// The two copies of one entry.  Where they are the same copy (mode SCR or
/// BBS, or no keyword), a run makes it twice.
struct EntryPlan {
  CopyPlan first;
  CopyPlan second;
  bool sameCopy = false;
};

/// Slot i: entry i; slot 0 and the slots of entries not read stay as
/// copies that fail.
using EntryPlans = std::array<EntryPlan, MaxEntries + 1>;

/// Checks the targets of `list`, and the copies of its first `entriesRead`
/// entries, as a run from working directory `workingDirectory` would make
/// them; adds what it finds, at the lines of the fields concerned, and one
/// note naming the working directory when a name is taken from it.  Asks
/// whether each source may be read; opens nothing and writes nothing.
EntryPlans CheckCopies(host::FileServices& files, const RotationListRecord& list, int entriesRead,
                       const std::string& workingDirectory, Findings& findings);
