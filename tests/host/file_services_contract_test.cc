// The contract of the file services, held against both implementations:
// the host's on a scratch directory and the in-memory tree.  Every case
// runs on both, so that the two answer alike; where they could not (links,
// which the tree lacks), the case says so.  Each case makes its files
// before it resolves them: the host's services may keep what they found
// for the places' lifetime.
#include "host/file_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "host/serial_port.h"
#include "ground/host_path.h"
#include "support/memory_file_services.h"
#include "support/private_tmpfs.h"
#include "support/scratch_dir.h"

namespace host {
void PrintTo(const DosStatus& status, std::ostream* os) { *os << status.code << "/" << status.extended; }
}  // namespace host

namespace {

constexpr DosStatus kOk{};
constexpr DosStatus kNoFile{kFileNotFound, kFileNotFound};
constexpr DosStatus kNoPath{kPathNotFound, kPathNotFound};
constexpr DosStatus kIsDirectory{kAccessDenied, kOtherRefusal};
constexpr DosStatus kNotCarried{kAccessDenied, kOtherRefusal};
constexpr DosStatus kChanged{kAccessDenied, kOtherRefusal};
constexpr DosStatus kDenied{kAccessDenied, kAccessDenied};
constexpr DosStatus kTaken{kAccessDenied, kFileExists};
constexpr DosStatus kBadHandle{kInvalidHandle, kInvalidHandle};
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
  }

  host::FileServices& files() { return *files_; }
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
  // Puts another file, new, in the name of `path`.
  void Swap(const std::string& path) {
    File("swapped-in", "other");
    ASSERT_EQ(rename(Path("swapped-in").c_str(), path.c_str()), 0);
  }
  // Sends `bytes` to the terminal, once it has been opened.
  void Feed(std::string_view bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  void ChangeDirectory(std::string_view name) {
    ASSERT_EQ(chdir(Path(name).c_str()), 0);
    files_->DropPlaces();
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
  std::unique_ptr<host::FileServices> files_ = host::HostFiles();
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
  void Swap(const std::string& path) { files_.ReplaceFile(path, "other"); }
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
  host::Place Place(const std::string& path) {
    host::Place place;
    EXPECT_EQ(files.Resolve(nullptr, path, place), kOk) << path;
    return place;
  }
  host::Handle Open(const std::string& path, host::Access access = host::Access::kRead) {
    host::Handle handle = host::kNoHandle;
    FileIdentity opened;
    EXPECT_EQ(files.Open(Place(path), access, handle, opened), kOk) << path;
    return handle;
  }
  host::Handle Create(const std::string& path, uint32_t mode = 0600) {
    host::Handle handle = host::kNoHandle;
    const host::Place beside = Place(path);
    host::Place made;
    EXPECT_EQ(files.Create(beside, beside.name, mode, made, handle), kOk) << path;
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
  FileIdentity Identity(const std::string& path) { return Place(path).identity; }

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

// A missing last part is a place where nothing is, which opens as no file;
// a missing directory on the way, or a file there, is no path.
TYPED_TEST(FileServicesContract, MissingNamesAndPaths) {
  const std::string file = this->tree.File("file", "x");
  host::Place place;
  EXPECT_EQ(this->files.Resolve(nullptr, this->tree.Path("missing"), place), kOk);
  EXPECT_FALSE(place.present);
  EXPECT_EQ(place.name, "missing");
  EXPECT_EQ(place.path, this->tree.Path("missing"));
  host::Handle handle = 7;
  FileIdentity opened;
  for (const host::Access access : {host::Access::kRead, host::Access::kWrite}) {
    EXPECT_EQ(this->files.Open(place, access, handle, opened), kNoFile);
    EXPECT_EQ(handle, host::kNoHandle);
  }
  for (const char* way : {"nodir/missing", "file/missing", "nodir/deeper/missing"})
    EXPECT_EQ(this->files.Resolve(nullptr, this->tree.Path(way), place), kNoPath) << way;
  const std::vector<std::string>* names = nullptr;
  EXPECT_EQ(this->files.List(this->Place(file), names), kNoPath);
  EXPECT_EQ(names, nullptr);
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
  const host::Place directory = this->Place(dir);
  host::Handle other = 7;
  FileIdentity opened;
  host::Place made;
  EXPECT_EQ(this->files.Open(directory, host::Access::kWrite, other, opened), kIsDirectory);
  EXPECT_EQ(this->files.Create(directory, "dir", 0600, made, other), kTaken);
  EXPECT_EQ(this->files.Remove(directory), kIsDirectory);
  EXPECT_EQ(this->files.Rename(this->Place(file), directory), kIsDirectory);
  EXPECT_EQ(this->Content(file), "x");
}

// Made beside a place, in its directory, and only where the name is free.
TYPED_TEST(FileServicesContract, CreateMakesANewFileOnly) {
  const std::string path = this->tree.Path("new");
  const host::Place beside = this->Place(path);
  host::Place made;
  host::Handle handle = host::kNoHandle;
  ASSERT_EQ(this->files.Create(beside, "new", 0600, made, handle), kOk);
  EXPECT_TRUE(made.present && made.identity.regular);
  EXPECT_EQ(made.identity.mode & 07777, 0600u);
  EXPECT_EQ(made.path, path);
  this->Write(handle, "xyz");
  this->Write(handle, "12");
  EXPECT_EQ(this->files.Close(handle), kOk);
  EXPECT_EQ(this->Content(path), "xyz12");
  EXPECT_TRUE(SameFile(this->Identity(path), made.identity));

  host::Handle again = 7;
  host::Place twice;
  EXPECT_EQ(this->files.Create(beside, "new", 0600, twice, again), kTaken);
  EXPECT_EQ(again, host::kNoHandle);
  EXPECT_EQ(this->Content(path), "xyz12");
}

// Opened to write where it stands, a file is emptied first.
TYPED_TEST(FileServicesContract, OpenToWriteEmptiesAnExistingFile) {
  const std::string old = this->tree.File("old", "a long old content");
  const host::Handle handle = this->Open(old, host::Access::kWrite);
  this->Write(handle, "new");
  EXPECT_EQ(this->files.Close(handle), kOk);
  EXPECT_EQ(this->Content(old), "new");
}

// What is judged is what is used: another file put in the name of a place
// is refused, for reading and writing, and left as it is.
TYPED_TEST(FileServicesContract, APlaceOpensOnlyAsTheFileItWasResolvedTo) {
  const std::string path = this->tree.File("screen", "planned");
  const host::Place place = this->Place(path);
  this->tree.Swap(path);
  host::Handle handle = 7;
  FileIdentity opened;
  for (const host::Access access : {host::Access::kRead, host::Access::kWrite}) {
    EXPECT_EQ(this->files.Open(place, access, handle, opened), kChanged);
    EXPECT_EQ(handle, host::kNoHandle);
  }
  EXPECT_EQ(this->Content(path), "other");
}

TYPED_TEST(FileServicesContract, TransfersNeedAHandleOpenForThem) {
  const std::string path = this->tree.File("f", "abc");
  const std::string other = this->tree.File("g", "");
  const host::Handle reading = this->Open(path);
  const host::Handle writing = this->Open(other, host::Access::kWrite);
  char buffer[4];
  size_t moved = 9;
  EXPECT_EQ(this->files.Read(writing, buffer, 4, moved), kBadHandle);
  EXPECT_EQ(this->files.Write(reading, "x", 1, moved), kBadHandle);
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(this->files.Close(reading), kOk);
  EXPECT_EQ(this->files.Close(writing), kOk);

  EXPECT_EQ(this->files.Read(kNeverOpened, buffer, 4, moved), kBadHandle);
  EXPECT_EQ(this->files.Write(kNeverOpened, "x", 1, moved), kBadHandle);
  EXPECT_EQ(this->files.Close(kNeverOpened), kBadHandle);
  EXPECT_EQ(this->files.SetStamp(kNeverOpened, {}), kBadHandle);
  EXPECT_EQ(this->files.SetOwnership(kNeverOpened, this->Identity(path)), kBadHandle);
  EXPECT_EQ(this->files.SetTerminal(kNeverOpened, nullptr), kBadHandle);
  EXPECT_EQ(this->files.CopyAttributes(this->Place(path), kNeverOpened), kBadHandle);
}

TYPED_TEST(FileServicesContract, StampsAreKeptToTheNanosecond) {
  const std::string path = this->tree.Path("stamped");
  const host::Handle handle = this->Create(path);
  this->Write(handle, "x");
  const FileStamp stamp{{981173106, 123456789}};
  EXPECT_EQ(this->files.SetStamp(handle, stamp), kOk);
  EXPECT_EQ(this->files.Close(handle), kOk);
  const FileIdentity identity = this->Identity(path);
  EXPECT_EQ(identity.stamp.modified.tv_sec, stamp.modified.tv_sec);
  EXPECT_EQ(identity.stamp.modified.tv_nsec, stamp.modified.tv_nsec);
}

TYPED_TEST(FileServicesContract, IdentityTellsKindsAndFilesApart) {
  const std::string a = this->tree.File("a", "x"), b = this->tree.File("b", "x");
  const std::string dir = this->tree.Directory("dir"), device = this->tree.Device();
  const FileIdentity file = this->Identity(a), directory = this->Identity(dir);
  const FileIdentity null = this->Identity(device);
  EXPECT_TRUE(file.regular && !file.directory && !file.characterDevice && !file.mountPoint);
  EXPECT_EQ(file.size, 1u);
  EXPECT_TRUE(directory.directory && !directory.regular && !directory.characterDevice);
  EXPECT_TRUE(null.characterDevice && !null.regular && !null.directory);
  EXPECT_EQ(file.mode & 0170000, 0100000u);
  EXPECT_EQ(directory.mode & 0170000, 0040000u);
  EXPECT_EQ(null.mode & 0170000, 0020000u);
  EXPECT_EQ(file.owner, static_cast<uint32_t>(geteuid()));
  EXPECT_NE(this->Identity(b).inode, file.inode);
  EXPECT_TRUE(SameFile(this->Place(dir + "/..").identity, this->Place(a).holder));

  host::Handle handle = host::kNoHandle;
  FileIdentity opened;
  EXPECT_EQ(this->files.Open(this->Place(a), host::Access::kRead, handle, opened), kOk);
  EXPECT_EQ(this->files.Close(handle), kOk);
  EXPECT_TRUE(SameFile(opened, file));
  EXPECT_EQ(opened.mode, file.mode);
}

// The bits and, where the process may, the owner and group; never a
// set-user-ID or set-group-ID bit.
TYPED_TEST(FileServicesContract, OwnershipGivesTheBitsButNoSetIdBit) {
  const std::string path = this->tree.Path("owned");
  const host::Handle handle = this->Create(path, 0600);
  FileIdentity wanted = this->Identity(path);
  for (const uint32_t mode : {0100604u, 0106755u}) {
    wanted.mode = mode;
    EXPECT_EQ(this->files.SetOwnership(handle, wanted), kOk);
    const FileIdentity got = this->Identity(path);
    EXPECT_EQ(got.mode & 07777, mode & 01777) << std::oct << mode;
    EXPECT_EQ(got.owner, wanted.owner);
    EXPECT_EQ(got.group, wanted.group);
  }
  EXPECT_EQ(this->files.Close(handle), kOk);
}

TYPED_TEST(FileServicesContract, MayOpenFilesAndDirectoriesOfTheProcess) {
  const host::Place file = this->Place(this->tree.File("f", "x"));
  for (const host::Access access : {host::Access::kRead, host::Access::kWrite}) {
    EXPECT_EQ(this->files.MayOpen(file, access), kOk);
    EXPECT_EQ(this->files.MayOpen(this->Place(this->tree.Directory("dir")), access), kOk);
    EXPECT_EQ(this->files.MayOpen(host::DirectoryPlace(file), access), kOk);
  }
}

// The free space beside a file, and beside a name where nothing is yet,
// is that of the file system of their directory, in whole blocks, with the
// files that may still be made there where the file system counts them.
TYPED_TEST(FileServicesContract, FreeSpaceIsTheDirectorysFileSystems) {
  const host::Place file = this->Place(this->tree.File("f", "x"));
  const host::Place missing = this->Place(this->tree.Path("nothing"));
  for (const host::Place* place : {&file, &missing}) {
    FreeRoom room{0, 0, 0, false};
    EXPECT_EQ(this->files.FreeSpace(*place, room), kOk);
    EXPECT_GT(room.block, 0u);
    EXPECT_EQ(room.bytes % room.block, 0u);
    EXPECT_NE(room.entries, 0u);  // a fresh directory has room for files, where they are counted
  }
}

// The host's file entries are the file system's: none left once every
// inode is taken, one once one file goes.
TEST(HostFreeSpace, CountsTheFreeFileEntries) {
  test::PrivateTmpfs disk(64 * 1024, 16);
  if (!disk.unavailable().empty()) GTEST_SKIP() << "no private tmpfs (" << disk.unavailable() << ")";
  disk.dir().Write("f", "x");
  ASSERT_NO_FATAL_FAILURE(disk.FillInodes());
  const std::unique_ptr<host::FileServices> files = host::HostFiles();
  const auto entries = [&] {
    host::Place place;
    EXPECT_EQ(files->Resolve(nullptr, disk / "f", place), kOk);
    FreeRoom room;
    EXPECT_EQ(files->FreeSpace(place, room), kOk);
    return room.entries;
  };
  EXPECT_EQ(entries(), 0u);
  ASSERT_EQ(unlink((disk / "fill/inode0").c_str()), 0);
  files->DropPlaces();
  EXPECT_EQ(entries(), 1u);
}

// An overlay copies a file of its lower layer up before it is written: its
// room is the upper layer's, and says so; the upper layer's own does not.
TEST(HostFreeSpace, AnOverlayCopiesFilesUp) {
  test::PrivateTmpfs upper(64 * 1024, 16);
  if (!upper.unavailable().empty()) GTEST_SKIP() << "no private tmpfs (" << upper.unavailable() << ")";
  test::ScratchDir lower, merged;
  lower.Write("f", "x");
  if (const std::string why = upper.MountOverlay(lower.path(), merged.path()); !why.empty())
    GTEST_SKIP() << "no overlay (" << why << ")";
  const std::unique_ptr<host::FileServices> files = host::HostFiles();
  for (const auto& [path, copiesUp] : {std::pair{merged / "f", true}, std::pair{upper / "upper", false}}) {
    host::Place place;
    ASSERT_EQ(files->Resolve(nullptr, path, place), kOk);
    FreeRoom room;
    EXPECT_EQ(files->FreeSpace(place, room), kOk);
    EXPECT_EQ(room.copiesUp, copiesUp) << path;
  }
}

// A file or directory made append-only or immutable (chattr +a, +i) says so,
// where its file system keeps the flags.
TEST(HostIdentity, TellsAppendOnlyAndImmutable) {
  test::PrivateTmpfs disk(64 * 1024, 16);
  if (!disk.unavailable().empty()) GTEST_SKIP() << "no private tmpfs (" << disk.unavailable() << ")";
  const std::string plain = disk.dir().Write("plain", "x");
  const std::string appended = disk.dir().Write("appended", "x");
  const std::string fixed = disk / "fixed";
  ASSERT_EQ(mkdir(fixed.c_str(), 0755), 0);
  const auto set = [](const std::string& path, int flag) {
    const int fd = open(path.c_str(), O_RDONLY);
    int flags = flag;
    const bool done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
  };
  if (!set(appended, FS_APPEND_FL)) GTEST_SKIP() << "no chattr flags on tmpfs here";
  ASSERT_TRUE(set(fixed, FS_IMMUTABLE_FL));
  const std::unique_ptr<host::FileServices> files = host::HostFiles();
  const auto identity = [&](const std::string& path) {
    host::Place place;
    EXPECT_EQ(files->Resolve(nullptr, path, place), kOk);
    return place.identity;
  };
  EXPECT_TRUE(!identity(plain).appendOnly && !identity(plain).immutable);
  EXPECT_TRUE(identity(appended).appendOnly && !identity(appended).immutable);
  EXPECT_TRUE(identity(fixed).immutable && !identity(fixed).appendOnly);
  ASSERT_TRUE(set(appended, 0) && set(fixed, 0));
}

// The modification time is set with the access time, now: some file
// systems (FUSE's bindfs) drop a modification time set alone.
TEST(HostStamp, GivesTheAccessTimeWithIt) {
  test::ScratchDir dir;
  const std::string path = dir.Write("stamped", "x");
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
  const std::unique_ptr<host::FileServices> files = host::HostFiles();
  host::Place place;
  ASSERT_EQ(files->Resolve(nullptr, path, place), kOk);
  host::Handle handle = host::kNoHandle;
  FileIdentity opened;
  ASSERT_EQ(files->Open(place, host::Access::kWrite, handle, opened), kOk);
  const time_t before = time(nullptr);
  EXPECT_EQ(files->SetStamp(handle, {{981173106, 123456789}}), kOk);
  EXPECT_EQ(files->Close(handle), kOk);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 981173106);
  EXPECT_GE(st.st_atim.tv_sec, before);
}

TYPED_TEST(FileServicesContract, RenameReplacesTheTargetAndRemoveTakesTheName) {
  const std::string from = this->tree.File("from", "new"), to = this->tree.File("to", "old");
  const uint64_t inode = this->Identity(from).inode;
  const host::Place target = this->Place(to);
  EXPECT_EQ(this->files.Rename(this->Place(from), target), kOk);
  EXPECT_EQ(this->Content(to), "new");
  EXPECT_EQ(this->Identity(to).inode, inode);
  EXPECT_FALSE(this->Place(from).present);
  EXPECT_EQ(this->files.Remove(target), kOk);
  EXPECT_FALSE(this->Place(to).present);
  EXPECT_EQ(this->files.Remove(target), kNoFile);
}

TYPED_TEST(FileServicesContract, ListGivesTheNamesInADirectory) {
  const std::string dir = this->tree.Directory("dir");
  this->tree.File("dir/a", "");
  this->tree.File("dir/B", "");
  this->tree.File("dir/sub/deep", "");
  const std::string empty = this->tree.Directory("empty");
  const std::vector<std::string>* names = nullptr;
  EXPECT_EQ(this->files.List(this->Place(dir), names), kOk);
  ASSERT_NE(names, nullptr);
  std::vector<std::string> sorted = *names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"B", "a", "sub"}));
  EXPECT_EQ(this->files.List(this->Place(empty), names), kOk);
  ASSERT_NE(names, nullptr);
  EXPECT_TRUE(names->empty());
  // What another process makes meanwhile is found once what was found there is let go.
  host::Place missing;
  EXPECT_EQ(this->files.Resolve(nullptr, dir + "/c", missing), kOk);
  EXPECT_FALSE(missing.present);
  this->tree.File("dir/c", "");
  this->files.Forget(this->Place(dir));
  EXPECT_TRUE(this->Place(dir + "/c").present);
  EXPECT_EQ(this->files.List(this->Place(dir), names), kOk);
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->size(), 4u);
}

