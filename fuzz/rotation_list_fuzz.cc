// Fuzz target: the rotation list loader on the bytes of a whole list file.
//
// The input is the content of the list file LIST.TXT, loaded as a run
// loads it.  Defects besides crashes: a load that returns with a count
// above 25 or with the list file still open; an end after the limit line
// with a count of 25 or less; a target or entry that does not carry the
// keyword's extension; a slot filled that the count does not reach; a
// handle left open once the end sequence has closed the list file.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_outcome.h"
#include "list/list_file.h"
#include "list/rotation_list.h"
#include "memory_file_services.h"

namespace {

fuzz::MemoryFileServices& Files() {
  static fuzz::MemoryFileServices files;
  return files;
}

struct Extensions {
  std::string_view first, second;
};

Extensions ExtensionsOf(const std::string& keyword) {
  if (keyword == "BOTH") return {".bbs", ".scr"};
  if (keyword == "SCR") return {".scr", ".scr"};
  if (keyword == "BBS") return {".bbs", ".bbs"};
  return {};
}

bool EndsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void CheckLoaded() {
  const RotationListRecord& list = RotationList;
  fuzz::Expect(list.EntryCount <= MaxEntries, "a loaded count is at most 25");
  fuzz::Expect(!ListFile.has_value(), "the loader closes the list file");
  const Extensions extensions = ExtensionsOf(list.ModeKeyword);
  fuzz::Expect(EndsWith(list.FirstTarget, extensions.first) && EndsWith(list.SecondTarget, extensions.second),
               "the targets carry the keyword's extensions");
  fuzz::Expect(list.FirstSources[0].empty() && list.SecondSources[0].empty(), "slot 0 stays empty");
  for (int slot = 1; slot <= MaxEntries; ++slot) {
    const std::string& first = list.FirstSources[static_cast<size_t>(slot)];
    const std::string& second = list.SecondSources[static_cast<size_t>(slot)];
    if (static_cast<float>(slot) > list.EntryCount) {
      fuzz::Expect(first.empty() && second.empty(), "a slot beyond the count stays empty");
      continue;
    }
    fuzz::Expect(EndsWith(first, extensions.first) && EndsWith(second, extensions.second),
                 "an entry carries the keyword's extensions");
    fuzz::Expect(first.size() - extensions.first.size() == second.size() - extensions.second.size() &&
                     first.compare(0, first.size() - extensions.first.size(), second, 0,
                                   second.size() - extensions.second.size()) == 0,
                 "both names of an entry have the same base");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The limit line goes to standard output, which nobody reads here.
  const int quiet = open("/dev/null", O_WRONLY);
  if (quiet >= 0) dup2(quiet, STDOUT_FILENO);
  Files().AddFile("/fuzz/LIST.TXT", "");
  Files().SetCurrentDirectory("/fuzz");
  static dos::ScopedFileServices scoped(Files());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Files().SetContent("/fuzz/LIST.TXT", std::string_view(reinterpret_cast<const char*>(data), size));
  ResetRotationList();
  const int outcome = fuzz::Outcome([] { LoadRotationList("LIST.TXT"); });
  if (outcome == 0) CheckLoaded();
  if (outcome == fuzz::kProgramEnded) fuzz::Expect(RotationList.EntryCount > MaxEntries, "only a count above 25 ends the load");
  ResetListFile();
  fuzz::Expect(Files().OpenHandles() == 0, "the end sequence leaves no handle open");
  return 0;
}
