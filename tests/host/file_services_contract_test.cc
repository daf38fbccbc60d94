// The contract of the file services, held against both implementations:
// the host's on a scratch directory and the in-memory tree.  Every case
// runs on both, so that the two answer alike; where they could not (links,
// which the tree lacks), the case says so.
#include "host/file_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <stdexcept>

#include "host/serial_port.h"
#include "support/memory_file_services.h"
#include "support/scratch_dir.h"

namespace host {
void PrintTo(const DosStatus& status, std::ostream* os) { *os << status.code << "/" << status.extended; }
}  // namespace host

namespace {

constexpr host::DosStatus kOk{};
constexpr host::DosStatus kNoFile{host::kFileNotFound, host::kFileNotFound};
constexpr host::DosStatus kNoPath{host::kPathNotFound, host::kPathNotFound};
constexpr host::DosStatus kIsDirectory{host::kAccessDenied, host::kOtherRefusal};
constexpr host::DosStatus kNotCarried{host::kAccessDenied, host::kOtherRefusal};
constexpr host::DosStatus kDenied{host::kAccessDenied, host::kAccessDenied};
constexpr host::DosStatus kTaken{host::kAccessDenied, host::kFileExists};
constexpr host::DosStatus kBadHandle{host::kInvalidHandle, host::kInvalidHandle};
constexpr host::Handle kNeverOpened = 1 << 20;

using AttributeMap = std::map<std::string, std::string>;

// The user.* attributes of `names`, as listed and read by `get`.
template <class Get>
AttributeMap UserAttributes(const std::string& names, Get get) {
  AttributeMap attributes;
  for (size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const std::string name = names.c_str() + at;
    if (name.rfind("user.", 0) == 0) attributes[name] = get(name);
  }
  return attributes;
}

// The host's services on a scratch directory.
class RealTree {
 public:
  static constexpr bool kHasLinks = true;

  RealTree() {
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer) == nullptr) throw std::runtime_error("no working directory");
    previous_ = buffer;
  }
  ~RealTree() {
    if (master_ >= 0) close(master_);
    if (chdir(previous_.c_str()) != 0) std::abort();
    host::ForgetWorkingDirectory();
  }

  host::FileServices& files() { return host::RealFiles(); }
  std::string Path(std::string_view name) const { return dir_ / name; }
  std::string File(std::string_view name, std::string_view content) { return dir_.Write(name, content); }
  std::string Directory(std::string_view name) {
    std::filesystem::create_directories(Path(name));
    return Path(name);
  }
  std::string Device() { return "/dev/null"; }
  // A pseudo-terminal stands in for a serial port; empty when the host has none.
  std::string Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return {};
    return ptsname(master_);
  }
  // Sends `bytes` to the terminal, once it has been opened.
  void Feed(std::string_view bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  void ChangeDirectory(std::string_view name) {
    ASSERT_EQ(chdir(Path(name).c_str()), 0);
    host::ForgetWorkingDirectory();
  }
  std::string Link(std::string_view name, const std::string& target) {
    std::filesystem::create_symlink(target, Path(name));
    return Path(name);
  }
  // False where the file system keeps no user attributes.
  bool SetAttribute(const std::string& path, const std::string& name, std::string_view value) {
    return setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
  }
  AttributeMap Attributes(const std::string& path) {
    std::string names(4096, '\0');
    const ssize_t size = listxattr(path.c_str(), names.data(), names.size());
    names.resize(size < 0 ? 0 : static_cast<size_t>(size));
    return UserAttributes(names, [&](const std::string& name) {
      std::string value(4096, '\0');
      const ssize_t got = getxattr(path.c_str(), name.c_str(), value.data(), value.size());
      value.resize(got < 0 ? 0 : static_cast<size_t>(got));
      return value;
    });
  }
  // The host refuses an attribute by its file systems and rights, never on
  // demand: the cases for a refusal are the in-memory tree's.
  bool RefuseAttribute(const std::string&) { return false; }

 private:
  test::ScratchDir dir_;
  std::string previous_;
  int master_ = -1;
};

// The in-memory tree, below a directory of its own.
class MemoryTree {
 public:
  static constexpr bool kHasLinks = false;

