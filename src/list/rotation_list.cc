#include "list/rotation_list.h"

#include "console/console.h"
#include "failure/call_site.h"
#include "failure/end_run.h"
#include "list/counted_string.h"
#include "list/field_reader.h"
#include "rotate/real_conversion.h"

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

void ReadEntries(const Extensions& extensions) {
  EntrySlots entryNames;
  // The counter is a single-precision real, tested against N before each
  // pass and rounded to an index, which is exact for its whole values.
  for (float i = 1; i <= RotationList.EntryCount; i = i + 1) {
    const auto slot = static_cast<size_t>(AtSite(CallSite::kLoadIndex, [&] { return RoundToInt16(i); }));
    AtSite(CallSite::kLoadEntry, [&] {
      entryNames[slot] = ReadStringField();
      RotationList.FirstSources[slot] = JoinStrings(entryNames[slot], extensions.FirstExtension);
      RotationList.SecondSources[slot] = JoinStrings(entryNames[slot], extensions.SecondExtension);
    });
  }
}

}  // namespace

void LoadRotationList(const std::string& listFileName, const std::string& asTyped) {
  AtSite(CallSite::kLoadOpen, [&] { OpenListFile(listFileName, asTyped); });
  RotationList.EntryCount = AtSite(CallSite::kLoadCount, [] { return ReadNumberField(); });
  if (RotationList.EntryCount > MaxEntries) {
    AtSite(CallSite::kLoadLimitLine, [] { PrintLine(kLimitLine); });
    EndProgram();
  }
  RotationList.ModeKeyword = UpperCase(AtSite(CallSite::kLoadKeyword, [] { return ReadStringField(); }));
  const Extensions extensions = ExtensionsFor(RotationList.ModeKeyword);
  AtSite(CallSite::kLoadTarget, [&] {
    const std::string TargetBase = ReadStringField();
    RotationList.FirstTarget = JoinStrings(TargetBase, extensions.FirstExtension);
    RotationList.SecondTarget = JoinStrings(TargetBase, extensions.SecondExtension);
  });
  ReadEntries(extensions);
  AtSite(CallSite::kLoadClose, [] { CloseListFile(); });
}
