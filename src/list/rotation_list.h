// RotationList: the loaded rotation list, and the loader that fills it
// from the list file: the count N, the mode keyword, the target's base name
// and the N entries, field after field; nothing after the last entry is
// read.  The fields and the keywords: docs/list-format.md.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "list/list_file.h"

/// The most entries a list may name, kept in slots 1 to MaxEntries.
constexpr int MaxEntries = 25;

using EntrySlots = std::array<std::string, MaxEntries + 1>;

/// What a count above MaxEntries prints before the run ends.
constexpr std::string_view kLimitLine = "Only 25 files may be swapped by Kestrune";

/// A mode keyword and the extensions it gives the first and the second
/// copy's names.
struct ModeKeyword {
  std::string_view keyword;  ///< upper case
  std::string_view firstExtension;
  std::string_view secondExtension;
};

/// The mode keywords a list may name; any other keyword adds no extension.
constexpr ModeKeyword kModeKeywords[] = {{"BOTH", ".bbs", ".scr"}, {"SCR", ".scr", ".scr"}, {"BBS", ".bbs", ".bbs"}};

/// The entry of kModeKeywords that upper-cased `keyword` equals (same
/// length, same bytes), or null.
const ModeKeyword* KnownModeKeyword(std::string_view keyword);

/// The list's fields by number: 1 the count, 2 the keyword, 3 the target's
/// base name, 3 + i entry i.
constexpr int kCountField = 1;
constexpr int kKeywordField = 2;
constexpr int kTargetField = 3;
constexpr int EntryField(int entry) { return kTargetField + entry; }
using FieldPlaces = std::array<FieldPlace, EntryField(MaxEntries) + 1>;

/// What the loader is doing: opening the list file, reading a field, or
/// closing the file.
enum class LoaderStep { kOpening, kReading, kClosing, kDone };

struct RotationListRecord {
  float EntryCount = 0;      ///< N, as read
  bool CountIsNumber = false;  ///< its text holds a digit (text without one reads as 0)
  std::string CountText;     ///< its field's text as read, NULs dropped
  std::string ModeKeyword;   ///< the keyword, upper-cased
  std::string FirstTarget;   ///< target base name + first extension
  std::string SecondTarget;  ///< target base name + second extension
  EntrySlots FirstSources;   ///< slot i: entry i + first extension; slot 0 empty
  EntrySlots SecondSources;  ///< slot i: entry i + second extension; slot 0 empty
  FieldPlaces Places;        ///< where each field read stands in the file
  LoaderStep Step = LoaderStep::kOpening;  ///< where the loader is, or stopped
  int Reading = 0;           ///< kReading: the number of the field being read
  std::optional<::RefusedLink> RefusedLink;  ///< kOpening: the link (or file) that a
                                                 ///< run will not use that refused the file
};

/// True when the loader read entry `slot`'s name: a count that is no whole
/// number may draw the slot after the last one read, which stays empty.
inline bool EntryRead(const RotationListRecord& list, int slot) {
  return list.Places[static_cast<size_t>(EntryField(slot))].line != 0;
}

/// Written once by LoadRotationList, read by the rotation.
extern RotationListRecord RotationList;

/// Empties RotationList, as at program start.
void ResetRotationList();

/// What reading a list file gave.
enum class ListOutcome {
  kLoaded,     ///< the whole list read and the file closed
  kOverLimit,  ///< the count is above MaxEntries; nothing more read, the file still open
};

/// What a caller of the loader does between its steps, where given.
struct LoaderHooks {
  std::function<void()> afterOpen;     ///< before the first byte is read (whose list it is)
  std::function<void()> afterEntries;  ///< after the last entry, before the close: the
                                       ///< checker reads on from there
};

/// Opens list file `listFileName` through `files` (`asTyped`: the name
/// before it was upper-cased, see OpenListFile), reads it into `list` and
/// closes it, writing nothing.  A failure of the list file raises its
/// numbered error, with the file left open and `list.Step` and
/// `list.Reading` saying where the loader was (and `list.RefusedLink` the
/// link that refused the file).
ListOutcome ReadRotationList(host::FileServices& files, const std::string& listFileName, const std::string& asTyped,
                             RotationListRecord& list, const LoaderHooks& hooks = {});

/// ReadRotationList into RotationList.  A count above MaxEntries prints
/// kLimitLine and ends the program normally.
void LoadRotationList(host::FileServices& files, const std::string& listFileName, const std::string& asTyped = {},
                      const LoaderHooks& hooks = {});
