// The DOS file services, as the program uses them, on host paths.
//
// One small interface with two implementations that answer alike: the
// host's (RealFiles) and the tests' in-memory tree; tests also put versions
// in its place that fail any call in any of the ways DOS tells apart.
// Every call answers as DOS does:
//   - success: the returned DosStatus is ok();
//   - an ordinary refusal: a DOS error code in the returned DosStatus;
//   - a short transfer: ok(), with fewer bytes moved than asked;
//   - a hardware failure: a thrown host::CriticalError.
// Paths here are host paths, already mapped from DOS names by the resolver
// (dos_names.h), which tells a missing directory from a missing file before
// a path gets here.  So every call on a path refuses alike:
//   - a name that does not exist, or whose directory does not: kFileNotFound
//     (ListDirectory, whose path names a directory: kPathNotFound);
//   - a part on the way that is no directory: kPathNotFound;
//   - a directory where a file is wanted: kAccessDenied, extended kOtherRefusal;
//   - a symbolic link on the way that a run as root will not follow
//     (docs/dos-names.md): kAccessDenied, as for a directory that may not be
//     searched, with the link kept for TakeRefusedLink.
// A handle that is not open, or not open for the transfer asked, gives
// kInvalidHandle.  The contract cases: tests/host/file_services_contract_test.cc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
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

/// What the host knows of an open file or a path.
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
  uint64_t deviceNumber = 0;  ///< the device a character device stands for
  uint64_t size = 0;          ///< in bytes, for a regular file
  bool link = false;  ///< the path itself is a symbolic link (IdentifyPath only)
  FileStamp stamp;    ///< the file's date and time
};

/// A symbolic link that a run as root will not follow, as the host met it.
struct RefusedLink {
  std::string path;      ///< the link itself, every link before it followed
  uint32_t owner = 0;    ///< the link's owner
  uint32_t holder = 0;   ///< the owner of the directory that holds it
  std::string pointsTo;  ///< what the link reads
};

class FileServices {
 public:
  virtual ~FileServices() = default;

  /// Opens an existing file or device for reading only, without waiting
  /// for a named pipe's writer or a device's carrier.  A directory opens
  /// too; reading it is refused.  On a refusal `handle` is kNoHandle.
  virtual DosStatus OpenRead(const std::string& path, Handle& handle) = 0;
  /// Creates `path` exclusively (it must not exist) for writing, with
  /// permission bits `mode` less the umask.  A name that exists, even as a
  /// symbolic link that leads nowhere, gives kAccessDenied with extended
  /// code kFileExists.
  virtual DosStatus CreateNew(const std::string& path, uint32_t mode, Handle& handle) = 0;
  /// Opens the existing file or device `path` for writing and truncates
  /// it, without creating it (a missing one is refused as OpenRead refuses
  /// it) and without waiting for a named pipe's reader.
  virtual DosStatus OpenTruncate(const std::string& path, Handle& handle) = 0;
  /// Opens terminal `device` (a serial port) for reading and sets it up raw
  /// with `settings`: no echo, no line editing, no translation, one byte at
  /// a time, modem lines ignored, no wait for a carrier.  A refusal of the
  /// open comes back as its DOS error; a device that is no terminal, or
  /// cannot be set up, is a hardware failure of a character device
  /// (kGeneralFailure), thrown as a CriticalError.
  virtual DosStatus OpenSerialPort(const std::string& device, const SerialSettings& settings,
                                   Handle& handle) = 0;

  /// Reads up to `size` bytes from where the last read ended; `got` below
  /// `size` is a short read, and `got` 0 means the end of the data.
  virtual DosStatus Read(Handle handle, void* buffer, size_t size, size_t& got) = 0;
  /// Writes `size` bytes after those written before; `put` below `size` is
  /// a short write (disk full).
  virtual DosStatus Write(Handle handle, const void* buffer, size_t size, size_t& put) = 0;
  /// Releases `handle`, putting a terminal switched to raw mode back as it was.
  virtual DosStatus Close(Handle handle) = 0;

