// Fuzz target: the full path of a list file name, the DOS name resolver,
// and the list opener, on bytes taken as a name.
//
// The first byte picks the working directory (the root, an ordinary one,
// one whose host name holds a backslash, one spelt in UTF-8); the rest is
// the name.  The tree in memory holds names that differ only in case, 8.3
// and longer names, blanks, code page 437 letters and a directory with an
// extension.  Defects besides crashes: a full path that breaks its own
// rules (a lower-case letter, a "." or ".." part, a second point, more
// than eight characters before a point, more than 129 characters), a
// resolved name whose file or directory does not exist, a name resolved
// differently for reading and for creating, or by services that list a
// directory first, a handle left open by a failed open.  COM1 is a terminal of the tree holding a list; COM2 is missing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_names.h"
#include "fuzz_outcome.h"
#include "list/field_reader.h"
#include "list/full_path.h"
#include "list/list_file.h"
#include "support/memory_file_services.h"

namespace {

const char* const kWorkingDirectories[] = {"/", "/fuzz/Work", "/fuzz/a\\b", ("/fuzz/\xc3\x9cn\xc3\xaf c\xc3\xb6" "d\xc3\xa9")};

test::MemoryFileServices& Files() {
  static test::MemoryFileServices files;
  return files;
}

void AddTree() {
  for (const char* directory : kWorkingDirectories) {
    const std::string base = std::string(directory) == "/" ? "" : directory;
    for (const char* file : {"LIST.TXT", "menu.bbs", "MENU.BBS", "Menu.Scr", "MY MENU.BBS", "\xc3\x89" "CRAN.BBS",
                             "ABCDEFGH.IJ", "ABCDEFGHIJ", "a.b.c", "Screens/MenuA.bbs", "Screens/Old/x.scr",
                             "sub dir/List.txt", "dir.bbs/inner"})
      Files().AddFile(base + "/" + file, "1\r\nBOTH\r\nMENU\r\nMENUA\r\n");
  }
  Files().AddDevice("/dev/null", "");
  Files().AddTerminal("/dev/ttyS0", "1\r\nBOTH\r\nMENU\r\nMENUA\r\n");
}

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

std::vector<std::string_view> Parts(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '\\' && path[i] != '/') continue;
    parts.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

// The parts after the drive that come from the name: the working
// directory's host parts come first, and each of them holds a small
// letter, which the name's own parts never do.
void CheckFullPath(std::string_view full) {
  fuzz::Expect(full.size() >= 3 && full[1] == ':' && (full[2] == '\\' || full[2] == '/'),
               "a full path starts with a drive and a separator");
  std::vector<std::string_view> parts = Parts(full.substr(3));
  size_t first = 0;
  while (first < parts.size() && parts[first].find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string_view::npos)
    ++first;
  size_t counted = 2;
  for (size_t i = first; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    counted += 1 + part.size();
    if (part.empty()) continue;
    fuzz::Expect(part != "." && part != "..", "no . or .. part is left");
    const size_t point = part.find('.');
    fuzz::Expect(point == std::string_view::npos || part.find('.', point + 1) == std::string_view::npos,
                 "a part has at most one point");
    fuzz::Expect((point == std::string_view::npos ? part.size() : point) <= 8, "at most eight characters before a point");
    for (char c : part) {
      const auto byte = static_cast<unsigned char>(c);
      fuzz::Expect(!IsLower(c) && byte >= 0x20 && byte < 0x7F, "a name part is upper-case printable ASCII");
    }
  }
  fuzz::Expect(counted <= kMaxFullPath, "a full path holds at most 129 characters");
}

bool IsDevicePath(const std::string& path) { return path.rfind("/dev/", 0) == 0; }

std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

void CheckResolved(std::string_view name) {
  host::Place existingPlace, createdPlace;
  DosStatus found, made;
  const int outcome = fuzz::Outcome([&] {
    found = dos::ResolveDosName(Files(), name, dos::NameUse::kExisting, existingPlace);
    made = dos::ResolveDosName(Files(), name, dos::NameUse::kCreate, createdPlace);
  });
  const std::string& existing = existingPlace.path;
  const std::string& created = createdPlace.path;
  fuzz::Expect(outcome == 0, "the resolver raises nothing");
  if (found.ok()) {
    fuzz::Expect(IsDevicePath(existing) || Files().Exists(existing), "a name found exists");
    fuzz::Expect(made.ok() && created == existing, "a name found is the name to create");
  }
  if (made.ok())
    fuzz::Expect(IsDevicePath(created) || Files().IsDirectory(Parent(created)),
                 "a name to create lies in a directory that exists");
  host::Place listedPlace;
  Files().SetListsFirst(true);
  const DosStatus listed = dos::ResolveDosName(Files(), name, dos::NameUse::kExisting, listedPlace);
  Files().SetListsFirst(false);
  fuzz::Expect(listed.code == found.code && listedPlace.path == existing,
               "a name is found alike whether its directory is listed first or not");
}

void CheckOpen(std::string_view name) {
  fuzz::Outcome([&] { OpenListFile(Files(), name); });
  CloseListFileQuietly();
  fuzz::Expect(Files().OpenHandles() == 0, "an open leaves no handle behind but the list file's");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  AddTree();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Files().SetCurrentDirectory(kWorkingDirectories[data[0] % std::size(kWorkingDirectories)]);
  const std::string_view name(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string full;
  if (fuzz::Outcome([&] { full = MakeFullPath(Files(), name); }) == 0) {
    CheckFullPath(full);
    CheckResolved(full);
  }
  CheckResolved(name);
  CheckOpen(name);
  return 0;
}
