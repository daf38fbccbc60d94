// The DOS file services, as the program uses them, on the host's files.
//
// A name is resolved once, into a Place: the directory that holds its last
// part, held open, that part's name there, and what is there (if anything),
// held and looked at.  Every later act on the file (opening it, making a
// stand-in beside it, renaming, removing, giving attributes) takes the place
// and acts through its directory's handle: what was judged is what is used,
// whatever is renamed or linked in meanwhile.  Places live for one run or
// one check; DropPlaces lets them go, as before the process takes on
// another account.  The host's services may keep what they found (a
// directory, a listing, a name missing) for the places' lifetime.
//
// Two implementations answer alike: the host's (HostFiles) and the tests'
// in-memory tree, held to it case by case in
// tests/host/file_services_contract_test.cc.  Every call answers as DOS does:
// ok(); a refusal, a DOS error code with its extended code and cause; a
// short transfer, ok() with fewer bytes moved; a hardware failure, a thrown
// CriticalError.  Resolve refuses a directory on the way that is missing, or
// no directory, with kPathNotFound, and one that may not be searched with
// kAccessDenied; a missing last part is no refusal, but a place where
// nothing is.  Links are followed, the last part's too, and judged
// (docs/dos-names.md): a link the rule refuses is kAccessDenied with the
// place's `refused` naming it, whatever lies beyond; a link that leads
// nowhere stands for itself.  A place opens only as the file it was
// resolved to: another file put in its name is kAccessDenied, extended
// kOtherRefusal.  A handle not open, or not for the transfer asked, is
// kInvalidHandle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ground/file_identity.h"
#include "host/dos_error.h"

namespace host {

struct SerialSettings;  // serial_port.h

using Handle = int;
constexpr Handle kNoHandle = -1;

/// Where a resolution ends.
struct Place {
  Handle directory = kNoHandle;  ///< the directory that holds it, held for the run
  std::string name;              ///< its name there; "." for that directory itself
  bool present = false;          ///< a file is there: `identity` holds it
  FileIdentity identity;
  FileIdentity holder;           ///< the directory's
  Handle file = kNoHandle;       ///< the file held (not to be read), where one is; a link that leads nowhere, held
  std::string path;              ///< its host path, every link followed, for messages
  std::optional<RefusedLink> refused;  ///< after a refusal: the link that refused it
  std::optional<uint32_t> swapper;  ///< the account but root that may have renamed a directory on the way (kAnyAccount)
};

enum class Access {
  kRead,   ///< reading only, without waiting for a pipe's writer or a device's carrier
  kWrite,  ///< writing where it stands, without creating it; a regular file emptied first
};

class FileServices {
 public:
  virtual ~FileServices() = default;

  /// Resolves `path` ("/"-separated), absolute or from directory place `from` (nullptr: the working directory).
  virtual DosStatus Resolve(const Place* from, std::string_view path, Place& place) = 0;
  /// The names in directory place `directory`, without "." and "..", as first listed, held for the places' lifetime.
  virtual DosStatus List(const Place& directory, const std::vector<std::string>*& names) = 0;
  /// Lets every place go.
  virtual void DropPlaces() = 0;
  /// Whether a name is best sought in its directory's listing (Lookups::kListed); the answers are the same.
  virtual bool ListsFirst() const { return false; }

  /// Opens the file of `place` as `access` says; `opened` is what the handle holds (a directory reads as refused).
  virtual DosStatus Open(const Place& place, Access access, Handle& handle, FileIdentity& opened) = 0;
  /// Creates `name` exclusively beside `place`, mode `mode` less the umask; a name taken is extended kFileExists.
  virtual DosStatus Create(const Place& place, std::string_view name, uint32_t mode, Place& made,
                           Handle& handle) = 0;
  /// Puts the file of `from` in the name of `to` at once, letting go the one there; a mount point: kNotSameDevice.
  virtual DosStatus Rename(const Place& from, const Place& to) = 0;
  /// Takes the name of `place` away.
  virtual DosStatus Remove(const Place& place) = 0;
  /// ok() when the process may open `place` as `access` says (a directory, kWrite: create in it).
  virtual DosStatus MayOpen(const Place& place, Access access) = 0;
  /// The room this process has left on the file system of `place`'s directory.
  virtual DosStatus FreeSpace(const Place& place, FreeRoom& room) = 0;
  /// Gives `to` the ACL and attributes of `from` (never a capability), and no others; one not carried: kOtherRefusal.
  virtual DosStatus CopyAttributes(const Place& from, Handle to) = 0;
  /// Makes an ending signal remove the file of `place` (a stand-in) first; nullptr: none.
  virtual void RemoveOnEndSignal(const Place* place) = 0;
  /// Locks directory place `directory` against other runs, without waiting, till `lock` is closed; held by
  /// another: extended kLockViolation.
  virtual DosStatus Lock(const Place& directory, Handle& lock) = 0;
  /// Lets go what was found in directory place `directory` (its listing, the names missing), to be looked at again.
  virtual void Forget(const Place& directory) = 0;

  /// Reads up to `size` bytes on; `got` below `size` is short, 0 the end of the data.
  virtual DosStatus Read(Handle handle, void* buffer, size_t size, size_t& got) = 0;
  /// Writes `size` bytes on; `put` below `size` is a short write (disk full).
  virtual DosStatus Write(Handle handle, const void* buffer, size_t size, size_t& put) = 0;
  /// Releases `handle`, a terminal put back as it was; a close that fails is its refusal.
  virtual DosStatus Close(Handle handle) = 0;
  /// Sets the modification time to the nanosecond, and the access time to now.
  virtual DosStatus SetStamp(Handle handle, const FileStamp& stamp) = 0;
  /// Gives the owner, group and bits of `identity` (no set-ID bit); an owner only root may give stays.
  virtual DosStatus SetOwnership(Handle handle, const FileIdentity& identity) = 0;
  /// Makes a terminal raw until closed, a serial port by `settings` (else a hardware failure); nothing else changes.
  virtual DosStatus SetTerminal(Handle handle, const SerialSettings* settings) = 0;
};

/// The place of the directory that holds `place`.
Place DirectoryPlace(const Place& place);

enum class Lookups { kEach, kListed };  ///< DOS names sought by look-ups, or in the listing first (ListsFirst)

/// The file services of this host.
std::unique_ptr<FileServices> HostFiles(Lookups lookups = Lookups::kEach);

}  // namespace host