// A relative path starts at the working directory, or at a directory place;
// "." is that directory, ".." the one above it.
TYPED_TEST(FileServicesContract, PathsStartFromTheWorkingDirectoryOrAPlace) {
  this->tree.File("work/sub/file", "x");
  this->tree.ChangeDirectory("work");
  host::Place here, file, up;
  EXPECT_EQ(this->files.Resolve(nullptr, ".", here), kOk);
  EXPECT_TRUE(here.present && here.identity.directory);
  EXPECT_EQ(here.path, this->tree.Path("work"));
  EXPECT_EQ(this->files.Resolve(nullptr, "sub/file", file), kOk);
  EXPECT_EQ(file.path, this->tree.Path("work/sub/file"));
  const host::Place sub = this->Place(this->tree.Path("work/sub"));
  EXPECT_EQ(this->files.Resolve(&sub, "file", file), kOk);
  EXPECT_TRUE(SameFile(file.identity, this->Identity(this->tree.Path("work/sub/file"))));
  EXPECT_EQ(this->files.Resolve(&sub, "..", up), kOk);
  EXPECT_TRUE(SameFile(up.identity, here.identity));
  EXPECT_EQ(this->files.Resolve(&file, "x", up), kNoPath);  // a file is no directory to start from
}

TYPED_TEST(FileServicesContract, TerminalModeLeavesFilesAndDevicesAsTheyAre) {
  for (const std::string& path : {this->tree.File("f", "abc"), this->tree.Device()}) {
    const host::Handle handle = this->Open(path);
    EXPECT_EQ(this->files.SetTerminal(handle, nullptr), kOk) << path;
    EXPECT_EQ(this->files.Close(handle), kOk);
  }
  EXPECT_EQ(this->Content(this->tree.Path("f")), "abc");
}

