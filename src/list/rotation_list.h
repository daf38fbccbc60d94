// RotationList: the loaded rotation list, and the loader that fills it
// from the list file.
//
// The list file holds, field after field: N, the number of entries; the
// mode keyword (BOTH, SCR, BBS or any other text); the base name of the
// target screen; and the base names of the N entries.  The keyword decides
// the two extensions that are appended to the target and to every entry.
// Nothing after the last entry is read.
#pragma once

#include <array>
#include <string>

/// The most entries a list may name, kept in slots 1 to MaxEntries.
constexpr int MaxEntries = 25;

using EntrySlots = std::array<std::string, MaxEntries + 1>;

struct RotationListRecord {
  float EntryCount = 0;      ///< N, as read
  std::string ModeKeyword;   ///< the keyword, upper-cased
  std::string FirstTarget;   ///< target base name + first extension
  std::string SecondTarget;  ///< target base name + second extension
  EntrySlots FirstSources;   ///< slot i: entry i + first extension; slot 0 empty
  EntrySlots SecondSources;  ///< slot i: entry i + second extension; slot 0 empty
};

/// Written once by LoadRotationList, read by the rotation.
extern RotationListRecord RotationList;

/// Empties RotationList, as at program start.
void ResetRotationList();

/// Opens list file `listFileName` (`asTyped`: the name before it was
/// upper-cased, see OpenListFile), reads it into RotationList and closes
/// it.  A count above MaxEntries prints "Only 25 files may be swapped by
/// Kestrune" and ends the program normally; a failure of the list file
/// ends the run with its numbered error.
void LoadRotationList(const std::string& listFileName, const std::string& asTyped = {});