  MemoryTree() { files_.AddDirectory("/tree"); }
  host::FileServices& files() { return files_; }
  std::string Path(std::string_view name) const { return "/tree/" + std::string(name); }
  std::string File(std::string_view name, std::string_view content) {
    files_.AddFile(Path(name), content);
    return Path(name);
  }
  std::string Directory(std::string_view name) {
    files_.AddDirectory(Path(name));
    return Path(name);
  }
  std::string Device() {
    files_.AddDevice("/dev/null", "");
    return "/dev/null";
  }
  std::string Terminal() {
    files_.AddTerminal(Path("tty"), "");
    return Path("tty");
  }
  void Feed(std::string_view bytes) { files_.SetContent(Path("tty"), bytes); }
  void ChangeDirectory(std::string_view name) { files_.SetCurrentDirectory(Path(name)); }
  std::string Link(std::string_view, const std::string&) { return {}; }
  bool SetAttribute(const std::string& path, const std::string& name, std::string_view value) {
    files_.SetAttribute(path, name, value);
    return true;
  }
  AttributeMap Attributes(const std::string& path) { return files_.Attributes(path); }
  bool RefuseAttribute(const std::string& name) {
    files_.RefuseAttribute(name);
    return true;
  }

 private:
  test::MemoryFileServices files_;
};

template <class Tree>
class FileServicesContract : public ::testing::Test {
 protected:
  host::Handle Open(const std::string& path) {
    host::Handle handle = host::kNoHandle;
    EXPECT_EQ(files.OpenRead(path, handle), kOk) << path;
    return handle;
  }
  host::Handle Create(const std::string& path, uint32_t mode = 0600) {
    host::Handle handle = host::kNoHandle;
    EXPECT_EQ(files.CreateNew(path, mode, handle), kOk) << path;
    return handle;
  }
  // Everything left to read from `handle`, in reads of `size` bytes.
  std::string ReadAll(host::Handle handle, size_t size = 64) {
    std::string content, buffer(size, '\0');
    for (size_t got = 1; got != 0;) {
      if (files.Read(handle, buffer.data(), size, got) != kOk) break;
      content.append(buffer.data(), got);
    }
    return content;
  }
  std::string Content(const std::string& path) {
    const host::Handle handle = Open(path);
    std::string content = ReadAll(handle);
    (void)files.Close(handle);
    return content;
  }
  void Write(host::Handle handle, std::string_view bytes) {
    size_t put = 0;
    EXPECT_EQ(files.Write(handle, bytes.data(), bytes.size(), put), kOk);
    EXPECT_EQ(put, bytes.size());
  }
  host::FileIdentity Identity(const std::string& path) {
    host::FileIdentity identity;
    EXPECT_EQ(files.IdentifyPath(path, identity), kOk) << path;
    return identity;
  }

  Tree tree;
  host::FileServices& files = tree.files();
};

using Trees = ::testing::Types<RealTree, MemoryTree>;
class TreeNames {
 public:
  template <class T>
  static std::string GetName(int) {
    return std::is_same_v<T, RealTree> ? "Real" : "Memory";
  }
};
TYPED_TEST_SUITE(FileServicesContract, Trees, TreeNames);

TYPED_TEST(FileServicesContract, ReadsEndInAShortReadAndThenNothing) {
  const host::Handle handle = this->Open(this->tree.File("f", "abcdef"));
  char buffer[4];
  size_t got = 0;
  EXPECT_EQ(this->files.Read(handle, buffer, 4, got), kOk);
  EXPECT_EQ(std::string(buffer, got), "abcd");
  EXPECT_EQ(this->files.Read(handle, buffer, 4, got), kOk);
  EXPECT_EQ(std::string(buffer, got), "ef");
  EXPECT_EQ(this->files.Read(handle, buffer, 4, got), kOk);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(this->files.Close(handle), kOk);
  EXPECT_EQ(this->files.Close(handle), kBadHandle);
}

