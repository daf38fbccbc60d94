// The DOS file services, as the program uses them, on the host's files.
//
// A name is resolved once, into a Place: the directory that holds its last
// part, held open, that part's name there, and what is there (if anything),
// held and looked at.  Every later act on the file (opening it, making a
// stand-in beside it, renaming, removing, giving attributes) takes the place
// and acts through its directory's handle: what was judged is what is used,
// whatever is renamed or linked in meanwhile.  Places live for one run or
// one check; DropPlaces lets them all go, as before the process takes on
// another account.
//
// Two implementations answer alike: the host's (HostFiles) and the tests'
// in-memory tree, held to it case by case in
// tests/host/file_services_contract_test.cc.  Every call answers as DOS does:
//   - success: the returned DosStatus is ok();
//   - an ordinary refusal: a DOS error code, with its extended code;
//   - a short transfer: ok(), with fewer bytes moved than asked;
//   - a hardware failure: a thrown host::CriticalError.
// Resolve refuses a directory on the way that is missing, or no directory,
// with kPathNotFound, and one that may not be searched with kAccessDenied; a
// missing last part is no refusal, but a place where nothing is.  Links are
// followed, the last part's too, and judged (docs/dos-names.md): a link that
// the rule refuses is kAccessDenied with the place's `refused` naming it,
// whatever lies beyond.  A place is opened only as the file it was
// resolved to: a file put in its name meanwhile is refused, kAccessDenied
// with extended code kOtherRefusal.  A handle that is not open, or not for
// the transfer asked, is kInvalidHandle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_error.h"

namespace host {

struct SerialSettings;  // serial_port.h

using Handle = int;
constexpr Handle kNoHandle = -1;

/// A file's date and time as the host keeps it: the modification time to
/// the nanosecond.  Copied unchanged, never interpreted.
struct FileStamp {
  timespec modified{};
};

/// What the host knows of a file.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint32_t mode = 0;  ///< permission bits and file type, as stat() gives them
  uint32_t owner = 0;
  uint32_t group = 0;
  bool regular = false;
  bool directory = false;
  bool characterDevice = false;
  bool fifo = false;          ///< a named pipe
  bool socket = false;
  bool mountPoint = false;    ///< another file system is mounted on it (a bound file)
  uint64_t deviceNumber = 0;  ///< the device a character device stands for
  uint64_t size = 0;          ///< in bytes, for a regular file
  FileStamp stamp;            ///< the file's date and time
};

/// True for a file that is never opened: a named pipe or a socket, which
/// may wait for ever for its other end.
inline bool WaitsForEver(const FileIdentity& identity) { return identity.fifo || identity.socket; }

/// True when an account other than the owner may write the file: a write
/// bit for its group or for all.  (Of a file with an access control list,
/// the group bits are its mask, beyond which no entry of it grants.)
inline bool WritableByOthers(const FileIdentity& identity) { return (identity.mode & 022) != 0; }

/// True when both are one file: the same device and inode.
inline bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode;
}

/// A link that a run will not follow, or for a run as root a file it will
/// not use, as the walk met it.
struct RefusedLink {
  std::string path;      ///< the link itself (or the file), every link before it followed
  uint32_t owner = 0;    ///< its owner
  uint32_t holder = 0;   ///< the owner of the directory that holds it
  std::string pointsTo;  ///< what the link reads; empty for a hard link
};

/// Where a resolution ends.
struct Place {
  Handle directory = kNoHandle;  ///< the directory that holds it, held for the run
  std::string name;              ///< its name there; "." for that directory itself
  bool present = false;          ///< a file is there: `identity` holds it
  FileIdentity identity;
  FileIdentity holder;           ///< the directory's
  Handle file = kNoHandle;       ///< the file held (not to be read), where one is
  std::string path;              ///< its host path, every link followed, for messages
  std::optional<RefusedLink> refused;  ///< after a refusal: the link or file refused
};

enum class Access {
  kRead,   ///< reading only, without waiting for a pipe's writer or a device's carrier
  kWrite,  ///< writing where it stands, without creating it; a regular file emptied first
};

