// File services over a tree held in memory, for the fuzz targets and the
// unit tests that need devices or a tree no disk holds.
//
// A fuzz target or a test puts one in place of the host's (host::ScopedFileServices),
// so that a list file is read, and a DOS name resolved, without a disk
// access per input and without ever reaching a real device.  The tree holds
// directories, regular files and character devices, each under an absolute
// host path ("/", "/a/b").  Every call answers as the host's services do
// for the same tree, by the contract of file_services.h, which one typed
// suite holds both to (tests/host/file_services_contract_test.cc).  The tree
// has no symbolic links (so no call refuses one) and no access control
// lists; its files carry extended attributes, which a test may make the
// tree refuse to give, and the process may write every file in it.  The
// one CriticalError thrown is the host's too: a serial port opened on what
// is no terminal.
#pragma once

#include <map>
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
  /// OpenSerialPort accepts.
  void AddTerminal(const std::string& path, std::string_view content);
  /// Replaces the content of file or device `path` and rewinds it.
  void SetContent(const std::string& path, std::string_view content);
  /// Gives file `path` extended attribute `name` with `value`.
  void SetAttribute(const std::string& path, const std::string& name, std::string_view value);
  /// The extended attributes of `path`, by name.
  std::map<std::string, std::string> Attributes(const std::string& path) const;
  /// Makes the tree refuse to carry attribute `name` on any file it gives
  /// it to (as a file system without it does).
  void RefuseAttribute(const std::string& name) { refusedAttributes_.push_back(name); }
  /// Makes directory `path` the working directory.
  void SetCurrentDirectory(const std::string& path);
  /// Empties the tree down to its root, closing every handle.
  void Clear();

  /// True when `path` names a directory, file or device of the tree.
  bool Exists(const std::string& path) const;
  bool IsDirectory(const std::string& path) const;
  /// How many handles are open.
  size_t OpenHandles() const { return open_.size(); }
  /// How many times a handle was switched to raw mode.
  int RawModeCount() const { return rawModes_; }
  /// The settings serial port `path` was last opened with, or nullptr.
  const host::SerialSettings* SerialSettingsOf(const std::string& path) const;
  /// Every file and device of the tree with its content; a directory
  /// with the content "/".
  std::map<std::string, std::string> Contents() const;

  host::DosStatus OpenRead(const std::string& path, host::Handle& handle) override;
  host::DosStatus CreateNew(const std::string& path, uint32_t mode, host::Handle& handle) override;
  host::DosStatus OpenTruncate(const std::string& path, host::Handle& handle) override;
  host::DosStatus OpenSerialPort(const std::string& device, const host::SerialSettings& settings,
                                 host::Handle& handle) override;
  host::DosStatus Read(host::Handle handle, void* buffer, size_t size, size_t& got) override;
  host::DosStatus Write(host::Handle handle, const void* buffer, size_t size, size_t& put) override;
  host::DosStatus Close(host::Handle handle) override;
  host::DosStatus SetStamp(host::Handle handle, const host::FileStamp& stamp) override;
  host::DosStatus Identify(host::Handle handle, host::FileIdentity& identity) override;
  host::DosStatus SetOwnership(host::Handle handle, const host::FileIdentity& identity) override;
  host::DosStatus SetRawMode(host::Handle handle) override;
  host::DosStatus CopyAttributes(const std::string& from, host::Handle to) override;
  host::DosStatus WritableByOthers(host::Handle handle, bool& others) override;
  host::DosStatus IdentifyPath(const std::string& path, host::FileIdentity& identity) override;
  host::DosStatus MayWrite(const std::string& path) override;
  host::DosStatus FollowLinks(const std::string& path, std::string& resolved) override;
  host::DosStatus Rename(const std::string& from, const std::string& to) override;
  host::DosStatus Remove(const std::string& path) override;
  host::DosStatus ListDirectory(const std::string& path, std::vector<std::string>& names) override;
  bool TakeRefusedLink(host::RefusedLink& link) override;
  host::DosStatus CurrentDirectory(std::string& path) override;

 private:
  enum class Kind { kDirectory, kFile, kDevice };
  struct Node {
    Kind kind = Kind::kFile;
    std::string content;
    host::FileStamp stamp{};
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
  // The refusal for `path` when it is missing: kPathNotFound when a part on
  // the way is a file, else kFileNotFound.
  host::DosStatus Missing(const std::string& path) const;
  host::DosStatus Create(const std::string& path, bool exclusive, uint32_t permissions, host::Handle& handle);
  host::Handle Adopt(const std::string& path, bool writing);
  Node* NodeOf(host::Handle handle);

  std::map<std::string, Node> nodes_;
  std::map<host::Handle, OpenFile> open_;
  host::Handle nextHandle_ = 3;
  uint64_t nextInode_ = 2;
  std::string currentDirectory_ = "/";
  int rawModes_ = 0;
  std::map<std::string, host::SerialSettings> serialSettings_;
  std::vector<std::string> refusedAttributes_;
};

}  // namespace test