// Every call on a path refuses a missing one alike: no such name, or no
// such directory, is no file; a file on the way is no path.
TYPED_TEST(FileServicesContract, MissingNamesAndPaths) {
  this->tree.File("file", "x");
  struct Missing {
    const char* name;
    host::DosStatus refusal;
    host::DosStatus listing;  ///< ListDirectory's, of the name as a directory
  };
  for (const Missing& m : {Missing{"missing", kNoFile, kNoPath}, Missing{"nodir/missing", kNoFile, kNoPath},
                           Missing{"file/missing", kNoPath, kNoPath}, Missing{"file", kNoFile, kNoPath}}) {
    const std::string path = this->tree.Path(m.name);
    std::vector<std::string> names{"stale"};
    EXPECT_EQ(this->files.ListDirectory(path, names), m.listing) << m.name;
    EXPECT_TRUE(names.empty()) << m.name;
    if (std::string_view(m.name) == "file") continue;  // a file is no directory, but it exists
    host::Handle handle = 7;
    host::FileIdentity identity;
    std::string resolved;
    EXPECT_EQ(this->files.OpenRead(path, handle), m.refusal) << m.name;
    EXPECT_EQ(handle, host::kNoHandle);
    EXPECT_EQ(this->files.OpenSerialPort(path, host::SerialSettings{}, handle), m.refusal) << m.name;
    EXPECT_EQ(handle, host::kNoHandle);
    EXPECT_EQ(this->files.IdentifyPath(path, identity), m.refusal) << m.name;
    EXPECT_EQ(this->files.MayWrite(path), m.refusal) << m.name;
    EXPECT_EQ(this->files.FollowLinks(path, resolved), m.refusal) << m.name;
    EXPECT_EQ(this->files.Remove(path), m.refusal) << m.name;
    EXPECT_EQ(this->files.Rename(path, this->tree.Path("to")), m.refusal) << m.name;
    EXPECT_EQ(this->files.OpenTruncate(path, handle), m.refusal) << m.name;
    EXPECT_EQ(handle, host::kNoHandle);
    if (std::string_view(m.name) == "missing") continue;  // created below
    EXPECT_EQ(this->files.CreateNew(path, 0600, handle), m.refusal) << m.name;
    EXPECT_EQ(handle, host::kNoHandle);
    EXPECT_EQ(this->files.Rename(this->tree.Path("file"), path), m.refusal) << m.name;
  }
}

TYPED_TEST(FileServicesContract, ADirectoryWhereAFileIsWanted) {
  const std::string dir = this->tree.Directory("dir");
  const std::string file = this->tree.File("file", "x");
  const host::Handle handle = this->Open(dir);
  char byte;
  size_t got = 1;
  EXPECT_EQ(this->files.Read(handle, &byte, 1, got), kIsDirectory);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(this->files.Close(handle), kOk);
  host::Handle other = 7;
  EXPECT_EQ(this->files.OpenTruncate(dir, other), kIsDirectory);
  EXPECT_EQ(this->files.CreateNew(dir, 0600, other), kTaken);
  EXPECT_EQ(this->files.Remove(dir), kIsDirectory);
  EXPECT_EQ(this->files.Rename(file, dir), kIsDirectory);
  EXPECT_EQ(this->Content(file), "x");
}

TYPED_TEST(FileServicesContract, CreateNewMakesANewFileOnly) {
  const std::string path = this->tree.Path("new");
  const host::Handle handle = this->Create(path, 0600);
  this->Write(handle, "xyz");
  this->Write(handle, "12");
  EXPECT_EQ(this->files.Close(handle), kOk);
  EXPECT_EQ(this->Content(path), "xyz12");
  const host::FileIdentity identity = this->Identity(path);
  EXPECT_TRUE(identity.regular);
  EXPECT_EQ(identity.mode & 07777, 0600u);

  host::Handle again = 7;
  EXPECT_EQ(this->files.CreateNew(path, 0600, again), kTaken);
  EXPECT_EQ(again, host::kNoHandle);
  EXPECT_EQ(this->Content(path), "xyz12");
}

