// File services over a tree held in memory, for the fuzz targets and the
// unit tests that need devices or a tree no disk holds.
//
// A fuzz target or a test hands one to the code under test in place of the
// host's, so that a list file is read, and a DOS name resolved, without a
// disk access per input and without ever reaching a real device.  The tree
// holds directories, regular files and character devices (each a device
// number of its own), each under an absolute host path ("/", "/a/b").
// Every call answers as the host's services do for the same tree, by the
// contract of file_services.h, which one typed suite holds both to
// (tests/host/file_services_contract_test.cc).
// The tree has no symbolic links (so no walk refuses one) and no access
// control lists; its files carry extended attributes, which a test may make
// the tree refuse to give, and the process may write every file in it.  The
// one CriticalError thrown is the host's too: a serial port set up on what
// is no terminal.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_services.h"
#include "host/serial_port.h"

namespace test {

class MemoryFileServices final : public host::FileServices {
 public:
  MemoryFileServices() { Clear(); }

  /// Adds directory `path` and every directory above it.
  void AddDirectory(const std::string& path);
  /// Adds regular file `path` holding `content`, with its directories.
  void AddFile(const std::string& path, std::string_view content);
  /// Adds character device `path` whose reads deliver `content` and then
  /// nothing.
  void AddDevice(const std::string& path, std::string_view content);
  /// Adds a terminal (a serial port, a keyboard): a character device that
  /// SetTerminal sets up.
  void AddTerminal(const std::string& path, std::string_view content);
  /// Puts another regular file, holding `content`, in the name of `path`,
  /// as a rename over it would.
  void ReplaceFile(const std::string& path, std::string_view content);
  /// Replaces the content of file or device `path` and rewinds it.
  void SetContent(const std::string& path, std::string_view content);
  /// Gives file `path` extended attribute `name` with `value`.
  void SetAttribute(const std::string& path, const std::string& name, std::string_view value);
  /// The extended attributes of `path`, by name.
  std::map<std::string, std::string> Attributes(const std::string& path) const;
  /// Makes the tree refuse to carry attribute `name` on any file it gives
  /// it to (as a file system without it does).
  void RefuseAttribute(const std::string& name) { refusedAttributes_.push_back(name); }
  /// Makes the tree's file system hold `bytes` free, in blocks of `block` bytes.
  void SetFreeSpace(uint64_t bytes, uint64_t block) { room_.bytes = bytes, room_.block = block; }
  /// Makes the tree's file system count `entries` free file entries (none: it counts none, as at first).
  void SetFreeEntries(std::optional<uint64_t> entries) { room_.entries = entries; }
  /// Makes the tree's file system one that copies a file up before it is written (an overlay), or not, as at first.
  void SetCopiesUp(bool copiesUp) { room_.copiesUp = copiesUp; }
  /// Makes directory `path` the working directory.
  void SetCurrentDirectory(const std::string& path);
  /// Empties the tree down to its root, closing every handle.
  void Clear();

  /// True when `path` names a directory, file or device of the tree.
  bool Exists(const std::string& path) const;
  bool IsDirectory(const std::string& path) const;
  /// How many handles are open (places aside).
  size_t OpenHandles() const { return open_.size(); }
  /// How many times a handle was switched to raw mode.
  int RawModeCount() const { return rawModes_; }
  /// The settings serial port `path` was last set up with, or nullptr.
  const host::SerialSettings* SerialSettingsOf(const std::string& path) const;
  /// The path an ending signal would remove now, or empty.
  const std::string& RemovedOnEndSignal() const { return armed_; }
  /// Every file and device of the tree with its content; a directory
  /// with the content "/".
  std::map<std::string, std::string> Contents() const;

  DosStatus Resolve(const host::Place* from, std::string_view path, host::Place& place) override;
  DosStatus List(const host::Place& directory, const std::vector<std::string>*& names) override;
  void DropPlaces() override {
    held_.clear();
    listings_.clear();
  }
  void Forget(const host::Place& directory) override { listings_.erase(PathOf(directory)); }
  /// Names sought in the listing first, as HostFiles(host::Lookups::kListed) seeks them.
  void SetListsFirst(bool listsFirst) { listsFirst_ = listsFirst; }
  bool ListsFirst() const override { return listsFirst_; }
  DosStatus Open(const host::Place& place, host::Access access, host::Handle& handle,
                       FileIdentity& opened) override;
  DosStatus Create(const host::Place& place, std::string_view name, uint32_t mode, host::Place& made,
                         host::Handle& handle) override;
  DosStatus Rename(const host::Place& from, const host::Place& to) override;
  DosStatus Remove(const host::Place& place) override;
  DosStatus MayOpen(const host::Place& place, host::Access access) override;
  DosStatus CopyAttributes(const host::Place& from, host::Handle to) override;
  DosStatus FreeSpace(const host::Place& place, FreeRoom& room) override;
  void RemoveOnEndSignal(const host::Place* place) override;
  DosStatus Lock(const host::Place& directory, host::Handle& lock) override;
  DosStatus Read(host::Handle handle, void* buffer, size_t size, size_t& got) override;
  DosStatus Write(host::Handle handle, const void* buffer, size_t size, size_t& put) override;
  DosStatus Close(host::Handle handle) override;
  DosStatus SetStamp(host::Handle handle, const FileStamp& stamp) override;
  DosStatus SetOwnership(host::Handle handle, const FileIdentity& identity) override;
  DosStatus SetTerminal(host::Handle handle, const host::SerialSettings* settings) override;

 private:
  bool listsFirst_ = false;
  enum class Kind { kDirectory, kFile, kDevice };
  struct Node {
    Kind kind = Kind::kFile;
    std::string content;
    FileStamp stamp{};
    uint64_t inode = 0;
    uint32_t permissions = 0;  ///< the permission bits; the type follows from `kind`
    uint32_t owner = 0;
    uint32_t group = 0;
    bool terminal = false;
    std::map<std::string, std::string> attributes;
  };
  struct OpenFile {
    std::string path;
    size_t position = 0;
    bool writing = false;
  };

  Node& Add(const std::string& path, Kind kind);
  FileIdentity IdentityOf(const std::string& path) const;
  // A handle that holds `path` for the places.
  host::Handle Hold(const std::string& path);
  // The path a place stands for, or empty for a handle not held.
  std::string PathOf(const host::Place& place) const;
  host::Handle Adopt(const std::string& path, bool writing);
  Node* NodeOf(host::Handle handle);

  std::map<std::string, Node> nodes_;
  std::map<host::Handle, OpenFile> open_;
  std::map<host::Handle, std::string> held_;
  std::map<std::string, std::vector<std::string>> listings_;  // each directory as first listed
  host::Handle nextHandle_ = 3;
  uint64_t nextInode_ = 2;
  std::string currentDirectory_ = "/";
  std::string armed_;
  int rawModes_ = 0;
  std::map<std::string, host::SerialSettings> serialSettings_;
  std::vector<std::string> refusedAttributes_;
  FreeRoom room_{uint64_t{1} << 40, 4096, std::nullopt, false};
};

}  // namespace test
