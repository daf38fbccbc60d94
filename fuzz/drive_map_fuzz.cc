// Fuzz target: the value of KESTRUNE_DRIVES, and names from a list
// resolved under the mapping it gives.
//
// The input up to its first NUL byte is the value (an environment value
// holds none); the byte after it picks the working directory, and the rest
// is a name from a list.  The tree in memory holds two boards side by side,
// one directory inside another, a directory outside them all, and a file.
// Defects besides crashes: a value neither accepted whole (one drive an
// entry, each letter once, each an existing directory as written) nor
// refused whole in one line (no drive mapped; the line names the variable,
// says that the whole mapping is refused, holds no control byte and stays
// short); and, under a mapping, a name that the resolver finds on a drive
// that its own rule says it is not on, or outside every mapped directory
// unless it was taken from a working directory outside them all.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_names.h"
#include "dos/drive_map.h"
#include "ground/host_path.h"
#include "fuzz_outcome.h"
#include "support/memory_file_services.h"

namespace {

const char* const kWorkingDirectories[] = {"/", "/srv/bbs/c/BBS", "/srv/bbs/c/BBS/NODE1", "/srv/bbs/d",
                                           "/srv/other"};

// The longest refusal: the entry is cut to 60 characters of at most four
// bytes each; the rest of the line is the variable's name and a reason.
constexpr size_t kLongestRefusal = 400;
constexpr std::string_view kRefusalStart = "KESTRUNE_DRIVES: ";
constexpr std::string_view kRefusalEnd = "; the whole mapping is refused";

test::MemoryFileServices& Files() {
  static test::MemoryFileServices files;
  return files;
}

void AddTree() {
  for (const char* file : {"/srv/bbs/c/BBS/SCREENS/MENU.BBS", "/srv/bbs/c/BBS/NODE1/menu.bbs",
                           "/srv/bbs/d/LISTS/ROTATE.LST", "/srv/other/menu.bbs", "/etc/passwd"})
    Files().AddFile(file, "x");
  Files().AddDevice("/dev/null", "");
}

std::string HostPath(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& part : parts) path += "/" + part;
  return path.empty() ? "/" : path;
}

bool Below(const std::string& path, const std::string& directory) {
  if (directory == "/") return true;
  return path.compare(0, directory.size(), directory) == 0 &&
         (path.size() == directory.size() || path[directory.size()] == '/');
}

void CheckAccepted(std::string_view value, const std::vector<dos::MappedDrive>& drives) {
  if (value.empty()) return fuzz::Expect(drives.empty(), "an empty value maps nothing");
  size_t entries = 1;
  for (char c : value) entries += c == ':';
  fuzz::Expect(drives.size() == entries, "an accepted value maps every entry");
  for (size_t i = 0, start = 0; i < drives.size(); ++i) {
    const size_t end = std::min(value.find(':', start), value.size());
    // As written, without empty and "." parts.
    const std::string directory = JoinHostPath(HostPathParts(value.substr(start + 2, end - start - 2)));
    fuzz::Expect(drives[i].letter >= 'A' && drives[i].letter <= 'Z', "a mapped letter is upper case");
    host::Place place;
    fuzz::Expect(Files().Resolve(nullptr, directory, place).ok() && place.present && place.identity.directory,
                 "a mapped directory exists");
    fuzz::Expect(HostPath(drives[i].root) == directory, "a drive's root is its directory as written");
    for (size_t j = 0; j < i; ++j) fuzz::Expect(drives[j].letter != drives[i].letter, "a letter is mapped once");
    start = end + 1;
  }
}

void CheckRefused(const std::string& refusal, const std::vector<dos::MappedDrive>& drives) {
  fuzz::Expect(drives.empty(), "a refused value maps nothing");
  fuzz::Expect(refusal.size() <= kLongestRefusal, "a refusal is one short line");
  fuzz::Expect(refusal.compare(0, kRefusalStart.size(), kRefusalStart) == 0, "a refusal names the variable");
  fuzz::Expect(refusal.size() >= kRefusalEnd.size() &&
                   refusal.compare(refusal.size() - kRefusalEnd.size(), kRefusalEnd.size(), kRefusalEnd) == 0,
               "a refusal says the whole mapping is refused");
  for (char c : refusal) {
    const auto byte = static_cast<unsigned char>(c);
    fuzz::Expect(byte >= 0x20 && byte != 0x7F, "a refusal holds no control byte");
  }
}

// Under the mapping in force, `name` from a list is found only where the
// resolver's rule puts it.
void CheckResolved(std::string_view name) {
  host::Place existingPlace, createdPlace;
  DosStatus found, made;
  dos::DriveFault fault = dos::DriveFault::kNone;
  char current = 0;
  const int outcome = fuzz::Outcome([&] {
    found = dos::ResolveDosName(Files(), name, dos::NameUse::kExisting, existingPlace);
    made = dos::ResolveDosName(Files(), name, dos::NameUse::kCreate, createdPlace);
    fault = dos::WhyNotSought(Files(), name).drive;
    current = dos::CurrentDrive(Files());
  });
  fuzz::Expect(outcome == 0, "the resolver raises nothing");
  const bool named = name.size() >= 2 && name[1] == ':';
  if (named && !dos::MappedDriveOf(dos::NamedDrive(name[0])))
    fuzz::Expect(fault == dos::DriveFault::kNoSuchDrive, "a letter the mapping lacks is no drive");
  if (fault != dos::DriveFault::kNone) {
    fuzz::Expect(found.code == kPathNotFound && made.code == kPathNotFound,
                 "a name on no drive is not found");
    return;
  }
  // Taken from a working directory outside every mapped directory, a
  // relative name may climb anywhere, as the working directory's.
  const bool fromOutside = current == dos::kHostDrive && !named && !name.empty() && !dos::IsDosSeparator(name[0]);
  const std::string &existing = existingPlace.path, &created = createdPlace.path;
  for (const std::string* path : {&existing, &created}) {
    if (path == &existing ? !found.ok() : !made.ok()) continue;
    if (fromOutside || path->rfind("/dev/", 0) == 0) continue;
    bool mapped = false;
    for (const dos::MappedDrive& drive : dos::DriveMap.drives) {
      host::Place root;  // where the host finds the directory mapped
      mapped = mapped || (Files().Resolve(nullptr, HostPath(drive.root), root).ok() && Below(*path, root.path));
    }
    fuzz::Expect(mapped, "a name from a list stays inside the mapped directories");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  AddTree();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t end = std::min(input.find('\0'), input.size());
  const std::string_view value = input.substr(0, end);
  const std::string refusal = dos::ParseDriveMap(Files(), value, dos::DriveMap.drives);
  if (refusal.empty())
    CheckAccepted(value, dos::DriveMap.drives);
  else
    CheckRefused(refusal, dos::DriveMap.drives);
  if (end + 1 < input.size() && !dos::DriveMap.drives.empty()) {
    const auto pick = static_cast<uint8_t>(input[end + 1]);
    Files().SetCurrentDirectory(kWorkingDirectories[pick % std::size(kWorkingDirectories)]);
    CheckResolved(input.substr(end + 2));
  }
  dos::ResetDriveMap();
  return 0;
}
