/*
 * Answers the file-service calls from a tree kept in one map, from absolute path to node. Places
 * reach it through held_ and open handles through open_; both lead to a path, not to a node, so
 * the node is looked up anew on each call and a handle meets whatever now stands at its path.
 * Resolve fills a place that Open, Rename, Remove and the others take, and an inode number tells
 * whether the same node is still there. Places stop leading anywhere once held_ is emptied, so
 * they must then be resolved again.
 */
#include "support/memory_file_services.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "ground/host_path.h"

namespace test {

namespace {

constexpr DosStatus kNoFile{kFileNotFound, kFileNotFound};
constexpr DosStatus kNoPath{kPathNotFound, kPathNotFound};
constexpr DosStatus kIsDirectory{kAccessDenied, kOtherRefusal};
// Has the same value as kIsDirectory, so a caller cannot tell the two refusals apart.
constexpr DosStatus kChanged{kAccessDenied, kOtherRefusal};
constexpr DosStatus kBadHandle{kInvalidHandle, kInvalidHandle};
// The bits a new node gets, as under a umask of 022.
constexpr uint32_t kDirectoryBits = 0755;
constexpr uint32_t kFileBits = 0644;
constexpr uint32_t kDeviceBits = 0666;

}  // namespace

// Adds the directories above first, by mutual recursion with AddDirectory: adding "/a/b" first
// adds "/a" if it is no directory yet. The recursion ends at "/" or at a directory already there.
// The reference returned stays good while other nodes are added, as std::map does not move its
// elements.
MemoryFileServices::Node& MemoryFileServices::Add(const std::string& path, Kind kind) {
  if (path != "/") AddDirectory(ParentPath(path));
  Node& node = nodes_[path];
  // Inode 0 marks a node that the line above has just made. A node already there keeps its inode,
  // owner, content and attributes, and only its kind and permissions are set anew.
  if (node.inode == 0) {
    node.inode = nextInode_++;
    node.owner = static_cast<uint32_t>(geteuid());
    node.group = static_cast<uint32_t>(getegid());
  }
  node.kind = kind;
  node.permissions = kind == Kind::kDirectory ? kDirectoryBits : kind == Kind::kFile ? kFileBits : kDeviceBits;
  return node;
}

void MemoryFileServices::AddDirectory(const std::string& path) {
  // A directory already there is left alone, so its permissions are not reset each time something
  // is added below it.
  if (!IsDirectory(path)) Add(path, Kind::kDirectory);
}

void MemoryFileServices::AddFile(const std::string& path, std::string_view content) {
  Add(path, Kind::kFile).content = std::string(content);
}

void MemoryFileServices::AddDevice(const std::string& path, std::string_view content) {
  Add(path, Kind::kDevice).content = std::string(content);
}

void MemoryFileServices::AddTerminal(const std::string& path, std::string_view content) {
  Node& node = Add(path, Kind::kDevice);
  node.content = std::string(content);
  node.terminal = true;
}

void MemoryFileServices::ReplaceFile(const std::string& path, std::string_view content) {
  // Erasing first makes Add give a new inode. A place resolved earlier then fails in Open with
  // kChanged, while AddFile over the same path would keep the inode and let it open.
  nodes_.erase(path);
  AddFile(path, content);
}

void MemoryFileServices::SetContent(const std::string& path, std::string_view content) {
  auto found = nodes_.find(path);
  if (found == nodes_.end()) return;
  found->second.content.assign(content.data(), content.size());
  // Without the rewind a handle that has read 8 bytes would skip the first 8 of the new content.
  for (auto& [handle, file] : open_)
    if (file.path == path) file.position = 0;
}

void MemoryFileServices::SetAttribute(const std::string& path, const std::string& name, std::string_view value) {
  auto found = nodes_.find(path);
  if (found != nodes_.end()) found->second.attributes[name] = std::string(value);
}

std::map<std::string, std::string> MemoryFileServices::Attributes(const std::string& path) const {
  auto found = nodes_.find(path);
  return found == nodes_.end() ? std::map<std::string, std::string>{} : found->second.attributes;
}

void MemoryFileServices::SetCurrentDirectory(const std::string& path) {
  AddDirectory(path);
  currentDirectory_ = path;
  held_.clear();
}

void MemoryFileServices::Clear() {
  nodes_.clear();
  // Set before the root is added, which so gets inode 1. nextHandle_ is not set back, so a handle
  // from before the clearing is not given out again.
  nextInode_ = 1;
  Add("/", Kind::kDirectory);
  open_.clear();
  held_.clear();
  serialSettings_.clear();
  currentDirectory_ = "/";
  armed_.clear();
}

std::map<std::string, std::string> MemoryFileServices::Contents() const {
  std::map<std::string, std::string> contents;
  for (const auto& [path, node] : nodes_) contents[path] = node.kind == Kind::kDirectory ? "/" : node.content;
  return contents;
}

bool MemoryFileServices::Exists(const std::string& path) const { return nodes_.count(path) != 0; }

bool MemoryFileServices::IsDirectory(const std::string& path) const {
  auto found = nodes_.find(path);
  return found != nodes_.end() && found->second.kind == Kind::kDirectory;
}

const host::SerialSettings* MemoryFileServices::SerialSettingsOf(const std::string& path) const {
  auto found = serialSettings_.find(path);
  return found == serialSettings_.end() ? nullptr : &found->second;
}

FileIdentity MemoryFileServices::IdentityOf(const std::string& path) const {
  // The path must be in the tree, as at() throws std::out_of_range for one that is not.
  const Node& node = nodes_.at(path);
  FileIdentity identity;
  // All nodes share one device number, so the inode alone tells them apart.
  identity.device = 1;
  identity.inode = node.inode;
  identity.regular = node.kind == Kind::kFile;
  identity.directory = node.kind == Kind::kDirectory;
  identity.characterDevice = node.kind == Kind::kDevice;
  identity.deviceNumber = identity.characterDevice ? node.inode : 0;  // each device a number of its own
  // The POSIX file type bits for a directory, a regular file and a character device. A new file's
  // mode is thus 0100000 | 0644 = 0100644.
  const uint32_t type = identity.directory ? 0040000 : identity.regular ? 0100000 : 0020000;
  identity.mode = type | node.permissions;
  identity.owner = node.owner;
  identity.group = node.group;
  identity.size = identity.regular ? node.content.size() : 0;
  identity.stamp = node.stamp;
  return identity;
}

// Takes a new number on each call, even for a path already held. The numbers come from the same
// counter as Adopt's, so a place's handle is never also an open one.
host::Handle MemoryFileServices::Hold(const std::string& path) {
  const host::Handle handle = nextHandle_++;
  held_[handle] = path;
  return handle;
}

// An empty name stands for what place.file holds, and "." for the directory itself. Otherwise the
// name is joined to the directory's path: a handle on "/a" with the name "b" gives "/a/b". The
// path need not exist, so callers check it.
std::string MemoryFileServices::PathOf(const host::Place& place) const {
  if (place.name.empty() || place.name == ".") {
    auto found = held_.find(place.name.empty() ? place.file : place.directory);
    return found == held_.end() ? std::string() : found->second;
  }
  auto directory = held_.find(place.directory);
  return directory == held_.end() ? std::string() : ChildPath(directory->second, place.name);
}

host::Handle MemoryFileServices::Adopt(const std::string& path, bool writing) {
  const host::Handle handle = nextHandle_++;
  open_[handle] = OpenFile{path, 0, writing};
  return handle;
}

// Gives nullptr for a handle that is not open and also for an open one whose path has left the
// tree, so callers answer kBadHandle in both cases.
MemoryFileServices::Node* MemoryFileServices::NodeOf(host::Handle handle) {
  auto file = open_.find(handle);
  if (file == open_.end()) return nullptr;
  auto node = nodes_.find(file->second.path);
  return node == nodes_.end() ? nullptr : &node->second;
}

// Walks the path part by part, keeping the directory reached, the last name in it and the full
// path in `at`. From "/", "a/b/c" ends with directory "/a/b" and name "c". `from` must not point
// to `place`, which is emptied before `from` is read.
DosStatus MemoryFileServices::Resolve(const host::Place* from, std::string_view path, host::Place& place) {
  place = {};
  std::string at = !path.empty() && path[0] == '/' ? "/" : from ? PathOf(*from) : currentDirectory_;
  if (!IsDirectory(at)) return kNoPath;
  const std::vector<std::string> parts = HostPathParts(path);
  std::string directory = at, name = ".";
  for (size_t i = 0; i < parts.size(); ++i) {
    // What the walk has reached must be a directory before it can go on, so a part below a regular
    // file gives kNoPath.
    if (i > 0 && !IsDirectory(at)) return kNoPath;
    directory = at;
    name = parts[i];
    at = name == ".." ? ParentPath(at) : ChildPath(at, name);
    // A step up has no name within its parent, so the place becomes the parent itself under the
    // name ".": from "/", "a/.." gives directory "/" and name ".".
    if (name == "..") {
      directory = at;
      name = ".";
    }
    if (i + 1 < parts.size() && !Exists(at)) return kNoPath;
  }
  place.directory = Hold(directory);
  place.name = name;
  place.holder = IdentityOf(directory);
  place.path = at;
  // A missing last part is no failure: the place has its directory handle and name, from which
  // Create can work, but no identity.
  if (!Exists(at)) return {};
  place.present = true;
  place.identity = IdentityOf(at);
  place.file = name == "." ? place.directory : Hold(at);
  return {};
}

DosStatus MemoryFileServices::List(const host::Place& directory, const std::vector<std::string>*& names) {
  names = nullptr;
  const std::string path = PathOf(directory);
  if (!IsDirectory(path)) return kNoPath;
  // Only the first listing of a directory reads the tree. Later calls give the same names,
  // whatever was added or removed since, until Forget or DropPlaces erases the listing; `names`
  // points into it and is good only that long.
  const auto [listing, fresh] = listings_.try_emplace(path);
  const std::string prefix = ChildPath(path, "");
  for (auto it = nodes_.lower_bound(prefix);
       fresh && it != nodes_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    // Paths with the same prefix stand together in the sorted map. With the prefix "/a/", "/a/b"
    // leaves "b", which is kept, and "/a/b/c" leaves "b/c", which lies deeper and is passed over.
    const std::string rest = it->first.substr(prefix.size());
    if (!rest.empty() && rest.find('/') == std::string::npos) listing->second.push_back(rest);
  }
  names = &listing->second;
  return {};
}

DosStatus MemoryFileServices::Open(const host::Place& place, host::Access access, host::Handle& handle,
                                         FileIdentity& opened) {
  handle = host::kNoHandle;
  if (!place.present) return kNoFile;
  const std::string path = PathOf(place);
  // Refuses a place whose name has since lost its node or been given another one.
  if (!Exists(path) || nodes_[path].inode != place.identity.inode) return kChanged;
  const bool writing = access == host::Access::kWrite;
  Node& node = nodes_[path];
  if (writing && node.kind == Kind::kDirectory) return kIsDirectory;
  // Emptied before the identity is taken, so `opened` reports size 0. A device keeps its content.
  if (writing && node.kind == Kind::kFile) node.content.clear();
  opened = IdentityOf(path);
  handle = Adopt(path, writing);
  return {};
}

DosStatus MemoryFileServices::Create(const host::Place& place, std::string_view name, uint32_t mode,
                                           host::Place& made, host::Handle& handle) {
  handle = host::kNoHandle;
  const std::string text(name);  // before `made`, which `name` may be part of, is written
  auto directory = held_.find(place.directory);
  if (directory == held_.end() || !IsDirectory(directory->second)) return kNoPath;
  const std::string path = ChildPath(directory->second, text);
  if (Exists(path)) return {kAccessDenied, kFileExists};
  // A mode of 0666 becomes 0644, as under the umask that the constants above follow.
  Add(path, Kind::kFile).permissions = mode & 0777 & ~uint32_t{022};
  made = {};
  made.directory = place.directory;
  made.name = text;
  made.present = true;
  made.identity = IdentityOf(path);
  made.holder = place.holder;
  made.path = path;
  handle = Adopt(path, true);
  return {};
}

DosStatus MemoryFileServices::Rename(const host::Place& from, const host::Place& to) {
  const std::string source = PathOf(from), target = PathOf(to);
  auto found = nodes_.find(source);
  if (found == nodes_.end()) return kNoFile;
  if (!IsDirectory(ParentPath(target))) return kNoPath;
  if (IsDirectory(target)) return kIsDirectory;
  // Moved out before the erase destroys it. The node keeps its inode, and replaces a file already
  // at the target.
  Node node = std::move(found->second);
  nodes_.erase(found);
  nodes_[target] = std::move(node);
  // Handles open on the source follow it to the new name; otherwise NodeOf would no longer find
  // their node.
  for (auto& [handle, file] : open_)
    if (file.path == source) file.path = target;
  return {};
}

DosStatus MemoryFileServices::Remove(const host::Place& place) {
  auto found = nodes_.find(PathOf(place));
  if (found == nodes_.end()) return kNoFile;
  if (found->second.kind == Kind::kDirectory) return kIsDirectory;
  // Handles still open on the path answer kBadHandle from now on, unless a new node takes the
  // name.
  nodes_.erase(found);
  return {};
}

// Only existence counts here; the access asked for is not looked at.
DosStatus MemoryFileServices::MayOpen(const host::Place& place, host::Access) {
  return Exists(PathOf(place)) ? DosStatus{} : kNoFile;
}

DosStatus MemoryFileServices::FreeSpace(const host::Place& place, FreeRoom& room) {
  if (held_.count(place.directory) == 0) return kNoPath;
  room = room_;
  return {};
}

DosStatus MemoryFileServices::CopyAttributes(const host::Place& from, host::Handle to) {
  auto source = nodes_.find(PathOf(from));
  if (source == nodes_.end()) return kNoFile;
  Node* target = NodeOf(to);
  if (target == nullptr) return kBadHandle;
  target->attributes.clear();
  for (const auto& [name, value] : source->second.attributes) {
    // Attributes come in order of name, so those before a refused one have already been given when
    // the call fails.
    if (std::find(refusedAttributes_.begin(), refusedAttributes_.end(), name) != refusedAttributes_.end())
      return {kAccessDenied, kOtherRefusal};
    if (name != "security.capability") target->attributes[name] = value;
  }
  return {};
}

// A lock is an open handle on the directory; another run's is a lock
// taken here by a test, until it closes it.
DosStatus MemoryFileServices::Lock(const host::Place& directory, host::Handle& lock) {
  lock = host::kNoHandle;
  const std::string path = PathOf(directory);
  if (!IsDirectory(path)) return kNoPath;
  // Any open handle on the directory counts as a lock, also one that Open gave for reading, and
  // Close on it frees the directory.
  for (const auto& [handle, open] : open_)
    if (open.path == path) return {kAccessDenied, kLockViolation};
  lock = Adopt(path, false);
  return {};
}

// Only notes the path as it is at this call; nothing is removed. A null place clears it.
void MemoryFileServices::RemoveOnEndSignal(const host::Place* place) { armed_ = place ? PathOf(*place) : ""; }

DosStatus MemoryFileServices::Read(host::Handle handle, void* buffer, size_t size, size_t& got) {
  got = 0;
  Node* node = NodeOf(handle);
  if (node == nullptr) return kBadHandle;
  OpenFile& file = open_[handle];
  if (file.writing) return kBadHandle;
  if (node->kind == Kind::kDirectory) return kIsDirectory;
  // With 10 bytes of content, position 8 and size 5, this gives min(5, 10 - 8) = 2. The inner min
  // keeps the subtraction from wrapping when the content has become shorter than the position, as
  // after another Open for writing.
  got = std::min(size, node->content.size() - std::min(file.position, node->content.size()));
  if (got != 0) std::memcpy(buffer, node->content.data() + file.position, got);
  file.position += got;
  return {};
}

DosStatus MemoryFileServices::Write(host::Handle handle, const void* buffer, size_t size, size_t& put) {
  put = 0;
  Node* node = NodeOf(handle);
  if (node == nullptr || !open_[handle].writing) return kBadHandle;
  // Adds at the end whatever the position, and takes all bytes at once, so a short write does not
  // occur here.
  node->content.append(static_cast<const char*>(buffer), size);
  open_[handle].position += size;
  put = size;
  return {};
}

DosStatus MemoryFileServices::Close(host::Handle handle) {
  return open_.erase(handle) != 0 ? DosStatus{} : kBadHandle;
}

DosStatus MemoryFileServices::SetStamp(host::Handle handle, const FileStamp& stamp) {
  Node* node = NodeOf(handle);
  if (node == nullptr) return kBadHandle;
  node->stamp = stamp;
  return {};
}

DosStatus MemoryFileServices::SetOwnership(host::Handle handle, const FileIdentity& identity) {
  Node* node = NodeOf(handle);
  if (node == nullptr) return kBadHandle;
  // Only root gives a file away.
  if (geteuid() == 0) {
    node->owner = identity.owner;
    node->group = identity.group;
  }
  // Keeps the permission bits and the sticky bit, and drops the file type, set-user-ID and
  // set-group-ID bits: 0104755 becomes 0755.
  node->permissions = identity.mode & 01777;
  return {};
}

DosStatus MemoryFileServices::SetTerminal(host::Handle handle, const host::SerialSettings* settings) {
  Node* node = NodeOf(handle);
  if (node == nullptr) return kBadHandle;
  if (!node->terminal) {
    if (settings) throw CriticalError{kGeneralFailure, false};
    return {};
  }
  if (settings) serialSettings_[open_[handle].path] = *settings;
  // Counts each call on a terminal, with settings or without.
  ++rawModes_;
  return {};
}

}  // namespace test
