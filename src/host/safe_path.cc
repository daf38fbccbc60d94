#include "host/safe_path.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <vector>

#include "host/retry.h"

namespace host {

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) (void)close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) (void)close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

int UniqueFd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows
constexpr int kOpenAttempts = 3;

// Where a walk stands: a directory held open and its parts from the root.
struct Cursor {
  UniqueFd directory;
  std::vector<std::string> parts;
};

std::string PathOf(const std::vector<std::string>& parts) {
  if (parts.empty()) return "/";
  std::string path;
  for (const std::string& part : parts) {
    path.push_back('/');
    path.append(part);
  }
  return path;
}

std::vector<std::string> PartsOf(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

UniqueFd OpenHandle(int at, const char* name, int flags) {
  return UniqueFd(RetryInterrupted([&] { return openat(at, name, flags | O_CLOEXEC); }));
}

// A handle on the same directory, for a walk that starts from it.
UniqueFd Again(int directory) { return OpenHandle(directory, ".", O_PATH | O_DIRECTORY); }

// A sticky directory that every account may write, such as /tmp.
bool Shared(const struct stat& directory) {
  return (directory.st_mode & S_ISVTX) && (directory.st_mode & S_IWOTH);
}

// The kernel's fs.protected_symlinks, read where it matters: it refuses the
// links of a shared directory that its walk would meet.
bool KernelProtectsLinks() {
  const UniqueFd setting = OpenHandle(AT_FDCWD, "/proc/sys/fs/protected_symlinks", O_RDONLY);
  char value = '1';
  return !setting.valid() || read(setting.get(), &value, 1) != 1 || value != '0';
}

bool OnProc(int directory) {
  struct statfs fs {};
  return fstatfs(directory, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

class Walk {
 public:
  // Walks `text` from `cursor`; its last part is followed as `last` says.
  int Run(Cursor cursor, const std::string& text, LastPart last, PathPlace& place);

 private:
  int FollowLink(Cursor& cursor, const std::string& name, UniqueFd link, const struct stat& linkStatus,
                 LastPart last, PathPlace& place);

  int links_ = 0;
};

// The place a path ending in a directory of its own stands for.
int PlaceDirectory(Cursor& cursor, PathPlace& place) {
  place.file = Again(cursor.directory.get());
  if (!place.file.valid() || fstat(place.file.get(), &place.status) != 0) return errno;
  place.exists = true;
  place.name.assign(1, '.');
  place.path = PathOf(cursor.parts);
  place.directory = std::move(cursor.directory);
  return 0;
}

int Walk::Run(Cursor cursor, const std::string& text, LastPart last, PathPlace& place) {
  if (text.empty()) return ENOENT;
  if (text[0] == '/') cursor = {OpenHandle(AT_FDCWD, "/", O_PATH | O_DIRECTORY), {}};
  if (!cursor.directory.valid()) return errno;
  std::vector<std::string> parts = PartsOf(text);
  while (!parts.empty() && parts.back() == ".") parts.pop_back();
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const bool lastPart = i + 1 == parts.size();
    if (part == ".") continue;
    if (part == "..") {
      UniqueFd up = OpenHandle(cursor.directory.get(), "..", O_PATH | O_DIRECTORY);
      if (!up.valid()) return errno;
      cursor.directory = std::move(up);
      if (!cursor.parts.empty()) cursor.parts.pop_back();
      if (lastPart) return PlaceDirectory(cursor, place);
      continue;
    }
    if (!lastPart) {
      // A directory on the way, in one call; a link, or no directory, is
      // looked at below.
      UniqueFd directory = OpenHandle(cursor.directory.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY);
      if (directory.valid()) {
        cursor.directory = std::move(directory);
        cursor.parts.push_back(part);
        continue;
      }
      if (errno != ENOTDIR) return errno;
    }
    UniqueFd file = OpenHandle(cursor.directory.get(), part.c_str(), O_PATH | O_NOFOLLOW);
    struct stat status {};
    if (!file.valid()) {
      if (errno != ENOENT || !lastPart) return errno;
    } else if (fstat(file.get(), &status) != 0) {
      return errno;
    }
    if (file.valid() && S_ISLNK(status.st_mode) && !(lastPart && last == LastPart::kKeep)) {
      const LastPart rest = lastPart ? last : LastPart::kFollow;
      const int err = FollowLink(cursor, part, std::move(file), status, rest, place);
      if (err != 0 || lastPart) return err;
      if (!place.exists) return ENOENT;
      if (!S_ISDIR(place.status.st_mode)) return ENOTDIR;
      cursor = {std::move(place.file), PartsOf(place.path)};
      place = {};
      continue;
    }
    if (lastPart) {
      place.exists = file.valid();
      place.file = std::move(file);
      place.status = status;
      place.name = part;
      cursor.parts.push_back(part);
      place.path = PathOf(cursor.parts);
      place.directory = std::move(cursor.directory);
      return 0;
    }
    if (!S_ISDIR(status.st_mode)) return ENOTDIR;
    cursor.directory = std::move(file);
    cursor.parts.push_back(part);
  }
  return PlaceDirectory(cursor, place);
}

// Follows link `name` of `cursor`'s directory, held as `link`, to its end
// and judges it there; the end is left in `place`.
int Walk::FollowLink(Cursor& cursor, const std::string& name, UniqueFd link, const struct stat& linkStatus,
                     LastPart last, PathPlace& place) {
  if (++links_ > kMaxLinks) return ELOOP;
  char buffer[PATH_MAX];
  const ssize_t size = readlinkat(link.get(), "", buffer, sizeof buffer - 1);
  if (size < 0) return errno;
  const std::string text(buffer, static_cast<size_t>(size));
  struct stat holder {};
  if (fstat(cursor.directory.get(), &holder) != 0) return errno;
  if (OnProc(cursor.directory.get())) {
    // The kernel's own links to open files are no names to walk.
    place.file = OpenHandle(cursor.directory.get(), name.c_str(), O_PATH);
    if (!place.file.valid() || fstat(place.file.get(), &place.status) != 0) return errno;
    place.exists = true;
    place.link = true;
    place.directory = Again(cursor.directory.get());
    place.path = text;
    return 0;  // no name: the file is opened through its handle
  }
  Cursor from{Again(cursor.directory.get()), cursor.parts};
  if (const int err = Run(std::move(from), text, last, place); err != 0) return err;
  struct stat made {};
  if (!place.exists && fstat(place.directory.get(), &made) != 0) return errno;
  const uid_t endOwner = place.exists ? place.status.st_uid : made.st_uid;
  if (!MayFollowLink(geteuid(), linkStatus, holder, endOwner, Shared(holder) && KernelProtectsLinks())) {
    std::vector<std::string> at = cursor.parts;
    at.push_back(name);
    place = {};
    place.refused = {PathOf(at), linkStatus.st_uid, holder.st_uid, text};
    return EACCES;
  }
  place.link = true;
  return 0;
}

// Opens the file that O_PATH handle `file` holds, as the kernel's link to
// it leads.
int Reopen(int file, int flags) {
  const std::string path = "/proc/self/fd/" + std::to_string(file);
  return RetryInterrupted([&] { return open(path.c_str(), flags | O_CLOEXEC); });
}

}  // namespace

bool MayFollowLink(uid_t follower, const struct stat& link, const struct stat& holder, uid_t endOwner,
                   bool protectedLinks) {
  if (protectedLinks && Shared(holder) && link.st_uid != follower && link.st_uid != holder.st_uid) return false;
  if (follower != 0) return true;
  for (const uid_t planter : {link.st_uid, holder.st_uid})
    if (planter != 0 && planter != endOwner) return false;
  return true;
}

int PlacePath(const std::string& path, LastPart last, PathPlace& place) {
  place = {};
  Cursor start;
  if (path.empty() || path[0] != '/') {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) return errno;
    start = {OpenHandle(AT_FDCWD, ".", O_PATH | O_DIRECTORY), PartsOf(buffer)};
  }
  PathPlace found;
  const int err = Walk().Run(std::move(start), path, last, found);
  if (err != 0) {
    place.refused = std::move(found.refused);
    return err;
  }
  place = std::move(found);
  return 0;
}

int OpenPath(const std::string& path, LastPart last, int flags, mode_t mode, RefusedLink& refused) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    PathPlace place;
    if (const int err = PlacePath(path, last, place); err != 0) {
      refused = std::move(place.refused);
      errno = err;
      return -1;
    }
    if (!place.exists && !(flags & O_CREAT)) {
      errno = ENOENT;
      return -1;
    }
    UniqueFd fd(place.name.empty() ? Reopen(place.file.get(), flags)
                                   : RetryInterrupted([&] {
                                       return openat(place.directory.get(), place.name.c_str(),
                                                     flags | O_NOFOLLOW | O_CLOEXEC, mode);
                                     }));
    if (!fd.valid()) {
      // A link swapped in for the name placed: place it again.
      if (errno == ELOOP && !(place.exists && S_ISLNK(place.status.st_mode))) continue;
      return -1;
    }
    struct stat opened {};
    if (fstat(fd.get(), &opened) != 0) return -1;
    const bool same = place.exists ? opened.st_dev == place.status.st_dev && opened.st_ino == place.status.st_ino
                                   : true;
    if (same) return fd.Release();
  }
  errno = EACCES;
  return -1;
}

}  // namespace host
