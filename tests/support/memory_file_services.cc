#include "support/memory_file_services.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace test {

namespace {

constexpr host::DosStatus kNoFile{host::kFileNotFound, host::kFileNotFound};
constexpr host::DosStatus kNoPath{host::kPathNotFound, host::kPathNotFound};
constexpr host::DosStatus kIsDirectory{host::kAccessDenied, host::kOtherRefusal};
constexpr host::DosStatus kBadHandle{host::kInvalidHandle, host::kInvalidHandle};
// The bits a new node gets, as under a umask of 022.
constexpr uint32_t kDirectoryBits = 0755;
constexpr uint32_t kFileBits = 0644;
constexpr uint32_t kDeviceBits = 0666;

// The directory that holds `path`; "/" for the root and its children.
std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

}  // namespace

MemoryFileServices::Node& MemoryFileServices::Add(const std::string& path, Kind kind) {
  if (path != "/") AddDirectory(Parent(path));
  Node& node = nodes_[path];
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

void MemoryFileServices::SetContent(const std::string& path, std::string_view content) {
  auto found = nodes_.find(path);
  if (found == nodes_.end()) return;
  found->second.content.assign(content.data(), content.size());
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
}

void MemoryFileServices::Clear() {
  nodes_.clear();
  nextInode_ = 1;
  Add("/", Kind::kDirectory);
  open_.clear();
  serialSettings_.clear();
  currentDirectory_ = "/";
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

host::DosStatus MemoryFileServices::Missing(const std::string& path) const {
  // The nearest part on the way that exists tells: a file there is no directory.
  for (std::string above = Parent(path);; above = Parent(above)) {
    if (Exists(above)) return IsDirectory(above) ? kNoFile : kNoPath;
    if (above == "/") return kNoFile;
  }
}

host::Handle MemoryFileServices::Adopt(const std::string& path, bool writing) {
  const host::Handle handle = nextHandle_++;
  open_[handle] = OpenFile{path, 0, writing};
  return handle;
}

MemoryFileServices::Node* MemoryFileServices::NodeOf(host::Handle handle) {
  auto file = open_.find(handle);
  if (file == open_.end()) return nullptr;
  auto node = nodes_.find(file->second.path);
  return node == nodes_.end() ? nullptr : &node->second;
}

host::DosStatus MemoryFileServices::OpenRead(const std::string& path, host::Handle& handle) {
  handle = host::kNoHandle;
  if (!Exists(path)) return Missing(path);
  handle = Adopt(path, false);
  return {};
}

host::DosStatus MemoryFileServices::Create(const std::string& path, bool exclusive, uint32_t permissions,
                                           host::Handle& handle) {
  handle = host::kNoHandle;
  if (!IsDirectory(Parent(path))) return Missing(path);
  auto found = nodes_.find(path);
  if (found != nodes_.end()) {
    if (exclusive) return {host::kAccessDenied, host::kFileExists};
    if (found->second.kind == Kind::kDirectory) return kIsDirectory;
    found->second.content.clear();
  } else {
    Add(path, Kind::kFile).permissions = permissions;
  }
  handle = Adopt(path, true);
  return {};
}

host::DosStatus MemoryFileServices::CreateNew(const std::string& path, uint32_t mode, host::Handle& handle) {
  return Create(path, true, mode & 0777 & ~uint32_t{022}, handle);
}

host::DosStatus MemoryFileServices::OpenTruncate(const std::string& path, host::Handle& handle) {
  handle = host::kNoHandle;
  if (!Exists(path)) return Missing(path);
  return Create(path, false, kFileBits, handle);
}

host::DosStatus MemoryFileServices::OpenSerialPort(const std::string& device, const host::SerialSettings& settings,
                                                   host::Handle& handle) {
  handle = host::kNoHandle;
  auto found = nodes_.find(device);
  if (found == nodes_.end()) return Missing(device);
  if (!found->second.terminal) throw host::CriticalError{host::kGeneralFailure, false};
  serialSettings_[device] = settings;
  handle = Adopt(device, false);
  return {};
}

host::DosStatus MemoryFileServices::Read(host::Handle handle, void* buffer, size_t size, size_t& got) {
  got = 0;
  Node* node = NodeOf(handle);
  if (node == nullptr) return kBadHandle;
  OpenFile& file = open_[handle];
  if (file.writing) return kBadHandle;
  if (node->kind == Kind::kDirectory) return kIsDirectory;
  got = std::min(size, node->content.size() - std::min(file.position, node->content.size()));
  if (got != 0) std::memcpy(buffer, node->content.data() + file.position, got);
  file.position += got;
  return {};
}

host::DosStatus MemoryFileServices::Write(host::Handle handle, const void* buffer, size_t size, size_t& put) {
  put = 0;
  Node* node = NodeOf(handle);
  if (node == nullptr || !open_[handle].writing) return kBadHandle;
  node->content.append(static_cast<const char*>(buffer), size);
  open_[handle].position += size;
  put = size;
  return {};
}

host::DosStatus MemoryFileServices::Close(host::Handle handle) {
  return open_.erase(handle) != 0 ? host::DosStatus{} : kBadHandle;
}

host::DosStatus MemoryFileServices::SetStamp(host::Handle handle, const host::FileStamp& stamp) {
  Node* node = NodeOf(handle);
  if (node == nullptr) return kBadHandle;
  node->stamp = stamp;
  return {};
}

host::DosStatus MemoryFileServices::Identify(host::Handle handle, host::FileIdentity& identity) {
  auto file = open_.find(handle);
  if (file == open_.end()) return kBadHandle;
  return IdentifyPath(file->second.path, identity);
}

host::DosStatus MemoryFileServices::SetOwnership(host::Handle handle, const host::FileIdentity& identity) {
  Node* node = NodeOf(handle);
  if (node == nullptr) return kBadHandle;
  // Only root gives a file away.
  if (geteuid() == 0) {
    node->owner = identity.owner;
    node->group = identity.group;
  }
  node->permissions = identity.mode & 07777;
  return {};
}

host::DosStatus MemoryFileServices::SetRawMode(host::Handle handle) {
  if (NodeOf(handle) == nullptr) return kBadHandle;
  ++rawModes_;
  return {};
}

host::DosStatus MemoryFileServices::CopyAttributes(const std::string& from, host::Handle to) {
  auto source = nodes_.find(from);
  if (source == nodes_.end()) return Missing(from);
  Node* target = NodeOf(to);
  if (target == nullptr) return kBadHandle;
  target->attributes.clear();
  for (const auto& [name, value] : source->second.attributes) {
    if (std::find(refusedAttributes_.begin(), refusedAttributes_.end(), name) != refusedAttributes_.end())
      return {host::kAccessDenied, host::kOtherRefusal};
    target->attributes[name] = value;
  }
  return {};
}

host::DosStatus MemoryFileServices::WritableByOthers(host::Handle handle, bool& others) {
  host::FileIdentity identity;
  if (host::DosStatus status = Identify(handle, identity); !status.ok()) return status;
  others = (identity.mode & 022) != 0;
  return {};
}

host::DosStatus MemoryFileServices::IdentifyPath(const std::string& path, host::FileIdentity& identity) {
  auto found = nodes_.find(path);
  if (found == nodes_.end()) return Missing(path);
  const Node& node = found->second;
  identity = {};
  identity.device = 1;
  identity.inode = node.inode;
  identity.regular = node.kind == Kind::kFile;
  identity.directory = node.kind == Kind::kDirectory;
  identity.characterDevice = node.kind == Kind::kDevice;
  const uint32_t type = identity.directory ? 0040000 : identity.regular ? 0100000 : 0020000;
  identity.mode = type | node.permissions;
  identity.owner = node.owner;
  identity.group = node.group;
  identity.stamp = node.stamp;
  return {};
}

host::DosStatus MemoryFileServices::MayWrite(const std::string& path) {
  return Exists(path) ? host::DosStatus{} : Missing(path);
}

host::DosStatus MemoryFileServices::FollowLinks(const std::string& path, std::string& resolved) {
  if (!Exists(path)) return Missing(path);
  resolved = path;
  return {};
}

host::DosStatus MemoryFileServices::Rename(const std::string& from, const std::string& to) {
  auto found = nodes_.find(from);
  if (found == nodes_.end()) return Missing(from);
  if (!IsDirectory(Parent(to))) return Missing(to);
  if (IsDirectory(to)) return kIsDirectory;
  Node node = std::move(found->second);
  nodes_.erase(found);
  nodes_[to] = std::move(node);
  for (auto& [handle, file] : open_)
    if (file.path == from) file.path = to;
  return {};
}

host::DosStatus MemoryFileServices::Remove(const std::string& path) {
  auto found = nodes_.find(path);
  if (found == nodes_.end()) return Missing(path);
  if (found->second.kind == Kind::kDirectory) return kIsDirectory;
  nodes_.erase(found);
  return {};
}

host::DosStatus MemoryFileServices::ListDirectory(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  if (!IsDirectory(path)) return kNoPath;
  const std::string prefix = path == "/" ? "/" : path + "/";
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
       ++it) {
    const std::string rest = it->first.substr(prefix.size());
    if (!rest.empty() && rest.find('/') == std::string::npos) names.push_back(rest);
  }
  return {};
}

bool MemoryFileServices::TakeRefusedLink(host::RefusedLink&) { return false; }  // the tree has no links

host::DosStatus MemoryFileServices::CurrentDirectory(std::string& path) {
  path = currentDirectory_;
  return {};
}

}  // namespace test
