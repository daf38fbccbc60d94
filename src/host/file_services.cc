// The host's file services: places held as O_PATH handles, every name
// opened relative to its directory's handle, each error mapped where it
// happens.  A path is resolved in one openat2 call where no link is on it,
// and otherwise part by part, each link read and judged (ground/file_identity.h).
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <map>
#include <set>

#include "ground/host_path.h"
#include "host/account.h"
#include "host/attributes.h"
#include "host/file_services.h"
#include "host/process.h"
#include "host/retry.h"
#include "host/serial_port.h"
#include "host/terminal_modes.h"

namespace host {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows
constexpr DosStatus kNoFile{kFileNotFound, kFileNotFound};
constexpr DosStatus kNoPath{kPathNotFound, kPathNotFound};
constexpr DosStatus kChanged{kAccessDenied, kOtherRefusal};

// The identity of what `fd` holds: 0, or the errno.
int Identify(int fd, FileIdentity& id) {
  struct statx st {};
  if (statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &st) != 0) return errno;
  id = {};
  id.device = makedev(st.stx_dev_major, st.stx_dev_minor);
  id.inode = st.stx_ino;
  id.mode = st.stx_mode;
  id.owner = st.stx_uid;
  id.group = st.stx_gid;
  id.regular = S_ISREG(st.stx_mode);
  id.directory = S_ISDIR(st.stx_mode);
  id.characterDevice = S_ISCHR(st.stx_mode);
  id.fifo = S_ISFIFO(st.stx_mode);
  id.socket = S_ISSOCK(st.stx_mode);
  id.mountPoint = (st.stx_attributes_mask & st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  id.appendOnly = (st.stx_attributes_mask & st.stx_attributes & STATX_ATTR_APPEND) != 0;
  id.immutable = (st.stx_attributes_mask & st.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
  id.deviceNumber = id.characterDevice ? makedev(st.stx_rdev_major, st.stx_rdev_minor) : 0;
  id.size = id.regular ? st.stx_size : 0;
  id.links = st.stx_nlink;
  id.stamp.modified = {static_cast<time_t>(st.stx_mtime.tv_sec), static_cast<long>(st.stx_mtime.tv_nsec)};
  id.changed = {static_cast<time_t>(st.stx_ctime.tv_sec), static_cast<long>(st.stx_ctime.tv_nsec)};
  return 0;
}

int OpenAt(int at, const char* name, int flags, mode_t mode = 0) {
  return RetryInterrupted([&] { return openat(at, name, flags | O_CLOEXEC, mode); });
}

// The kernel's link to what `fd` holds, through which a file reached only
// by a link of /proc's own (/dev/stdin) is opened.
std::string ProcLink(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Directory `fd`, of `identity`, at `path`, as a place of its own, named ".".
Place SelfPlace(int fd, const FileIdentity& identity, std::string path) {
  Place place;
  place.directory = place.file = fd;
  place.name.assign(1, '.');  // not = ".": GCC 12 warns falsely (its bug 105329)
  place.present = true;
  place.identity = place.holder = identity;
  place.path = std::move(path);
  return place;
}

bool OnProc(int directory) {
  struct statfs fs {};
  return fstatfs(directory, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// A refusal of a walk: a part missing on the way is a path not found.
DosStatus WalkRefusal(int err) { return err == ENOENT ? kNoPath : RefusalOrThrow(err, true, false); }

class HostFileServices final : public FileServices {
 public:
  explicit HostFileServices(Lookups lookups) : listsFirst_(lookups == Lookups::kListed) {}
  ~HostFileServices() override { DropPlaces(); }
  bool ListsFirst() const override { return listsFirst_; }

  DosStatus Resolve(const Place* from, std::string_view path, Place& place) override {
    place = {};
    const Place* start = from;
    const int err = path.substr(0, 1) == "/" ? Root(start) : from ? 0 : Working(start);
    if (err != 0) return RefusalOrThrow(err, true, false);
    if (!start->present || !start->identity.directory) return kNoPath;
    auto key = std::make_pair(start->file, std::string(path));
    if (const auto kept = places_.directories.find(key); kept != places_.directories.end())
      return place = kept->second, DosStatus{};
    const std::vector<std::string> parts = HostPathParts(path);
    if (parts.size() == 1 && places_.missing.count({start->file, parts[0]}))
      return place = Nothing(*start, parts[0]), DosStatus{};
    links_ = 0;
    if (const int walked = Walk(*start, parts, place); walked != 0) return WalkRefusal(walked);
    if (place.present && place.identity.directory) places_.directories.emplace(std::move(key), place);
    return {};
  }

  DosStatus List(const Place& directory, const std::vector<std::string>*& names) override {
    names = nullptr;
    auto held = places_.held.find(directory.file);
    if (held == places_.held.end() || !directory.identity.directory) return kNoPath;
    if (!held->second) {
      const int fd = OpenAt(directory.file, ".", O_RDONLY | O_DIRECTORY);
      DIR* listing = fd < 0 ? nullptr : fdopendir(fd);
      if (listing == nullptr) {
        const int err = errno;
        if (fd >= 0) (void)close(fd);  // only read from
        return RefusalOrThrow(err, true, false);
      }
      std::vector<std::string> found;
      errno = 0;
      while (const dirent* entry = readdir(listing))
        if (const std::string_view name = entry->d_name; name != "." && name != "..") found.emplace_back(name);
      const int err = errno;
      (void)closedir(listing);  // only read from
      if (err != 0) return RefusalOrThrow(err, true, false);
      held->second = std::move(found);
    }
    names = &*held->second;
    return {};
  }

  void DropPlaces() override {
    for (const auto& [fd, listing] : places_.held) (void)close(fd);  // O_PATH handles: nothing to lose
    places_ = {};
  }

  DosStatus Open(const Place& place, Access access, Handle& handle, FileIdentity& opened) override {
    handle = kNoHandle;
    if (!place.present) return kNoFile;
    if (WaitsForEver(place.identity)) return kChanged;
    const bool writing = access == Access::kWrite;
    const int flags = (writing ? O_WRONLY : O_RDONLY) | O_NOCTTY | O_NONBLOCK;
    const int fd = place.name.empty()
                       ? RetryInterrupted([&] { return open(ProcLink(place.file).c_str(), flags | O_CLOEXEC); })
                       : OpenAt(place.directory, place.name.c_str(), flags | O_NOFOLLOW);
    if (fd < 0 && errno == ENXIO && (place.identity.regular || place.identity.directory)) return kChanged;
    if (fd < 0) return RefusalOrThrow(errno, true, writing);
    int err = Identify(fd, opened);
    if (err == 0 && !SameFile(opened, place.identity)) err = -1;
    // Emptied only once it is known to be the file placed; reads and
    // writes then wait as on any file.
    if (err == 0 && writing && opened.regular && ftruncate(fd, 0) != 0) err = errno;
    if (err == 0 && !opened.regular && fcntl(fd, F_SETFL, 0) != 0) err = errno;
    // Nothing was written through a handle that fails here.
    if (err != 0) return (void)close(fd), err < 0 ? kChanged : RefusalOrThrow(err, true, writing);
    if (opened.characterDevice) devices_.insert(fd);
    handle = fd;
    return {};
  }

  DosStatus Create(const Place& place, std::string_view name, uint32_t mode, Place& made,
                   Handle& handle) override {
    handle = kNoHandle;
    const std::string text(name);
    const int fd = OpenAt(place.directory, text.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (fd < 0) return errno == EEXIST ? DosStatus{kAccessDenied, kFileExists} : RefusalOrThrow(errno, true, true);
    made = Nothing(host::DirectoryPlace(place), text);
    if (const int err = Identify(fd, made.identity); err != 0) {
      (void)close(fd);
      (void)unlinkat(place.directory, text.c_str(), 0);  // empty, and never named anywhere else
      return RefusalOrThrow(err, true, true);
    }
    places_.missing.erase({place.directory, text});
    made.present = true;
    handle = fd;
    return {};
  }

  DosStatus Rename(const Place& from, const Place& to) override {
    if (renameat(from.directory, from.name.c_str(), to.directory, to.name.c_str()) != 0)
      return RefusalOrThrow(errno, true, true);
    places_.missing.erase({to.directory, to.name});
    // The file put out of its name is let go, its space free; its handles' numbers stay held, never another's.
    const auto [first, last] = places_.files.equal_range({to.identity.device, to.identity.inode});
    for (auto held = first; to.present && held != last; ++held) (void)dup3(to.directory, held->second, O_CLOEXEC);
    if (to.present) places_.files.erase(first, last);
    return {};
  }

  DosStatus Remove(const Place& place) override {
    return unlinkat(place.directory, place.name.c_str(), 0) != 0 ? RefusalOrThrow(errno, true, true) : DosStatus{};
  }

  DosStatus MayOpen(const Place& place, Access access) override {
    const int mode = access == Access::kWrite ? W_OK : R_OK;
    const int allowed = place.name.empty()
                            ? faccessat(AT_FDCWD, ProcLink(place.file).c_str(), mode, AT_EACCESS)
                            : faccessat(place.directory, place.name.c_str(), mode, AT_EACCESS | AT_SYMLINK_NOFOLLOW);
    return allowed != 0 ? RefusalOrThrow(errno, true, mode == W_OK) : DosStatus{};
  }

  DosStatus FreeSpace(const Place& place, FreeRoom& room) override {
    struct statfs fs {};
    if (fstatfs(place.directory, &fs) != 0) return RefusalOrThrow(errno, true, false);
    room.block = static_cast<uint64_t>(fs.f_bsize);  // the unit of the counts
    room.bytes = room.block * (RunsAsRoot() ? fs.f_bfree : fs.f_bavail);  // root may use the reserved blocks
    // Linux keeps no entries for root (statvfs's f_favail is f_ffree); btrfs counts none: no limit.
    room.entries = fs.f_files == 0 ? std::nullopt : std::optional<uint64_t>(fs.f_ffree);
    room.copiesUp = fs.f_type == OVERLAYFS_SUPER_MAGIC;  // a lower layer's file is copied up at its first write
    return {};
  }

  DosStatus CopyAttributes(const Place& from, Handle to) override {
    // Read on the file opened where it may be (and is still the place's), else through the handle held.
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    const int open = from.name.empty() ? -1 : OpenAt(from.directory, from.name.c_str(), flags);
    FileIdentity opened;
    const bool same = open >= 0 && Identify(open, opened) == 0 && SameFile(opened, from.identity);
    const int err = GiveAttributes(same ? open : from.file, !same, to);
    if (open >= 0) (void)close(open);  // only read from
    if (err == 0) return {};
    if (NotCarried(err)) return {kAccessDenied, kOtherRefusal, err};
    return RefusalOrThrow(err, true, true);
  }

  DosStatus Lock(const Place& directory, Handle& lock) override {
    lock = kNoHandle;
    int err = TryLock(OpenAt(directory.file, ".", O_RDONLY | O_DIRECTORY), lock);
    // A directory that cannot be locked itself (NFS locks only a file open for writing; one that may not be read) is
    // locked through a file in it, opened to be read only where it is another account's, not to be written.
    if (err != 0 && err != EWOULDBLOCK)
      err = TryLock(OpenAt(directory.file, ".kestrune.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0666), lock);
    if (err == EACCES && (err = TryLock(OpenAt(directory.file, ".kestrune.lock", O_RDONLY | O_NOFOLLOW), lock)) == ENOENT)
      err = EACCES;  // none there, and none to be made
    if (err == 0 || err == EWOULDBLOCK) return err == 0 ? DosStatus{} : DosStatus{kAccessDenied, kLockViolation, err};
    return RefusalOrThrow(err, true, false);
  }

  void Forget(const Place& directory) override {
    places_.held[directory.file].reset();
    std::erase_if(places_.missing, [&](const auto& name) { return name.first == directory.file; });
  }

  void RemoveOnEndSignal(const Place* place) override {
    place ? RemoveOnEndSignalAt(place->directory, place->name) : RemoveOnEndSignalAt(kNoHandle, {});
  }

  DosStatus Read(Handle handle, void* buffer, size_t size, size_t& got) override {
    got = 0;
    const ssize_t n = RetryInterrupted([&] { return read(handle, buffer, size); });
    if (n < 0) return RefusalOrThrow(errno, !devices_.count(handle), false);
    got = static_cast<size_t>(n);
    return {};
  }

  DosStatus Write(Handle handle, const void* buffer, size_t size, size_t& put) override {
    put = 0;
    const char* bytes = static_cast<const char*>(buffer);
    const bool disk = devices_.count(handle) == 0;
    while (put < size) {
      const ssize_t n = RetryInterrupted([&] { return write(handle, bytes + put, size - put); });
      if (n == 0) return {};
      // A full disk takes what it took: a short transfer; a printer out of paper is a hardware failure.
      if (n < 0) return DiskFull(errno) && disk ? DosStatus{} : RefusalOrThrow(errno, disk, true);
      put += static_cast<size_t>(n);
    }
    return {};
  }

  DosStatus Close(Handle handle) override {
    if (auto found = saved_.find(handle); found != saved_.end()) {
      (void)tcsetattr(handle, TCSANOW, &found->second);  // a terminal that went away needs nothing back
      ForgetTerminalModes(handle);
      saved_.erase(found);
    }
    const bool disk = devices_.erase(handle) == 0;
    if (close(handle) == 0 || errno == EINTR) return {};
    return RefusalOrThrow(errno, disk, false);
  }

  DosStatus SetStamp(Handle handle, const FileStamp& stamp) override {
    const timespec times[2] = {{0, UTIME_NOW}, stamp.modified};  // both: bindfs drops an mtime set alone
    return futimens(handle, times) != 0 ? RefusalOrThrow(errno, true, true) : DosStatus{};
  }

  DosStatus SetOwnership(Handle handle, const FileIdentity& identity) override {
    // Owner and group where the process may give them: root must, another account keeps what it may not give.
    if (fchown(handle, identity.owner, identity.group) != 0) {
      if (errno != EPERM || RunsAsRoot()) return RefusalOrThrow(errno, true, true);
      if (fchown(handle, static_cast<uid_t>(-1), identity.group) != 0 && errno != EPERM)
        return RefusalOrThrow(errno, true, true);
    }
    return fchmod(handle, identity.mode & 01777) != 0 ? RefusalOrThrow(errno, true, true) : DosStatus{};
  }

  DosStatus SetTerminal(Handle handle, const SerialSettings* settings) override {
    if (!isatty(handle)) {
      if (errno == EBADF) return RefusalOrThrow(errno, false, false);
      if (settings) throw CriticalError{kGeneralFailure, false};
      return {};
    }
    if (!InForeground(handle)) return RefusalOrThrow(EIO, false, false);
    termios mode {};
    if (tcgetattr(handle, &mode) != 0) return RefusalOrThrow(errno, false, false);
    saved_.emplace(handle, mode);
    KeepTerminalModes(handle, mode);
    if (settings) ApplySerialSettings(*settings, mode);  // a serial port as its options say, the keyboard raw
    else cfmakeraw(&mode);
    if (tcsetattr(handle, TCSANOW, &mode) != 0) {
      if (settings) throw CriticalError{kGeneralFailure, false};
      return RefusalOrThrow(errno, false, false);
    }
    return {};
  }

 private:
  // The refusals of an attribute the file cannot carry or this user may not give; /proc missing, none is read.
  static bool NotCarried(int err) {
    for (const int refusal : {ENOTSUP, EPERM, E2BIG, ENOSPC, ERANGE, EACCES, ENOENT}) if (err == refusal) return true;
    return false;
  }

  // An exclusive lock on `fd`, taken without waiting, kept in `lock`: 0, or the errno (and `fd` is closed).
  static int TryLock(int fd, Handle& lock) {
    if (fd < 0) return errno;
    if (RetryInterrupted([&] { return flock(fd, LOCK_EX | LOCK_NB); }) == 0) return lock = fd, 0;
    const int err = errno;
    (void)close(fd);  // nothing was written through it
    return err;
  }

  // Keeps `fd` for the places' lifetime, looked at: 0, or the errno (and `fd` is closed).
  int Hold(int fd, FileIdentity& identity) {
    if (fd < 0) return errno;
    if (const int err = Identify(fd, identity); err != 0) return (void)close(fd), err;
    places_.held[fd];
    if (!identity.directory) places_.files.emplace(std::pair{identity.device, identity.inode}, fd);
    return 0;
  }

  // The place of `name` in directory place `at`, where nothing is.
  static Place Nothing(const Place& at, const std::string& name) {
    Place place;
    place.directory = at.file;
    place.name = name;
    place.holder = at.identity;
    place.path = ChildPath(at.path, name);
    return place;
  }

  // A directory of its own as a place: `fd` held, named ".".
  int DirectoryPlace(int fd, std::string path, Place& place) {
    FileIdentity identity;
    if (const int err = Hold(fd, identity); err != 0) return err;
    place = SelfPlace(fd, identity, std::move(path));
    return 0;
  }

  // The root and the working directory, each held from its first use
  // until the places go.
  int Root(const Place*& place) { return Kept(places_.root, "/", "/", place); }
  int Working(const Place*& place) {
    char path[PATH_MAX];
    if (!places_.working && getcwd(path, sizeof path) == nullptr) return errno;
    return Kept(places_.working, ".", path, place);
  }
  int Kept(std::optional<Place>& kept, const char* name, const char* path, const Place*& place) {
    if (!kept) {
      Place made;
      if (const int err = DirectoryPlace(OpenAt(AT_FDCWD, name, O_PATH | O_DIRECTORY), path, made)) return err;
      kept = std::move(made);
    }
    place = &*kept;
    return 0;
  }

  bool ProtectedLinks() {
    if (!protectedLinks_) {
      const int fd = OpenAt(AT_FDCWD, "/proc/sys/fs/protected_symlinks", O_RDONLY);
      char value = '1';
      protectedLinks_ = fd < 0 || read(fd, &value, 1) != 1 || value != '0';
      if (fd >= 0) (void)close(fd);  // only read from
    }
    return *protectedLinks_;
  }

  // Walks `parts` from directory place `start` into `place`; 0, or the
  // errno of the refusal (EACCES with `place.refused` for a link or file
  // the rules refuse).  `deepest_` is the last directory it stood in.
  int Walk(const Place& start, const std::vector<std::string>& parts, Place& place) {
    Place at = start;
    // Where no link lies on the way, one call finds the last part's directory; else the walk part by part does.
    if (parts.size() > 1) {
      std::string way;
      for (size_t i = 0; i + 1 < parts.size(); ++i) way.append(i ? "/" : "").append(parts[i]);
      open_how how{};
      how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
      how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
      const int fd = static_cast<int>(syscall(SYS_openat2, start.file, way.c_str(), &how, sizeof how));
      if (fd >= 0) {
        std::string path = start.path;
        for (size_t i = 0; i + 1 < parts.size(); ++i)
          path = parts[i] == ".." ? ParentPath(path) : ChildPath(path, parts[i]);
        Place directory;
        if (const int err = DirectoryPlace(fd, path, directory); err != 0) return err;
        return Walk(directory, {parts.back()}, place);
      }
    }
    for (size_t i = 0; i < parts.size(); ++i) {
      deepest_ = at.identity;
      const bool last = i + 1 == parts.size();
      if (parts[i] == "..") {
        Place up;
        if (const int err = DirectoryPlace(OpenAt(at.file, "..", O_PATH | O_DIRECTORY), ParentPath(at.path), up);
            err != 0)
          return err;
        at = std::move(up);
        continue;
      }
      Place next = Nothing(at, parts[i]);
      const int fd = OpenAt(at.file, parts[i].c_str(), O_PATH | O_NOFOLLOW);
      if (fd < 0) {
        if (errno != ENOENT || !last) return errno;
        places_.missing.insert({at.file, parts[i]});
        place = std::move(next);  // nothing there yet
        return 0;
      }
      if (const int err = Hold(fd, next.identity); err != 0) return err;
      next.file = fd;
      next.present = true;
      if (S_ISLNK(next.identity.mode)) {
        const int err = FollowLink(at, next, place);
        if (last && !place.refused && (err == ENOENT || err == ENOTDIR || (err == 0 && !place.present))) {
          // A link that leads nowhere stands for itself: a file made in its
          // name replaces it.
          place = std::move(next);
          place.present = false;
          place.identity = {};
          return 0;
        }
        if (err != 0 || last) return err;
        if (!place.present) return ENOENT;
        if (!place.identity.directory) return ENOTDIR;
        at = std::move(place);
        continue;
      }
      if (last) return place = std::move(next), 0;
      if (!next.identity.directory) return ENOTDIR;
      at = std::move(next);
    }
    place = std::move(at);
    return 0;
  }

  // Follows link `link`, held in directory place `at`, to its end in
  // `place`, judged there: where it refuses, whatever lies beyond.
  int FollowLink(const Place& at, const Place& link, Place& place) {
    if (++links_ > kMaxLinks) return ELOOP;
    char buffer[PATH_MAX];
    const ssize_t size = readlinkat(link.file, "", buffer, sizeof buffer - 1);
    if (size < 0) return errno;
    const std::string text(buffer, static_cast<size_t>(size));
    if (OnProc(at.file)) {
      // The kernel's own links to open files are no names to walk.
      place = link;
      place.name.clear();
      place.path = text;
      const int fd = OpenAt(at.file, link.name.c_str(), O_PATH);
      if (const int err = Hold(fd, place.identity); err != 0) return err;
      place.file = fd;
      return 0;
    }
    const Place* start = &at;
    if (!text.empty() && text[0] == '/' && Root(start) != 0) return errno;
    const int err = Walk(*start, HostPathParts(text), place);
    const uid_t end = err == 0 ? (place.present ? place.identity.owner : place.holder.owner) : deepest_.owner;
    if (!MayFollowLink(EffectiveUser(), link.identity, at.identity, end,
                       SharedDirectory(at.identity) && ProtectedLinks())) {
      place = {};
      place.refused = Refused(link.path, link.identity, at.identity, text);
      return EACCES;
    }
    return err;
  }

  // What the places hold, for their lifetime.
  struct Places {
    std::map<int, std::optional<std::vector<std::string>>> held;  // every handle, with its listing once read
    std::map<std::pair<int, std::string>, Place> directories;       // the directories resolved
    std::set<std::pair<int, std::string>> missing;                  // names found missing, until made here
    std::multimap<std::pair<uint64_t, uint64_t>, int> files;         // the handles of all else, by device and inode
    std::optional<Place> root, working;
  } places_;
  const bool listsFirst_;
  std::set<Handle> devices_;  // the open handles of character devices
  std::optional<bool> protectedLinks_;
  FileIdentity deepest_;
  int links_ = 0;
  std::map<Handle, termios> saved_;
};

}  // namespace

Place DirectoryPlace(const Place& place) { return SelfPlace(place.directory, place.holder, ParentPath(place.path)); }

std::unique_ptr<FileServices> HostFiles(Lookups lookups) { return std::make_unique<HostFileServices>(lookups); }

}  // namespace host
