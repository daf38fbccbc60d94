// The host's file services: POSIX calls, each error mapped where it happens.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <optional>

#include "host/attributes.h"
#include "host/file_services.h"
#include "host/retry.h"
#include "host/safe_path.h"
#include "host/serial_port.h"
#include "host/terminal_modes.h"

namespace host {

namespace {

// The working directory once it has been read.
struct WorkingDirectoryRecord {
  // Meaningful once `known` is true; a failed getcwd leaves both members as they were, so the next
  // call asks the host again.
  std::string path;
  bool known = false;
};

// Shared by the whole process: CurrentDirectory fills it on first use and ForgetWorkingDirectory
// empties it. A change of directory in between goes unnoticed until it is emptied.
WorkingDirectoryRecord WorkingDirectory;

// A handle that fstat refuses counts as no device, so its errors are classed as those of a file.
bool IsCharacterDevice(Handle handle) {
  struct stat st {};
  return fstat(handle, &st) == 0 && S_ISCHR(st.st_mode);
}

// Translates what stat alone can tell. `link` is left at its default, because a stat result does
// not say how the file was reached; IdentifyPath adds it.
FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.mode = st.st_mode;
  id.owner = st.st_uid;
  id.group = st.st_gid;
  id.regular = S_ISREG(st.st_mode);
  id.directory = S_ISDIR(st.st_mode);
  id.characterDevice = S_ISCHR(st.st_mode);
  id.fifo = S_ISFIFO(st.st_mode);
  id.socket = S_ISSOCK(st.st_mode);
  id.deviceNumber = id.characterDevice ? st.st_rdev : 0;
  // Sizes of directories, pipes and devices are reported as 0, so a caller cannot take st_size
  // there for a length of data.
  id.size = id.regular ? static_cast<uint64_t>(st.st_size) : 0;
  id.stamp.modified = st.st_mtim;
  return id;
}

// Sets open terminal `fd` up as serial port with `settings`; false when it
// is no terminal or refuses the mode.
bool SetUpSerialPort(int fd, const SerialSettings& settings) {
  termios mode {};
  if (tcgetattr(fd, &mode) != 0) return false;
  ApplySerialSettings(settings, mode);
  if (tcsetattr(fd, TCSANOW, &mode) != 0) return false;
  // Opened without waiting for a carrier; reads wait for data.
  const int flags = fcntl(fd, F_GETFL);
  // The flags are read first and written back less O_NONBLOCK, so the other status flags survive.
  return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Turns DOS-style requests into POSIX calls and their errors into a DosStatus or a thrown
// CriticalError. Two things outlive a call: the modes of terminals made raw, kept until Close, and
// the last refused link, kept until TakeRefusedLink.
class RealFileServices final : public FileServices {
 public:
  DosStatus OpenRead(const std::string& path, Handle& handle) override {
    // Opened without waiting, then read as any file is, waiting for data.
    const DosStatus status = OpenWith(path, LastPart::kFollow, O_RDONLY | O_NOCTTY | O_NONBLOCK, 0, false, handle);
    // F_SETFL ignores the access mode, so 0 clears O_NONBLOCK while the handle stays open for
    // reading.
    if (status.ok()) (void)fcntl(handle, F_SETFL, 0);
    return status;
  }

  DosStatus CreateNew(const std::string& path, uint32_t mode, Handle& handle) override {
    // O_EXCL makes a name already taken fail, which OpenWith answers as kAccessDenied with
    // extended kFileExists.
    return OpenWith(path, LastPart::kKeep, O_WRONLY | O_CREAT | O_EXCL, mode, true, handle);
  }

  DosStatus OpenTruncate(const std::string& path, Handle& handle) override {
    // Without O_CREAT, which the kernel's protected_regular refuses for
    // another account's file in a shared sticky directory, and without
    // waiting; emptied only once the file opened is known to be the one
    // placed, then written as any file is.
    const DosStatus opened = OpenWith(path, LastPart::kFollow, O_WRONLY | O_NOCTTY | O_NONBLOCK, 0, true, handle);
    if (!opened.ok()) return opened;
    struct stat st {};
    // Devices and pipes have no length to cut, so ftruncate is tried on regular files alone.
    if (fstat(handle, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(handle, 0) != 0) {
      // Saved before close, which may set errno itself. The handle is then reset, so a refusal
      // leaves the caller nothing to close.
      const int err = errno;
      (void)close(handle);
      handle = kNoHandle;
      return RefusalOrThrow(err, true, true);
    }
    (void)fcntl(handle, F_SETFL, 0);
    return opened;
  }

  DosStatus OpenSerialPort(const std::string& device, const SerialSettings& settings, Handle& handle) override {
    handle = kNoHandle;
    RefusedLink refused;
    const int fd = OpenPath(device, LastPart::kFollow, O_RDONLY | O_NOCTTY | O_NONBLOCK, 0, refused);
    if (fd < 0) {
      const int err = errno;
      Note(refused);
      return RefusalOrThrow(err, false, false);
    }
    // A device that opens but cannot be set up is a hardware failure, thrown instead of returned.
    // The descriptor is closed first, since `handle` is still kNoHandle and nobody else could
    // release it.
    if (!SetUpSerialPort(fd, settings)) {
      (void)close(fd);
      throw CriticalError{kGeneralFailure, false};
    }
    handle = fd;
    return {};
  }

  DosStatus Read(Handle handle, void* buffer, size_t size, size_t& got) override {
    got = 0;
    // One read is made and its count passed on: a pipe holding 10 bytes when 512 are asked for
    // gives `got` 10, though more may follow.
    const ssize_t n = RetryInterrupted([&] { return read(handle, buffer, size); });
    if (n < 0) return RefusalOrThrow(errno, !IsCharacterDevice(handle), false);
    got = static_cast<size_t>(n);
    return {};
  }

  DosStatus Write(Handle handle, const void* buffer, size_t size, size_t& put) override {
    put = 0;
    const char* bytes = static_cast<const char*>(buffer);
    // Goes on after partial writes, with `put` counting what has been accepted so far. If 600 of
    // 1000 bytes go out and the next write fails with an error classed as kShortTransfer, the
    // answer is ok() with `put` at 600. A refusal or a throw leaves the count standing too.
    while (put < size) {
      const ssize_t n = RetryInterrupted([&] { return write(handle, bytes + put, size - put); });
      if (n <= 0) {
        // Writing nothing without an error ends as a short transfer; trying again could loop
        // without end.
        if (n == 0) return {};
        DosStatus status;
        CriticalError critical;
        switch (ClassifyErrno(errno, !IsCharacterDevice(handle), true, status, critical)) {
          case ErrnoKind::kCritical:
            throw critical;
          case ErrnoKind::kShortTransfer:
            return {};
          case ErrnoKind::kRefusal:
            return status;
        }
      }
      put += static_cast<size_t>(n);
    }
    return {};
  }

  DosStatus Close(Handle handle) override {
    // Must come before close, as the modes can be set only through an open descriptor.
    RestoreTerminal(handle);
    // Linux has released the descriptor even when close reports EINTR. Closing again could hit
    // another file that has since been given the same number.
    if (close(handle) == 0 || errno == EINTR) return {};
    return RefusalOrThrow(errno, !IsCharacterDevice(handle), false);
  }

  DosStatus SetStamp(Handle handle, const FileStamp& stamp) override {
    // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
    // modification time.
    timespec times[2] = {{0, UTIME_OMIT}, stamp.modified};
    if (futimens(handle, times) != 0) return RefusalOrThrow(errno, true, true);
    return {};
  }

  DosStatus Identify(Handle handle, FileIdentity& identity) override {
    struct stat st {};
    if (fstat(handle, &st) != 0) return RefusalOrThrow(errno, true, false);
    identity = IdentityOf(st);
    return {};
  }

  DosStatus SetOwnership(Handle handle, const FileIdentity& identity) override {
    // Owner and group only where the process may give them away; a refusal
    // there is no failure of the copy.
    if (fchown(handle, identity.owner, identity.group) != 0)
      (void)fchown(handle, static_cast<uid_t>(-1), identity.group);
    // The mask drops the file type from the stat mode: 0100644 becomes 0644. The bits follow the
    // ownership because fchown may clear some of them.
    if (fchmod(handle, identity.mode & 07777) != 0) return RefusalOrThrow(errno, true, true);
    return {};
  }

  DosStatus SetRawMode(Handle handle) override {
    // Anything but a terminal stays as it is; a handle not open is refused.
    if (!isatty(handle)) return errno == EBADF ? RefusalOrThrow(errno, false, false) : DosStatus{};
    // A job in the background may not take its terminal: it fails as the
    // read it would be stopped at.
    if (!InForeground(handle)) return RefusalOrThrow(EIO, false, false);
    termios mode {};
    if (tcgetattr(handle, &mode) != 0) return RefusalOrThrow(errno, false, false);
    // emplace keeps an entry already there, so a second call on the same handle does not replace
    // the modes that Close puts back with raw ones.
    saved_.emplace(handle, mode);
    // Registered before the terminal is changed, so that there is no moment when it is raw and its
    // old modes are unknown to the signal handler.
    KeepTerminalModes(handle, mode);
    cfmakeraw(&mode);
    if (tcsetattr(handle, TCSANOW, &mode) != 0) return RefusalOrThrow(errno, false, false);
    return {};
  }

  DosStatus CopyAttributes(const std::string& from, Handle to) override {
    PathPlace place;
    if (const DosStatus placed = PlaceExisting(from, LastPart::kFollow, place, false); !placed.ok()) return placed;
    // Read on a handle of its own where this user may read the file, else
    // through the handle that names it.
    UniqueFd readable(place.name.empty() ? -1
                                         : openat(place.directory.get(), place.name.c_str(),
                                                  O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    // The name is opened a second time here and could by now lead to another file. Device and
    // inode must both match the placed file, or the handle held since placing is used instead.
    const bool same = readable.valid() && fstat(readable.get(), &st) == 0 && st.st_dev == place.status.st_dev &&
                      st.st_ino == place.status.st_ino;
    const int err = GiveAttributes(same ? readable.get() : place.file.get(), to);
    if (err == EBADF) return RefusalOrThrow(err, true, true);  // `to` is not open
    // Other errors become an ordinary refusal, so attributes that cannot be carried over do not
    // raise a CriticalError here.
    if (err != 0) return {kAccessDenied, kOtherRefusal};
    return {};
  }

  DosStatus WritableByOthers(Handle handle, bool& others) override {
    others = false;
    struct stat st {};
    if (fstat(handle, &st) != 0) return RefusalOrThrow(errno, true, false);
    bool acl = false;
    if (const int err = AclGrantsOthersWrite(handle, st.st_uid, acl); err != 0) return RefusalOrThrow(err, true, false);
    // 022 covers write permission for group and others: 0664 gives true, while 0644 gives false
    // unless the ACL grants it. On a refusal `others` stays false, so the status must be looked at
    // first.
    others = (st.st_mode & 022) != 0 || acl;
    return {};
  }

  DosStatus IdentifyPath(const std::string& path, FileIdentity& identity) override {
    PathPlace place;
    if (const DosStatus placed = PlaceExisting(path, LastPart::kFollow, place, false); !placed.ok()) return placed;
    identity = IdentityOf(place.status);
    identity.link = place.link;
    return {};
  }

  DosStatus MayWrite(const std::string& path) override {
    PathPlace place;
    if (const DosStatus placed = PlaceExisting(path, LastPart::kFollow, place, true); !placed.ok()) return placed;
    // A place without a name has no directory entry to ask about, so its held handle is asked
    // through /proc. Otherwise the name is checked in its directory without following a link put
    // there meanwhile.
    const int allowed = place.name.empty()
                            ? faccessat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(place.file.get())).c_str(), W_OK, 0)
                            : faccessat(place.directory.get(), place.name.c_str(), W_OK, AT_SYMLINK_NOFOLLOW);
    if (allowed != 0) return RefusalOrThrow(errno, true, true);
    return {};
  }

  DosStatus FollowLinks(const std::string& path, std::string& resolved) override {
    PathPlace place;
    if (const DosStatus placed = PlaceExisting(path, LastPart::kFollow, place, false); !placed.ok()) return placed;
    // A path that met no link comes back exactly as it was given.
    resolved = place.link ? place.path : path;
    return {};
  }

  DosStatus Rename(const std::string& from, const std::string& to) override {
    PathPlace source, target;
    // Place rather than PlaceExisting, since the target need not exist; a missing source is
    // refused by renameat. The first error skips the later steps and is the one reported.
    int err = Place(from, LastPart::kKeep, source);
    if (err == 0) err = Place(to, LastPart::kKeep, target);
    if (err == 0 && renameat(source.directory.get(), source.name.c_str(), target.directory.get(),
                             target.name.c_str()) != 0)
      err = errno;
    if (err != 0) return RefusalOrThrow(err, true, true);
    return {};
  }

  DosStatus Remove(const std::string& path) override {
    PathPlace place;
    int err = Place(path, LastPart::kKeep, place);
    // With no flags unlinkat refuses directories, and a link is removed itself, not the file it
    // leads to.
    if (err == 0 && unlinkat(place.directory.get(), place.name.c_str(), 0) != 0) err = errno;
    if (err != 0) return RefusalOrThrow(err, true, true);
    return {};
  }

  DosStatus ListDirectory(const std::string& path, std::vector<std::string>& names) override {
    names.clear();
    RefusedLink refused;
    const int fd = OpenPath(path, LastPart::kFollow, O_RDONLY | O_DIRECTORY, 0, refused);
    Note(refused);
    // On success the stream owns the descriptor and closedir releases it; on failure it is still
    // ours to close.
    DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
    if (dir == nullptr) {
      int err = errno;
      if (fd >= 0) (void)close(fd);
      // A missing directory answers as a missing path, whatever the general mapping gives for
      // ENOENT.
      if (err == ENOENT) return {kPathNotFound, kPathNotFound};
      return RefusalOrThrow(err, true, false);
    }
    // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
    // them apart. After an error `names` holds the entries read so far.
    errno = 0;
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(std::move(name));
    }
    int err = errno;
    closedir(dir);
    if (err != 0) return RefusalOrThrow(err, true, false);
    return {};
  }

  bool TakeRefusedLink(RefusedLink& link) override {
    if (!refused_) return false;
    link = std::move(*refused_);
    // Moving out of the optional leaves it engaged, so it is reset to make sure each refusal is
    // handed out once.
    refused_.reset();
    return true;
  }

  DosStatus CurrentDirectory(std::string& path) override {
    if (!WorkingDirectory.known) {
      char buffer[PATH_MAX];
      if (getcwd(buffer, sizeof buffer) == nullptr) return RefusalOrThrow(errno, true, false);
      WorkingDirectory = {buffer, true};
    }
    path = WorkingDirectory.path;
    return {};
  }

 private:
  // Every path is opened through its directory's handle, never through a
  // link at its last part (safe_path.h).
  DosStatus OpenWith(const std::string& path, LastPart last, int flags, mode_t mode, bool writing,
                     Handle& handle) {
    handle = kNoHandle;
    RefusedLink refused;
    const int fd = OpenPath(path, last, flags, mode, refused);
    if (fd < 0) {
      const int err = errno;
      Note(refused);
      if ((flags & O_EXCL) && err == EEXIST) return {kAccessDenied, kFileExists};
      return RefusalOrThrow(err, true, writing);
    }
    handle = fd;
    return {};
  }

  // PlacePath, keeping the link it refused, if any.
  int Place(const std::string& path, LastPart last, PathPlace& place) {
    // Returns an error number, 0 for success. A missing last part can still be a success, with
    // `exists` false.
    const int err = PlacePath(path, last, place);
    if (err != 0) Note(place.refused);
    return err;
  }

  // Places `path`, whose file must exist; a refusal as DOS gives it.
  DosStatus PlaceExisting(const std::string& path, LastPart last, PathPlace& place, bool writing) {
    int err = Place(path, last, place);
    if (err == 0 && !place.exists) err = ENOENT;
    return err == 0 ? DosStatus{} : RefusalOrThrow(err, true, writing);
  }

  void Note(RefusedLink& link) {
    // An empty path means that no link was refused; a note from an earlier call then stays until
    // it is taken or replaced.
    if (!link.path.empty()) refused_ = std::move(link);
  }

  // A terminal read as a list is put back as it was when it is closed.
  void RestoreTerminal(Handle handle) {
    auto found = saved_.find(handle);
    if (found == saved_.end()) return;
    // The modes go back before the record for signals is dropped, so a signal in between still
    // finds them. The entry is erased because a later open may reuse the number.
    tcsetattr(handle, TCSANOW, &found->second);
    ForgetTerminalModes(handle);
    saved_.erase(found);
  }

  std::map<Handle, termios> saved_;
  std::optional<RefusedLink> refused_;  // until TakeRefusedLink
};

// Null stands for the host's own services. The object is borrowed, not owned.
FileServices* active = nullptr;

}  // namespace

FileServices& RealFiles() {
  // Built on first use and shared by all callers, so terminal modes and a refused link are common
  // to them.
  static RealFileServices real;
  return real;
}

void ForgetWorkingDirectory() { WorkingDirectory = {}; }

FileServices& Files() { return active != nullptr ? *active : RealFiles(); }

// Asking takes the note away: a second call without a new refusal gives nullopt.
std::optional<RefusedLink> LinkRefused() {
  RefusedLink link;
  if (!Files().TakeRefusedLink(link)) return std::nullopt;
  return link;
}

// Scopes nest by remembering the services they replace, so they must end in reverse order, and
// `services` must outlive its scope.
ScopedFileServices::ScopedFileServices(FileServices& services) : previous_(active) {
  active = &services;
}

ScopedFileServices::~ScopedFileServices() { active = previous_; }

}  // namespace host