class FileServices {
 public:
  virtual ~FileServices() = default;

  /// Resolves host path `path` (parts separated by "/"), absolute or from
  /// directory place `from` (nullptr: the working directory), into `place`.
  /// "." alone is the directory itself (the working directory for nullptr).
  virtual DosStatus Resolve(const Place* from, std::string_view path, Place& place) = 0;
  /// The names in directory place `directory`, without "." and "..".
  virtual DosStatus List(const Place& directory, std::vector<std::string>& names) = 0;
  /// Lets every place go.
  virtual void DropPlaces() = 0;

  /// Opens the file of `place` as `access` says; `opened` is what the open
  /// handle holds.  A directory opens for reading, and reading it is refused.
  virtual DosStatus Open(const Place& place, Access access, Handle& handle, FileIdentity& opened) = 0;
  /// Creates `name` beside `place` (in its directory) exclusively for
  /// writing, with permission bits `mode` less the umask; `made` is its
  /// place.  A name taken, even by a link that leads nowhere, is
  /// kAccessDenied with extended code kFileExists.
  virtual DosStatus Create(const Place& place, std::string_view name, uint32_t mode, Place& made,
                           Handle& handle) = 0;
  /// Puts the file of `from` in the name of `to` at once.  A `to` that is
  /// a mount point gives kAccessDenied with extended code kNotSameDevice.
  virtual DosStatus Rename(const Place& from, const Place& to) = 0;
  /// Takes the name of `place` away (its file stays where other names hold it).
  virtual DosStatus Remove(const Place& place) = 0;
  /// ok() when the process may open the file of `place` as `access` says
  /// (for a directory and kWrite: create files in it); for kWrite, a
  /// medium that may not be written throws the critical error write-protected.
  virtual DosStatus MayOpen(const Place& place, Access access) = 0;
  /// Gives open file `to` the access control list and the extended
  /// attributes of the file of `from` (never a file capability), and takes
  /// from it those that `from` lacks.  kAccessDenied with extended code
  /// kOtherRefusal when one cannot be carried (`to` then carries part).
  virtual DosStatus CopyAttributes(const Place& from, Handle to) = 0;
  /// Makes an ending signal remove the file of `place` (a stand-in) before
  /// the run ends by it; nullptr: none.
  virtual void RemoveOnEndSignal(const Place* place) = 0;

  /// Reads up to `size` bytes from where the last read ended; `got` below
  /// `size` is a short read, and `got` 0 means the end of the data.
  virtual DosStatus Read(Handle handle, void* buffer, size_t size, size_t& got) = 0;
  /// Writes `size` bytes after those written before; `put` below `size` is
  /// a short write (disk full).
  virtual DosStatus Write(Handle handle, const void* buffer, size_t size, size_t& put) = 0;
  /// Releases `handle`, putting a terminal switched to raw mode back as it
  /// was.  A close that fails (a network disk, a quota) is its refusal.
  virtual DosStatus Close(Handle handle) = 0;
  /// Sets the modification time to the nanosecond; the access time stays the host's.
  virtual DosStatus SetStamp(Handle handle, const FileStamp& stamp) = 0;
  /// Gives an open file the owner, group and permission bits of `identity`,
  /// never a set-user-ID or set-group-ID bit.  Where the process may not
  /// give the owner or the group (it is not root), the file keeps its own.
  virtual DosStatus SetOwnership(Handle handle, const FileIdentity& identity) = 0;
  /// Switches a terminal to raw mode until the handle is closed: for a
  /// serial port with `settings`, for the keyboard (nullptr) as it is.  Any
  /// other file stays as it is, but a port that is no terminal is a
  /// hardware failure of a character device.  A terminal of which the
  /// process is a job in the background is not touched: a read fault.
  virtual DosStatus SetTerminal(Handle handle, const SerialSettings* settings) = 0;
};

/// The place of the directory that holds `place`.
Place DirectoryPlace(const Place& place);

/// Extended code given with kAccessDenied when Create finds the name taken.
constexpr uint16_t kFileExists = 0x50;

/// The file services of this host.
std::unique_ptr<FileServices> HostFiles();

}  // namespace host