// Emptied and written where it stands; a missing file is not created
// (MissingNamesAndPaths).
TYPED_TEST(FileServicesContract, OpenTruncateEmptiesAnExistingFileOnly) {
  const std::string old = this->tree.File("old", "a long old content");
  host::Handle handle = host::kNoHandle;
  ASSERT_EQ(this->files.OpenTruncate(old, handle), kOk);
  this->Write(handle, "new");
  EXPECT_EQ(this->files.Close(handle), kOk);
  EXPECT_EQ(this->Content(old), "new");
}

TYPED_TEST(FileServicesContract, TransfersNeedAHandleOpenForThem) {
  const std::string path = this->tree.File("f", "abc");
  const host::Handle reading = this->Open(path);
  host::Handle writing = host::kNoHandle;
  ASSERT_EQ(this->files.OpenTruncate(this->tree.File("g", ""), writing), kOk);
  char buffer[4];
  size_t moved = 9;
  EXPECT_EQ(this->files.Read(writing, buffer, 4, moved), kBadHandle);
  EXPECT_EQ(this->files.Write(reading, "x", 1, moved), kBadHandle);
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(this->files.Close(reading), kOk);
  EXPECT_EQ(this->files.Close(writing), kOk);

  host::FileIdentity identity;
  EXPECT_EQ(this->files.Read(kNeverOpened, buffer, 4, moved), kBadHandle);
  EXPECT_EQ(this->files.Write(kNeverOpened, "x", 1, moved), kBadHandle);
  EXPECT_EQ(this->files.Close(kNeverOpened), kBadHandle);
  EXPECT_EQ(this->files.SetStamp(kNeverOpened, {}), kBadHandle);
  EXPECT_EQ(this->files.Identify(kNeverOpened, identity), kBadHandle);
  EXPECT_EQ(this->files.SetOwnership(kNeverOpened, identity), kBadHandle);
  EXPECT_EQ(this->files.SetRawMode(kNeverOpened), kBadHandle);
}

TYPED_TEST(FileServicesContract, StampsAreKeptToTheNanosecond) {
  const std::string path = this->tree.Path("stamped");
  const host::Handle handle = this->Create(path);
  this->Write(handle, "x");
  const host::FileStamp stamp{{981173106, 123456789}};
  EXPECT_EQ(this->files.SetStamp(handle, stamp), kOk);
  host::FileIdentity open;
  EXPECT_EQ(this->files.Identify(handle, open), kOk);
  EXPECT_EQ(this->files.Close(handle), kOk);
  for (const host::FileIdentity& identity : {open, this->Identity(path)}) {
    EXPECT_EQ(identity.stamp.modified.tv_sec, stamp.modified.tv_sec);
    EXPECT_EQ(identity.stamp.modified.tv_nsec, stamp.modified.tv_nsec);
  }
}

TYPED_TEST(FileServicesContract, IdentityTellsKindsAndFilesApart) {
  const std::string a = this->tree.File("a", "x"), b = this->tree.File("b", "x");
  const std::string dir = this->tree.Directory("dir"), device = this->tree.Device();
  const host::FileIdentity file = this->Identity(a), directory = this->Identity(dir);
  const host::FileIdentity null = this->Identity(device);
  EXPECT_TRUE(file.regular && !file.directory && !file.characterDevice && !file.link);
  EXPECT_TRUE(directory.directory && !directory.regular && !directory.characterDevice);
  EXPECT_TRUE(null.characterDevice && !null.regular && !null.directory);
  EXPECT_EQ(file.mode & 0170000, 0100000u);
  EXPECT_EQ(directory.mode & 0170000, 0040000u);
  EXPECT_EQ(null.mode & 0170000, 0020000u);
  EXPECT_EQ(file.owner, static_cast<uint32_t>(geteuid()));
  EXPECT_NE(this->Identity(b).inode, file.inode);

  const host::Handle handle = this->Open(a);
  host::FileIdentity open;
  EXPECT_EQ(this->files.Identify(handle, open), kOk);
  EXPECT_EQ(this->files.Close(handle), kOk);
  EXPECT_EQ(open.device, file.device);
  EXPECT_EQ(open.inode, file.inode);
  EXPECT_EQ(open.mode, file.mode);
}