// A serial port hands out every byte as it came: no translation, and a
// Ctrl-Z is data.  What is no terminal cannot be a port.
TYPED_TEST(FileServicesContract, SerialPortsAreTerminalsReadRaw) {
  const std::string port = this->tree.Terminal();
  if (port.empty()) GTEST_SKIP() << "no pseudo-terminals";
  const host::SerialSettings settings{19200, 'E', 7, 2};
  host::Handle handle = this->Open(port);
  ASSERT_EQ(this->files.SetTerminal(handle, &settings), kOk);
  this->tree.Feed("A\r\x1a");
  std::string bytes;
  char buffer[3];
  size_t got = 0;
  while (bytes.size() < 3 && this->files.Read(handle, buffer, 3 - bytes.size(), got) == kOk && got != 0)
    bytes.append(buffer, got);
  EXPECT_EQ(bytes, "A\r\x1a");
  EXPECT_EQ(this->files.Close(handle), kOk);

  handle = this->Open(this->tree.File("plain", "x"));
  try {
    (void)this->files.SetTerminal(handle, &settings);
    ADD_FAILURE() << "a plain file set up as a serial port";
  } catch (const CriticalError& critical) {
    EXPECT_EQ(critical.code, kGeneralFailure);
    EXPECT_FALSE(critical.disk);
  }
  EXPECT_EQ(this->files.Close(handle), kOk);
}

