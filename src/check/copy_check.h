// The copies a run of a loaded list can make, checked without making them:
// every entry's sources found, regular and readable; each target one that
// may be replaced; no entry naming its target.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/art_check.h"
#include "check/findings.h"
#include "list/rotation_list.h"

/// One copy that a run makes, as the checker sees it.
struct CopyPlan {
  std::string source;      ///< the DOS names a run hands to the copy
  std::string target;
  std::string sourceFile;  ///< the host files, as shown to the sysop
  std::string targetFile;
  bool fails = true;       ///< a finding says the copy fails
  std::optional<uint64_t> sourceSize;  ///< a regular source's size, where the copy can use it
};

/// The most bytes of a screen that are read for its art: more than any
/// screen a board sends; a larger one is not looked at.
constexpr uint64_t kMostArtBytes = uint64_t{4} << 20;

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
/// note naming the working directory when a name is taken from it; and
/// where the free space beside a target is less than a copy needs.  Reads
/// each regular source that a copy can use, up to kMostArtBytes, and sees
/// its art into `screens` (one for each entry read), keeping the bytes of
/// entry `shownEntry`'s alone (0: none); writes nothing.
EntryPlans CheckCopies(host::FileServices& files, const RotationListRecord& list, int entriesRead,
                       const std::string& workingDirectory, Findings& findings, std::vector<EntryScreens>& screens,
                       int shownEntry);