TYPED_TEST(FileServicesContract, OwnershipGivesTheBitsAndKeepsAnOwnerItMayNotGive) {
  const std::string path = this->tree.Path("owned");
  const host::Handle handle = this->Create(path, 0600);
  host::FileIdentity wanted = this->Identity(path);
  wanted.mode = 0100604;
  EXPECT_EQ(this->files.SetOwnership(handle, wanted), kOk);
  EXPECT_EQ(this->files.Close(handle), kOk);
  const host::FileIdentity got = this->Identity(path);
  EXPECT_EQ(got.mode & 07777, 0604u);
  EXPECT_EQ(got.owner, wanted.owner);
  EXPECT_EQ(got.group, wanted.group);
}

TYPED_TEST(FileServicesContract, MayWriteFilesAndDirectoriesOfTheProcess) {
  EXPECT_EQ(this->files.MayWrite(this->tree.File("f", "x")), kOk);
  EXPECT_EQ(this->files.MayWrite(this->tree.Directory("dir")), kOk);
}

TYPED_TEST(FileServicesContract, RenameReplacesTheTargetAndRemoveTakesTheName) {
  const std::string from = this->tree.File("from", "new"), to = this->tree.File("to", "old");
  const uint64_t inode = this->Identity(from).inode;
  EXPECT_EQ(this->files.Rename(from, to), kOk);
  EXPECT_EQ(this->Content(to), "new");
  EXPECT_EQ(this->Identity(to).inode, inode);
  host::FileIdentity gone;
  EXPECT_EQ(this->files.IdentifyPath(from, gone), kNoFile);
  EXPECT_EQ(this->files.Remove(to), kOk);
  EXPECT_EQ(this->files.IdentifyPath(to, gone), kNoFile);
  EXPECT_EQ(this->files.Remove(to), kNoFile);
}

TYPED_TEST(FileServicesContract, ListDirectoryGivesTheNamesInIt) {
  const std::string dir = this->tree.Directory("dir");
  this->tree.File("dir/a", "");
  this->tree.File("dir/B", "");
  this->tree.File("dir/sub/deep", "");
  std::vector<std::string> names;
  EXPECT_EQ(this->files.ListDirectory(dir, names), kOk);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "sub"}));
  EXPECT_EQ(this->files.ListDirectory(this->tree.Directory("empty"), names), kOk);
  EXPECT_TRUE(names.empty());
}

TYPED_TEST(FileServicesContract, CurrentDirectoryIsTheWorkingDirectory) {
  this->tree.Directory("work");
  this->tree.ChangeDirectory("work");
  std::string path;
  EXPECT_EQ(this->files.CurrentDirectory(path), kOk);
  EXPECT_EQ(path, this->tree.Path("work"));
}

TYPED_TEST(FileServicesContract, RawModeLeavesFilesAndDevicesAsTheyAre) {
  for (const std::string& path : {this->tree.File("f", "abc"), this->tree.Device()}) {
    const host::Handle handle = this->Open(path);
    EXPECT_EQ(this->files.SetRawMode(handle), kOk) << path;
    EXPECT_EQ(this->files.Close(handle), kOk);
  }
  EXPECT_EQ(this->Content(this->tree.Path("f")), "abc");
}

// A serial port hands out every byte as it came: no translation, and a
// Ctrl-Z is data.  What is no terminal cannot be a port.
TYPED_TEST(FileServicesContract, SerialPortsAreTerminalsReadRaw) {
  const std::string port = this->tree.Terminal();
  if (port.empty()) GTEST_SKIP() << "no pseudo-terminals";
  host::Handle handle = host::kNoHandle;
  ASSERT_EQ(this->files.OpenSerialPort(port, {19200, 'E', 7, 2}, handle), kOk);
  this->tree.Feed("A\r\x1a");
  std::string bytes;
  char buffer[3];
  size_t got = 0;
  while (bytes.size() < 3 && this->files.Read(handle, buffer, 3 - bytes.size(), got) == kOk && got != 0)
    bytes.append(buffer, got);
  EXPECT_EQ(bytes, "A\r\x1a");
  EXPECT_EQ(this->files.Close(handle), kOk);

  for (const std::string& path : {this->tree.File("plain", "x"), this->tree.Directory("dir")}) {
    handle = 7;
    try {
      (void)this->files.OpenSerialPort(path, {}, handle);
      ADD_FAILURE() << path << " opened as a serial port";
    } catch (const host::CriticalError& critical) {
      EXPECT_EQ(critical.code, host::kGeneralFailure);
      EXPECT_FALSE(critical.disk);
    }
    EXPECT_EQ(handle, host::kNoHandle);
  }
}