// The tree has no links: there a name is always its own file.
TYPED_TEST(FileServicesContract, LinksAreFollowedToTheFileTheyLeadTo) {
  const std::string file = this->tree.File("dir/file", "x");
  EXPECT_EQ(this->Place(file).path, file);
  if constexpr (!TypeParam::kHasLinks) return;

  // A linked directory on the way, and a link to a file through it.
  this->tree.Link("linked", "dir");
  const std::string link = this->tree.Link("link", "linked/./file");
  const host::Place through = this->Place(link);
  EXPECT_TRUE(through.present && through.identity.regular);
  EXPECT_TRUE(SameFile(through.identity, this->Identity(file)));
  EXPECT_EQ(through.path, file);
  EXPECT_EQ(through.name, "file");

  // A link that leads nowhere stands for itself, and its name is taken;
  // removing it removes the link alone.
  const std::string dangling = this->tree.Link("dangling", "nowhere");
  const host::Place nowhere = this->Place(dangling);
  EXPECT_FALSE(nowhere.present);
  EXPECT_EQ(nowhere.path, dangling);
  host::Handle handle = 7;
  host::Place made;
  EXPECT_EQ(this->files.Create(nowhere, "dangling", 0600, made, handle), kTaken);
  EXPECT_EQ(this->files.Remove(nowhere), kOk);
  EXPECT_EQ(this->Content(file), "x");
}

