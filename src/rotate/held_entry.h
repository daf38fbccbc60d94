// Which entry of a list each target holds now, told by the bytes, and the
// draw that need not repeat: where the clock draws the entry that is up,
// a run that the sysop asks for it (KESTRUNE_NO_REPEAT) takes the next.
//
// A target is compared with the entries' sources of its own size, block by
// block, each file opened through the place its name resolves to, as a
// run's copy opens a source (the same links followed, the same files of
// other accounts refused).  The run and the checker ask the same question
// here.  The rule: docs/decisions.md ("A draw that need not repeat").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/file_services.h"
#include "list/rotation_list.h"
#include "rotate/source_plan.h"

/// The environment variable that makes a run skip the entry that is up.
constexpr std::string_view kNoRepeatVariable = "KESTRUNE_NO_REPEAT";

/// True when the draw need not repeat: kNoRepeatVariable set, and not empty.
bool NoRepeatChosen();

/// Entries as a set: bit i for entry i.
using EntrySet = uint32_t;

/// True when `entries` holds entry `slot`.
constexpr bool Holds(EntrySet entries, int slot) { return (entries >> slot) & 1u; }

/// How a target was looked at.
enum class HeldLook {
  kRead,        ///< a regular file, compared with every entry's source of its size
  kMissing,     ///< its name leads to no file (or does not resolve)
  kNotAFile,    ///< a directory, a device, a pipe: no screen to compare
  kUnreadable,  ///< it, or a source of its size, could not be read: what it holds is not known
};

/// What one target holds now.
struct HeldScreen {
  std::string name;       ///< its DOS name
  SourcePlan plan;        ///< its name resolved as a source's is
  HeldLook look = HeldLook::kMissing;
  EntrySet entries = 0;   ///< the entries whose source holds its bytes
};

/// What the targets of a list hold now.
struct HeldEntries {
  HeldScreen first;
  HeldScreen second;
  bool pair = false;  ///< the second copy is another copy than the first (BOTH): both must hold an entry

  /// The entries that every target holds.
  EntrySet Held() const { return pair ? first.entries & second.entries : first.entries; }
  /// True when the two targets of a pair each hold an entry, but no entry both.
  bool Mixed() const { return pair && first.entries != 0 && second.entries != 0 && Held() == 0; }
};

/// Looks at the targets of `list` through `files` and compares each with
/// the sources of the entries a draw may give, each name resolved once; a
/// hardware failure leaves the target's entries unknown.  Changes nothing.
HeldEntries FindHeldEntries(host::FileServices& files, const RotationListRecord& list);

/// The entry a run takes when the clock draws `drawn` and the targets hold
/// `held`, for count `entryCount`: `drawn` where it is not held, else the
/// next entry that is not, past the last entry a draw may give to 1 again,
/// and `drawn` where every entry is held (one entry, or all with the same
/// screens).
int16_t EntryTaken(int16_t drawn, EntrySet held, float entryCount);

/// "entry 3, MENU3 (line 7)": entry `slot` of `list` by its number, its
/// name as the list writes it (without the mode's extension) and its line;
/// "entry 3, which the list does not have" where its name was never read.
std::string ShownEntry(const RotationListRecord& list, int16_t slot);
