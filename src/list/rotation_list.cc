#include "list/rotation_list.h"

#include "console/console.h"
#include "failure/call_site.h"
#include "ground/counted_string.h"
#include "ground/letter_case.h"
#include "ground/real_conversion.h"
#include "list/field_reader.h"

RotationListRecord RotationList;

void ResetRotationList() { RotationList = RotationListRecord{}; }

namespace {

constexpr std::string_view kLimitLine = "Only 25 files may be swapped by Kestrune";

struct Extensions {
  std::string FirstExtension;
  std::string SecondExtension;
};

// Three independent tests on the upper-cased keyword; any other keyword
// leaves both extensions empty.
Extensions ExtensionsFor(const std::string& keyword) {
  Extensions extensions;
  if (keyword == "BOTH") extensions = {".bbs", ".scr"};
  if (keyword == "SCR") extensions = {".scr", ".scr"};
  if (keyword == "BBS") extensions = {".bbs", ".bbs"};
  return extensions;
}

void ReadEntries(const Extensions& extensions, RotationListRecord& list) {
  EntrySlots entryNames;
  // The counter is a single-precision real, tested against N before each
  // pass and rounded to an index, which is exact for its whole values.
  for (float i = 1; i <= list.EntryCount; i = i + 1) {
    const auto slot = static_cast<size_t>(AtSite(CallSite::kLoadIndex, [&] { return RoundToInt16(i); }));
    AtSite(CallSite::kLoadEntry, [&] {
      entryNames[slot] = ReadStringField();
      list.Places[static_cast<size_t>(EntryField(static_cast<int>(slot)))] = ListFile->LastField;
      list.FirstSources[slot] = JoinStrings(entryNames[slot], extensions.FirstExtension);
      list.SecondSources[slot] = JoinStrings(entryNames[slot], extensions.SecondExtension);
    });
  }
}

}  // namespace

ListOutcome ReadRotationList(const std::string& listFileName, const std::string& asTyped,
                             RotationListRecord& list, const std::function<void()>& afterEntries) {
  AtSite(CallSite::kLoadOpen, [&] { OpenListFile(listFileName, asTyped); });
  list.EntryCount = AtSite(CallSite::kLoadCount, [] { return ReadNumberField(); });
  list.Places[kCountField] = ListFile->LastField;
  if (list.EntryCount > MaxEntries) return ListOutcome::kOverLimit;
  list.ModeKeyword = UpperCase(AtSite(CallSite::kLoadKeyword, [] { return ReadStringField(); }));
  list.Places[kKeywordField] = ListFile->LastField;
  const Extensions extensions = ExtensionsFor(list.ModeKeyword);
  AtSite(CallSite::kLoadTarget, [&] {
    const std::string TargetBase = ReadStringField();
    list.FirstTarget = JoinStrings(TargetBase, extensions.FirstExtension);
    list.SecondTarget = JoinStrings(TargetBase, extensions.SecondExtension);
  });
  list.Places[kTargetField] = ListFile->LastField;
  ReadEntries(extensions, list);
  if (afterEntries) afterEntries();
  AtSite(CallSite::kLoadClose, [] { CloseListFile(); });
  return ListOutcome::kLoaded;
}

void LoadRotationList(const std::string& listFileName, const std::string& asTyped) {
  if (ReadRotationList(listFileName, asTyped, RotationList) == ListOutcome::kLoaded) return;
  AtSite(CallSite::kLoadLimitLine, [] { PrintLine(kLimitLine); });
  EndProgram();
}