// The attributes given are those the source carries, no more: the target's
// own go.  A source without any has none to give.
TYPED_TEST(FileServicesContract, CopyAttributesMakesTheFileCarryTheSources) {
  const std::string from = this->tree.File("from", "x"), to = this->tree.File("to", "y");
  const std::string plain = this->tree.File("plain", "");
  if (!this->tree.SetAttribute(from, "user.board", "menu")) GTEST_SKIP() << "no user attributes on this file system";
  ASSERT_TRUE(this->tree.SetAttribute(from, "user.theme", "xmas"));
  ASSERT_TRUE(this->tree.SetAttribute(to, "user.stale", "old"));
  const host::Handle handle = this->Open(to);
  EXPECT_EQ(this->files.CopyAttributes(this->Place(from), handle), kOk);
  EXPECT_EQ(this->tree.Attributes(to), (AttributeMap{{"user.board", "menu"}, {"user.theme", "xmas"}}));
  EXPECT_EQ(this->files.CopyAttributes(this->Place(plain), handle), kOk);
  EXPECT_EQ(this->tree.Attributes(to), AttributeMap{});
  if (this->tree.RefuseAttribute("user.theme")) {
    EXPECT_EQ(this->files.CopyAttributes(this->Place(from), handle), kNotCarried);
  }
  EXPECT_EQ(this->files.Close(handle), kOk);
  EXPECT_EQ(this->Content(to), "y");
}

