/*
 * Builds the tree of screens, links and directories that a run works on, and reads such a tree
 * back into a map of states for comparison. BuildKit writes each file and then dates it from a
 * running serial number, so files with similar content still differ by date. Dating has to follow
 * the last change of content, which would move the date again. TakeSnapshot records links as
 * links, and its keys are paths relative to the root.
 */
#include "sweep/sweep_kit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "support/scratch_dir.h"

namespace sweep {

namespace {

// 2001-09-09 01:46:40 UTC: every kit file gets its own second after it.
constexpr time_t kKitTime = 1000000000;

struct KitFile {
  std::string path;
  size_t size = 0;  ///< 0: a one-line screen naming the file
};

struct FixedFile {
  const char* path;
  size_t size = 0;
};

// The sizes 4096, 4097 and 8193 lie on and just past multiples of 4096. The name with \x89 is
// split into two literals because the C after it would be read as another hex digit.
const FixedFile kFiles[] = {
    {"BBS/MENU.BBS"},       {"BBS/MENU.SCR"},       {"BBS/MENUA.BBS"},         {"BBS/MENUA.SCR"},
    {"BBS/menub.bbs"},      {"BBS/menub.scr"},      {"BBS/MenuC.Bbs"},         {"BBS/MenuC.Scr"},
    {"BBS/MENUD.BBS"},      {"BBS/MY MENU.BBS"},    {"BBS/MY MENU.SCR"},       {"BBS/READONLY.BBS"},
    {"BBS/READONLY.SCR"},   {"BBS/A.B.C"},          {"BBS/\xc3\x89" "CRAN.BBS"}, {"BBS/LONGNAME12.BBS"},
    {"BBS/NEWS.TXT"},       {"BBS/ONE.TXT"},        {"BBS/TWO.TXT"},           {"BBS/BIG.BBS", 8193},
    {"BBS/BLOCK.BBS", 4096}, {"BBS/BLOCK.SCR", 4097}, {"BBS/SCREENS/MENU.BBS"}, {"BBS/SCREENS/MENU.SCR"},
    {"BBS/SCREENS/OLD/X.BBS"}, {"OTHER/MENU.BBS"},  {"OTHER/MENU.SCR"},        {"OTHER/X.BBS"},
};

const char* const kExampleEntries[] = {"MENUA", "MENUB", "MENUC", "MENUD"};

// The path is part of the text, so no two files share their content. For BBS/BLOCK.BBS the line
// has 26 bytes; 158 repeats make 4108, which are then cut to 4096.
std::string Screen(const std::string& path, size_t size) {
  std::string text = "\x1b[1;36m" + path + "\x1b[0m\r\n";
  if (size == 0) return text;
  std::string sized;
  while (sized.size() < size) sized += text;
  sized.resize(size);
  return sized;
}

void Stamp(const std::string& path, int serial) {
  // The first time is the access date, the second the modification date. Serial 3 gives second
  // 1000000003 and 3007 nanoseconds, so a copy that keeps only whole seconds does not match.
  const timespec times[2] = {{kKitTime, 0}, {kKitTime + serial, 1000L * serial + 7}};
  // The flag dates a link itself and not the file it points to, which matters for LINK.SCR, whose
  // target BuildKit does not create.
  if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    throw std::runtime_error("cannot date " + path);
}

// The order here fixes the serial numbers, so a file put in the middle shifts the dates of those
// after it.
std::vector<KitFile> AllFiles() {
  std::vector<KitFile> files;
  for (const FixedFile& file : kFiles) files.push_back({file.path, file.size});
  for (const char* extension : {".BBS", ".SCR"}) {
    for (const char* entry : kExampleEntries) files.push_back({std::string("BBS/SCREENS/") + entry + extension});
    for (int n = 1; n <= 25; ++n) files.push_back({"BBS/SCREENS/E" + std::to_string(n) + extension});
  }
  return files;
}

void Write(const std::string& root, const KitFile& file, int serial) {
  const std::string full = root + "/" + file.path;
  std::filesystem::create_directories(std::filesystem::path(full).parent_path());
  const std::string bytes = Screen(file.path, file.size);
  // O_EXCL makes an existing file an error, so the kit needs a fresh root and a path listed twice
  // is noticed.
  const int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || close(fd) != 0)
    throw std::runtime_error("cannot write " + full);
  Stamp(full, serial);
}

}  // namespace

void BuildKit(const std::string& root) {
  int serial = 1;
  for (const KitFile& file : AllFiles()) Write(root, file, serial++);
  Write(root, {"BBS/EMPTY.BBS"}, serial++);
  // Size 0 means a one-line screen to Screen, so a truly empty file has to be cut afterwards. That
  // moves its date, hence the second stamp.
  if (truncate((root + "/BBS/EMPTY.BBS").c_str(), 0) != 0) throw std::runtime_error("cannot empty EMPTY.BBS");
  Stamp(root + "/BBS/EMPTY.BBS", serial++);
  // Changing the mode does not touch the modification date, so these files keep their stamp.
  for (const char* readOnly : {"BBS/READONLY.BBS", "BBS/READONLY.SCR"}) chmod((root + "/" + readOnly).c_str(), 0444);
  for (const char* directory : {"BBS/DIR.BBS", "BBS/DIR.SCR"}) std::filesystem::create_directory(root + "/" + directory);
  if (symlink("SCREENS/MENU.BBS", (root + "/BBS/LINK.BBS").c_str()) != 0 ||
      symlink("MISSING.SCR", (root + "/BBS/LINK.SCR").c_str()) != 0)
    throw std::runtime_error("cannot make the kit's links");
  Stamp(root + "/BBS/LINK.BBS", serial++);
  Stamp(root + "/BBS/LINK.SCR", serial++);
}

// Compares every field strictly; the open dates and modes used by the run checks must be filled in
// before calling it.
bool operator==(const EntryState& a, const EntryState& b) {
  return a.type == b.type && a.content == b.content && a.modified.tv_sec == b.modified.tv_sec &&
         a.modified.tv_nsec == b.modified.tv_nsec && a.mode == b.mode;
}

Snapshot TakeSnapshot(const std::string& root) {
  Snapshot snapshot;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::string path = it->path().string();
    struct stat st {};
    // lstat describes a link and not its target. An entry that vanished since it was listed is
    // left out.
    if (lstat(path.c_str(), &st) != 0) continue;
    EntryState entry;
    entry.modified = st.st_mtim;
    entry.mode = st.st_mode;
    if (S_ISREG(st.st_mode)) {
      entry.content = test::ReadFile(path);
    } else if (S_ISDIR(st.st_mode)) {
      entry.type = 'd';
      entry.modified = {};  // a directory's date moves with every stand-in made in it
    } else if (S_ISLNK(st.st_mode)) {
      entry.type = 'l';
      entry.content = std::filesystem::read_symlink(path, error).string();
    } else {
      entry.type = '?';
    }
    // Cuts the root and one slash, so the root must be given without a slash at its end or the
    // first letter of each key is lost.
    snapshot[path.substr(root.size() + 1)] = entry;
  }
  return snapshot;
}

}  // namespace sweep