// The tree has no links: there a name is always its own file.
TYPED_TEST(FileServicesContract, FollowLinksGivesTheFileANameReaches) {
  const std::string file = this->tree.File("dir/file", "x");
  std::string resolved;
  EXPECT_EQ(this->files.FollowLinks(file, resolved), kOk);
  EXPECT_EQ(resolved, file);
  if constexpr (!TypeParam::kHasLinks) return;

  // A name that is no link stays as written, even through a linked directory.
  this->tree.Link("linked", "dir");
  EXPECT_EQ(this->files.FollowLinks(this->tree.Path("linked/file"), resolved), kOk);
  EXPECT_EQ(resolved, this->tree.Path("linked/file"));
  // A link is followed to the file, every link on the way with it.
  const std::string link = this->tree.Link("link", "linked/./file");
  EXPECT_EQ(this->files.FollowLinks(link, resolved), kOk);
  EXPECT_EQ(resolved, file);
  const host::FileIdentity identity = this->Identity(link);
  EXPECT_TRUE(identity.link && identity.regular);
  EXPECT_EQ(identity.inode, this->Identity(file).inode);

  // A link that leads nowhere is no file, but its name is taken; removing
  // it removes the link alone.
  const std::string dangling = this->tree.Link("dangling", "nowhere");
  host::FileIdentity none;
  host::Handle handle = 7;
  EXPECT_EQ(this->files.FollowLinks(dangling, resolved), kNoFile);
  EXPECT_EQ(this->files.IdentifyPath(dangling, none), kNoFile);
  EXPECT_EQ(this->files.CreateNew(dangling, 0600, handle), kTaken);
  EXPECT_EQ(this->files.Remove(link), kOk);
  EXPECT_EQ(this->Content(file), "x");
}

// The attributes given are those the source carries, no more: the target's
// own go.  A source without any has none to give.
TYPED_TEST(FileServicesContract, CopyAttributesMakesTheFileCarryTheSources) {
  const std::string from = this->tree.File("from", "x"), to = this->tree.File("to", "y");
  if (!this->tree.SetAttribute(from, "user.board", "menu")) GTEST_SKIP() << "no user attributes on this file system";
  ASSERT_TRUE(this->tree.SetAttribute(from, "user.theme", "xmas"));
  ASSERT_TRUE(this->tree.SetAttribute(to, "user.stale", "old"));
  const host::Handle handle = this->Open(to);
  EXPECT_EQ(this->files.CopyAttributes(from, handle), kOk);
  EXPECT_EQ(this->tree.Attributes(to), (AttributeMap{{"user.board", "menu"}, {"user.theme", "xmas"}}));
  EXPECT_EQ(this->files.CopyAttributes(this->tree.File("plain", ""), handle), kOk);
  EXPECT_EQ(this->tree.Attributes(to), AttributeMap{});

  EXPECT_EQ(this->files.CopyAttributes(this->tree.Path("missing"), handle), kNoFile);
  EXPECT_EQ(this->files.CopyAttributes(from, kNeverOpened), kBadHandle);
  if (this->tree.RefuseAttribute("user.theme")) {
    EXPECT_EQ(this->files.CopyAttributes(from, handle), kNotCarried);
  }
  EXPECT_EQ(this->files.Close(handle), kOk);
  EXPECT_EQ(this->Content(to), "y");
}