// A refusal names the link it met; any other refusal names none.  Only a
// run as root refuses a link that no sticky directory holds.
TYPED_TEST(FileServicesContract, ARefusedPlaceNamesTheLinkItMet) {
  host::Place place;
  EXPECT_EQ(this->files.Resolve(nullptr, this->tree.Path("nodir/x"), place), kNoPath);
  EXPECT_FALSE(place.refused);
  if constexpr (!TypeParam::kHasLinks) return;
  if (geteuid() != 0) GTEST_SKIP() << "only a run as root refuses these links";

  const std::string secret = this->tree.File("secret", "root's");
  const std::string planted = this->tree.Link("planted", secret);
  ASSERT_EQ(lchown(planted.c_str(), 64001, 64001), 0);
  EXPECT_EQ(this->files.Resolve(nullptr, planted, place), kDenied);
  ASSERT_TRUE(place.refused);
  EXPECT_EQ(place.refused->path, planted);
  EXPECT_EQ(place.refused->owner, 64001u);
  EXPECT_EQ(place.refused->holder, 0u);
  EXPECT_EQ(place.refused->pointsTo, secret);
  EXPECT_EQ(this->files.Resolve(nullptr, this->tree.Path("planted/../secret"), place), kDenied);
  EXPECT_TRUE(place.refused);
}

// Only the host's terminals have modes to put back.
TEST(HostFileServices, ATerminalInRawModeIsPutBackAtClose) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminals";
  const std::string port = ptsname(master);
  const auto files = host::HostFiles();
  host::Place place;
  ASSERT_EQ(files->Resolve(nullptr, port, place), kOk);
  host::Handle handle = host::kNoHandle;
  FileIdentity opened;
  ASSERT_EQ(files->Open(place, host::Access::kRead, handle, opened), kOk);
  termios before {}, during {}, after {};
  ASSERT_EQ(tcgetattr(handle, &before), 0);
  EXPECT_EQ(files->SetTerminal(handle, nullptr), kOk);
  ASSERT_EQ(tcgetattr(handle, &during), 0);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
  const int watcher = open(port.c_str(), O_RDONLY | O_NOCTTY);
  EXPECT_EQ(files->Close(handle), kOk);
  ASSERT_EQ(tcgetattr(watcher, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  close(watcher);
  close(master);
}

}  // namespace
