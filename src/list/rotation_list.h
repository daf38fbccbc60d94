// RotationList: the loaded rotation list, and the loader that fills it
// from the list file: the count N, the mode keyword, the target's base name
// and the N entries, field after field; nothing after the last entry is
// read.  The fields and the keywords: docs/list-format.md.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "list/list_file.h"

/// The most entries a list may name, kept in slots 1 to MaxEntries.
constexpr int MaxEntries = 25;

using EntrySlots = std::array<std::string, MaxEntries + 1>;

/// The list's fields by number: 1 the count, 2 the keyword, 3 the target's
/// base name, 3 + i entry i.
constexpr int kCountField = 1;
constexpr int kKeywordField = 2;
constexpr int kTargetField = 3;
constexpr int EntryField(int entry) { return kTargetField + entry; }
using FieldPlaces = std::array<FieldPlace, EntryField(MaxEntries) + 1>;

struct RotationListRecord {
  float EntryCount = 0;      ///< N, as read
  std::string ModeKeyword;   ///< the keyword, upper-cased
  std::string FirstTarget;   ///< target base name + first extension
  std::string SecondTarget;  ///< target base name + second extension
  EntrySlots FirstSources;   ///< slot i: entry i + first extension; slot 0 empty
  EntrySlots SecondSources;  ///< slot i: entry i + second extension; slot 0 empty
  FieldPlaces Places;        ///< where each field read stands in the file
};

/// Written once by LoadRotationList, read by the rotation.
extern RotationListRecord RotationList;

/// Empties RotationList, as at program start.
void ResetRotationList();

/// What reading a list file gave.
enum class ListOutcome {
  kLoaded,     ///< the whole list read and the file closed
  kOverLimit,  ///< the count is above MaxEntries; nothing more read, the file still open
};

/// Opens list file `listFileName` (`asTyped`: the name before it was
/// upper-cased, see OpenListFile), reads it into `list` and closes it,
/// writing nothing.  A failure of the list file raises its numbered error,
/// with the file left open.  `afterEntries`, when given, runs after the
/// last entry is read, before the close: the checker reads on from there.
ListOutcome ReadRotationList(const std::string& listFileName, const std::string& asTyped,
                             RotationListRecord& list, const std::function<void()>& afterEntries = {});

/// ReadRotationList into RotationList.  A count above MaxEntries prints
/// "Only 25 files may be swapped by Kestrune" and ends the program normally.
void LoadRotationList(const std::string& listFileName, const std::string& asTyped = {});