// Another account may write a file with a write bit for its group or for
// all; the host also reads its access control list, through the mask.
TYPED_TEST(FileServicesContract, WritableByOthersReadsTheWriteBits) {
  struct Bits {
    uint32_t mode;
    bool others;
  };
  int made = 0;
  for (const Bits& bits : {Bits{0600, false}, Bits{0644, false}, Bits{0620, true}, Bits{0602, true}}) {
    const std::string path = this->tree.Path("w" + std::to_string(made++));
    const host::Handle handle = this->Create(path, 0600);
    host::FileIdentity identity = this->Identity(path);
    identity.mode = 0100000 | bits.mode;
    EXPECT_EQ(this->files.SetOwnership(handle, identity), kOk);
    bool others = !bits.others;
    EXPECT_EQ(this->files.WritableByOthers(handle, others), kOk);
    EXPECT_EQ(others, bits.others) << std::oct << bits.mode;
    EXPECT_EQ(this->files.Close(handle), kOk);
  }
  bool others = true;
  EXPECT_EQ(this->files.WritableByOthers(kNeverOpened, others), kBadHandle);
  if constexpr (!TypeParam::kHasLinks) return;  // the tree has no access control lists either

  // An entry that grants write counts only through the mask.
  const std::string path = this->tree.File("acl", "x");
  struct Acl {
    std::string entries;
    bool others;
  };
  for (const Acl& acl : {Acl{"u:64001:rw,m::r", false}, Acl{"u:64001:rw,m::rw", true}}) {
    ASSERT_EQ(std::system(("setfacl -m " + acl.entries + " " + path).c_str()), 0) << "needs setfacl (package acl)";
    const host::Handle handle = this->Open(path);
    EXPECT_EQ(this->files.WritableByOthers(handle, others), kOk);
    EXPECT_EQ(others, acl.others) << acl.entries;
    EXPECT_EQ(this->files.Close(handle), kOk);
  }
}

// A refusal names the link it met, once; any other refusal names none.
// Only a run as root refuses a link that no sticky directory holds.
TYPED_TEST(FileServicesContract, TakeRefusedLinkNamesTheLinkARefusalMet) {
  host::RefusedLink link;
  (void)this->files.TakeRefusedLink(link);  // one an earlier case left
  host::Handle handle = host::kNoHandle;
  EXPECT_EQ(this->files.OpenRead(this->tree.Path("missing"), handle), kNoFile);
  EXPECT_FALSE(this->files.TakeRefusedLink(link));
  if constexpr (!TypeParam::kHasLinks) return;
  if (geteuid() != 0) GTEST_SKIP() << "only a run as root refuses these links";

  const std::string secret = this->tree.File("secret", "root's");
  const std::string planted = this->tree.Link("planted", secret);
  ASSERT_EQ(lchown(planted.c_str(), 64001, 64001), 0);
  host::FileIdentity identity;
  EXPECT_EQ(this->files.OpenRead(planted, handle), kDenied);
  EXPECT_EQ(handle, host::kNoHandle);
  ASSERT_TRUE(this->files.TakeRefusedLink(link));
  EXPECT_EQ(link.path, planted);
  EXPECT_EQ(link.owner, 64001u);
  EXPECT_EQ(link.holder, 0u);
  EXPECT_EQ(link.pointsTo, secret);
  EXPECT_FALSE(this->files.TakeRefusedLink(link));
  EXPECT_EQ(this->files.IdentifyPath(this->tree.Path("planted/../secret"), identity), kDenied);
  EXPECT_TRUE(this->files.TakeRefusedLink(link));
}

// Only the host's terminals have modes to put back.
TEST(RealFileServices, ATerminalInRawModeIsPutBackAtClose) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminals";
  const std::string port = ptsname(master);
  host::FileServices& files = host::RealFiles();
  host::Handle handle = host::kNoHandle;
  ASSERT_EQ(files.OpenRead(port, handle), kOk);
  termios before {}, during {}, after {};
  ASSERT_EQ(tcgetattr(handle, &before), 0);
  EXPECT_EQ(files.SetRawMode(handle), kOk);
  ASSERT_EQ(tcgetattr(handle, &during), 0);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
  const int watcher = open(port.c_str(), O_RDONLY | O_NOCTTY);
  EXPECT_EQ(files.Close(handle), kOk);
  ASSERT_EQ(tcgetattr(watcher, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  close(watcher);
  close(master);
}

}  // namespace
