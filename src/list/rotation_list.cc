/*
 * Fills a rotation-list record from the list file in one forward pass: open, count, keyword,
 * target, entries, close. The keyword's extensions are looked up before the names are read, so
 * each base name becomes its two full names as it arrives. Step and Reading are set ahead of the
 * operation they describe, so an error raised out of the pass leaves them telling where it
 * stopped.
 */
#include "list/rotation_list.h"

#include "console/console.h"
#include "console/console_state.h"
#include "failure/call_site.h"
#include "ground/counted_string.h"
#include "ground/letter_case.h"
#include "ground/real_conversion.h"
#include "list/field_reader.h"

RotationListRecord RotationList;

void ResetRotationList() { RotationList = RotationListRecord{}; }

const ModeKeyword* KnownModeKeyword(std::string_view keyword) {
  for (const ModeKeyword& known : kModeKeywords)
    if (known.keyword == keyword) return &known;
  return nullptr;
}

namespace {

struct Extensions {
  std::string_view FirstExtension;
  std::string_view SecondExtension;
};

// The known keyword's extensions; any other keyword leaves both empty.
Extensions ExtensionsFor(const std::string& keyword) {
  const ModeKeyword* known = KnownModeKeyword(keyword);
  if (!known) return {};
  return {known->firstExtension, known->secondExtension};
}

// The loader reads field `field` next.
void StartField(RotationListRecord& list, int field) {
  list.Step = LoaderStep::kReading;
  list.Reading = field;
}

void ReadEntries(const Extensions& extensions, RotationListRecord& list) {
  EntrySlots entryNames;
  // The counter is a single-precision real, tested against N before each
  // pass and rounded to an index, which is exact for its whole values.
  for (float i = 1; i <= list.EntryCount; i = i + 1) {
    const auto slot = static_cast<size_t>(AtSite(CallSite::kLoadIndex, [&] { return RoundToInt16(i); }));
    StartField(list, EntryField(static_cast<int>(slot)));
    AtSite(CallSite::kLoadEntry, [&] {
      entryNames[slot] = ReadStringField();
      list.Places[static_cast<size_t>(EntryField(static_cast<int>(slot)))] = ListFile->LastField;
      list.FirstSources[slot] = JoinStrings(entryNames[slot], extensions.FirstExtension);
      list.SecondSources[slot] = JoinStrings(entryNames[slot], extensions.SecondExtension);
    });
  }
}

}  // namespace

// `list` is not emptied first, so a record used before would keep old entries in the slots above a
// smaller new count.
ListOutcome ReadRotationList(host::FileServices& files, const std::string& listFileName, const std::string& asTyped,
                             RotationListRecord& list, const LoaderHooks& hooks) {
  list.Step = LoaderStep::kOpening;
  AtSite(CallSite::kLoadOpen, [&] {
    OpenListFile(files, listFileName, asTyped, &list.RefusedLink);
    // Runs while Step is still kOpening, so a refusal raised by the hook counts as a failure to
    // open.
    if (hooks.afterOpen) hooks.afterOpen();
  });
  StartField(list, kCountField);
  list.EntryCount = AtSite(CallSite::kLoadCount, [&] { return ReadNumberField(&list.CountIsNumber, &list.CountText); });
  // Copied before the next field is scanned, since ScanField starts LastField afresh.
  list.Places[kCountField] = ListFile->LastField;
  // 25.5 is refused here, while 2.5 passes and gives two entries, at 1 and 2; zero or a negative
  // count gives none.
  if (list.EntryCount > MaxEntries) return ListOutcome::kOverLimit;
  StartField(list, kKeywordField);
  list.ModeKeyword = UpperCase(AtSite(CallSite::kLoadKeyword, [] { return ReadStringField(); }));
  list.Places[kKeywordField] = ListFile->LastField;
  const Extensions extensions = ExtensionsFor(list.ModeKeyword);
  StartField(list, kTargetField);
  AtSite(CallSite::kLoadTarget, [&] {
    const std::string TargetBase = ReadStringField();
    list.FirstTarget = JoinStrings(TargetBase, extensions.FirstExtension);
    list.SecondTarget = JoinStrings(TargetBase, extensions.SecondExtension);
  });
  list.Places[kTargetField] = ListFile->LastField;
  ReadEntries(extensions, list);
  if (hooks.afterEntries) hooks.afterEntries();
  list.Step = LoaderStep::kClosing;
  AtSite(CallSite::kLoadClose, [] { CloseListFile(); });
  list.Step = LoaderStep::kDone;
  return ListOutcome::kLoaded;
}

void LoadRotationList(host::FileServices& files, const std::string& listFileName, const std::string& asTyped,
                      const LoaderHooks& hooks) {
  if (ReadRotationList(files, listFileName, asTyped, RotationList, hooks) == ListOutcome::kLoaded) return;
  // An unattended run says it in its own line and record.
  if (!Console.Unattended) AtSite(CallSite::kLoadLimitLine, [] { PrintLine(kLimitLine); });
  // Reached only for a count over the limit; other failures leave as raised errors.
  EndProgram();
}
