// Fuzz target: the rotation list loader on the bytes of a whole list file,
// and the rotation that follows it.
//
// The input is the content of the list file LIST.TXT, loaded as a run loads
// it, in the screen kit held in memory (screen_kit.h).  A list that loads is
// then rotated: an entry drawn (the seed taken from the input's length) and
// its screens copied.  Defects besides crashes: a load that returns with a
// count above 25 or with the list file still open; an end after the limit
// line with a count of 25 or less; a target or entry that does not carry
// the keyword's extension; a slot filled that the count does not reach; a
// handle left open; a file changed that is not a target, or changed into
// anything but a copy of a listed source (a device: what it held, then the
// copies made to it); a file removed.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <algorithm>
#include <map>
#include <vector>

#include "dos/dos_names.h"
#include "fuzz_outcome.h"
#include "list/field_reader.h"
#include "list/list_file.h"
#include "list/rotation_list.h"
#include "support/memory_file_services.h"
#include "rotate/random_source.h"
#include "rotate/rotate_screens.h"
#include "screen_kit.h"

namespace {

test::MemoryFileServices& Files() {
  static test::MemoryFileServices files;
  return files;
}

std::string Resolved(const std::string& name, dos::NameUse use) {
  host::Place place;
  return dos::ResolveDosName(Files(), name, use, place).ok() ? place.path : std::string();
}

// What target `path` may hold once the copies are made: a copy of a
// listed source; a device (NUL), written where it stands and never
// replaced, what it held and then each copy made to it, one after the
// other.
bool HoldsCopies(const std::string& path, const std::string& was, const std::string& now,
                 const std::vector<std::string>& sources) {
  host::Place place;
  const bool device = Files().Resolve(nullptr, path, place).ok() && place.identity.characterDevice;
  if (!device) return std::find(sources.begin(), sources.end(), now) != sources.end();
  if (!now.starts_with(was)) return false;
  const std::string added = now.substr(was.size());
  for (const std::string& one : sources)
    for (const std::string& other : sources)
      if (added == one || added == one + other) return true;
  return false;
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

// Rotates the loaded list in the kit; every change must be a listed target
// that now holds what a listed source held.
void CheckRotation(size_t seed) {
  const std::string targets[] = {Resolved(RotationList.FirstTarget, dos::NameUse::kCreate),
                                 Resolved(RotationList.SecondTarget, dos::NameUse::kCreate)};
  const std::map<std::string, std::string> before = Files().Contents();
  std::vector<std::string> sources;
  for (const EntrySlots* slots : {&RotationList.FirstSources, &RotationList.SecondSources})
    for (const std::string& name : *slots)
      if (std::string path = Resolved(name, dos::NameUse::kExisting); !path.empty())
        sources.push_back(before.count(path) != 0 ? before.at(path) : std::string());
  ResetRandomState();
  SeedRandom(static_cast<double>(seed % 86400));
  NextRandom(1.0f);
  fuzz::Outcome([] {
    TargetLock lock(Files());
    RotateScreens(Files(), lock);
  });
  fuzz::Expect(Files().OpenHandles() == 0, "the copies close every handle");
  const std::map<std::string, std::string> after = Files().Contents();
  for (const auto& [path, content] : before) fuzz::Expect(after.count(path) != 0, "no file disappears");
  for (const auto& [path, content] : after) {
    auto was = before.find(path);
    if (was != before.end() && was->second == content) continue;
    fuzz::Expect(path == targets[0] || path == targets[1], "only a listed target changes");
    fuzz::Expect(HoldsCopies(path, was != before.end() ? was->second : std::string(), content, sources),
                 "a target changes into a copy of a listed source");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The limit line goes to standard output, which nobody reads here.
  const int quiet = open("/dev/null", O_WRONLY);
  if (quiet >= 0) dup2(quiet, STDOUT_FILENO);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::MakeScreenKit(Files(), std::string_view(reinterpret_cast<const char*>(data), size));
  ResetRotationList();
  const int outcome = fuzz::Outcome([] { LoadRotationList(Files(), "LIST.TXT"); });
  if (outcome == 0) {
    CheckLoaded();
    CheckRotation(size);
  }
  if (outcome == fuzz::kProgramEnded) fuzz::Expect(RotationList.EntryCount > MaxEntries, "only a count above 25 ends the load");
  CloseListFileQuietly();
  fuzz::Expect(Files().OpenHandles() == 0, "the end sequence leaves no handle open");
  return 0;
}