  /// Sets the modification time to the nanosecond; the access time stays
  /// the host's (the moment the file was last read or written).
  virtual DosStatus SetStamp(Handle handle, const FileStamp& stamp) = 0;
  /// Identity of the open file, the same as IdentifyPath gives its path.
  virtual DosStatus Identify(Handle handle, FileIdentity& identity) = 0;
  /// Gives an open file the permission bits of `identity` and, where the
  /// process may, its owner and group (a refusal there is no failure).
  virtual DosStatus SetOwnership(Handle handle, const FileIdentity& identity) = 0;
  /// Switches a terminal to raw mode until the handle is closed; any other
  /// file or device stays as it is.  A terminal of which the process is a
  /// job in the background is not touched: a read fault.
  virtual DosStatus SetRawMode(Handle handle) = 0;
  /// Gives the open file `to` the access control list and the extended
  /// attributes of the existing file `from`, and takes from it those that
  /// `from` lacks, so that it carries what `from` does.  ok() once it does
  /// (a file system that keeps none has none to give); a refusal, with
  /// extended code kOtherRefusal, when one cannot be given or taken (the
  /// file system of `to` keeps no such attribute, the process may not set
  /// it, it is too large), with `to` then carrying part of them.
  virtual DosStatus CopyAttributes(const std::string& from, Handle to) = 0;
  /// Sets `others` when an account other than the open file's owner may
  /// write it: a write bit for its group or for all, or an entry of its
  /// access control list that grants write.
  virtual DosStatus WritableByOthers(Handle handle, bool& others) = 0;

  /// Identity of `path`, following symbolic links; `link` tells whether
  /// `path` itself is one.  A link that leads nowhere is kFileNotFound.
  virtual DosStatus IdentifyPath(const std::string& path, FileIdentity& identity) = 0;
  /// ok() when the host lets the process write the existing file or
  /// directory `path`; a file on a medium that may not be written is the
  /// critical error write-protected.  (A file without any write bit counts
  /// as read-only for every user; the caller tests the bits of its identity.)
  virtual DosStatus MayWrite(const std::string& path) = 0;
  /// The path of the file that `path` names: `path` itself, as written,
  /// when it is no symbolic link; else the absolute path of the file the
  /// link leads to, with every link on the way followed, directories
  /// included, and no "." or "..".  A link that leads nowhere is
  /// kFileNotFound.
  virtual DosStatus FollowLinks(const std::string& path, std::string& resolved) = 0;
  /// Atomically replaces `to` with `from`; `from`'s file keeps its identity.
  /// A `to` that is a mount point, or on another device, gives kAccessDenied
  /// with extended code kNotSameDevice.
  virtual DosStatus Rename(const std::string& from, const std::string& to) = 0;
  /// Removes the name `path` (a link itself, not the file it leads to).
  virtual DosStatus Remove(const std::string& path) = 0;

  /// The names in directory `path`, in no set order, without "." and "..".
  /// A directory that does not exist, or is no directory, is kPathNotFound.
  virtual DosStatus ListDirectory(const std::string& path, std::vector<std::string>& names) = 0;
  /// The link that a call refused since the last TakeRefusedLink met (a
  /// link that a run as root will not follow: dos-names.md), if any; it is
  /// then forgotten.
  virtual bool TakeRefusedLink(RefusedLink& link) = 0;
  /// The process's working directory as the host spells it.  The host's
  /// services read it once and keep it (the program never changes it):
  /// whoever changes it calls ForgetWorkingDirectory.
  virtual DosStatus CurrentDirectory(std::string& path) = 0;
};

/// Extended code given with kAccessDenied when CreateNew finds the name taken.
constexpr uint16_t kFileExists = 0x50;

/// The file services of this host.
FileServices& RealFiles();

/// Makes the host's services read the working directory again at their
/// next CurrentDirectory, as at program start.
void ForgetWorkingDirectory();

/// The file services the program uses: the host's, unless a test has put
/// others in their place.
FileServices& Files();

/// The active services' TakeRefusedLink as a value: the link their refused
/// calls met since it was last taken, if any; it is then forgotten.
std::optional<RefusedLink> LinkRefused();

/// Puts `services` in place of the active file services for its lifetime.
class ScopedFileServices {
 public:
  explicit ScopedFileServices(FileServices& services);
  ~ScopedFileServices();
  ScopedFileServices(const ScopedFileServices&) = delete;
  ScopedFileServices& operator=(const ScopedFileServices&) = delete;

 private:
  FileServices* previous_;
};

}  // namespace host
