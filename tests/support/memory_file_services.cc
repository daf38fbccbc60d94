#include "support/memory_file_services.h"

#include <algorithm>
#include <cstring>

namespace test {

namespace {

constexpr host::DosStatus kNoFile{host::kFileNotFound, host::kFileNotFound};
constexpr host::DosStatus kNoPath{host::kPathNotFound, host::kPathNotFound};
constexpr host::DosStatus kDenied{host::kAccessDenied, host::kAccessDenied};
constexpr host::DosStatus kBadHandle{host::kInvalidHandle, host::kInvalidHandle};
constexpr uint32_t kDirectoryMode = 040755;
constexpr uint32_t kFileMode = 0100644;
constexpr uint32_t kDeviceMode = 020666;

// The directory that holds `path`; "/" for the root and its children.
std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

}  // namespace

MemoryFileServices::Node& MemoryFileServices::Add(const std::string& path, Kind kind) {
  if (path != "/") AddDirectory(Parent(path));
  Node& node = nodes_[path];
  if (node.inode == 0) node.inode = nextInode_++;
  node.kind = kind;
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

void MemoryFileServices::SetMode(const std::string& path, uint32_t mode, uint32_t owner) {
  auto found = nodes_.find(path);
  if (found == nodes_.end()) return;
  found->second.mode = mode;
  found->second.owner = owner;
}

void MemoryFileServices::SetCurrentDirectory(const std::string& path) {
  AddDirectory(path);
  currentDirectory_ = path;
}

void MemoryFileServices::Clear() {
  nodes_ = {{"/", Node{Kind::kDirectory, {}, {}, 1, {}, 0, 0}}};
  open_.clear();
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

host::DosStatus MemoryFileServices::Missing(const std::string& path) const {
  return IsDirectory(Parent(path)) ? kNoFile : kNoPath;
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

host::DosStatus MemoryFileServices::Create(const std::string& path, bool exclusive, host::Handle& handle) {
  handle = host::kNoHandle;
  if (!IsDirectory(Parent(path))) return kNoPath;
  auto found = nodes_.find(path);
  if (found != nodes_.end()) {
    if (exclusive) return {host::kAccessDenied, host::kFileExists};
    if (found->second.kind == Kind::kDirectory) return kDenied;
    found->second.content.clear();
  } else {
    Add(path, Kind::kFile);
  }
  handle = Adopt(path, true);
  return {};
}

host::DosStatus MemoryFileServices::CreateNew(const std::string& path, uint32_t, host::Handle& handle) {
  return Create(path, true, handle);
}

host::DosStatus MemoryFileServices::CreateTruncate(const std::string& path, host::Handle& handle) {
  return Create(path, false, handle);
}

host::DosStatus MemoryFileServices::Read(host::Handle handle, void* buffer, size_t size, size_t& got) {
  got = 0;
  Node* node = NodeOf(handle);
  if (node == nullptr) return kBadHandle;
  OpenFile& file = open_[handle];
  if (node->kind == Kind::kDirectory || file.writing) return kDenied;
  got = std::min(size, node->content.size() - std::min(file.position, node->content.size()));
  if (got != 0) std::memcpy(buffer, node->content.data() + file.position, got);
  file.position += got;
  return {};
}

host::DosStatus MemoryFileServices::Write(host::Handle handle, const void* buffer, size_t size, size_t& put) {
  put = 0;
  Node* node = NodeOf(handle);
  if (node == nullptr) return kBadHandle;
  OpenFile& file = open_[handle];
  if (!file.writing) return kDenied;
  node->content.append(static_cast<const char*>(buffer), size);
  file.position += size;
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

host::DosStatus MemoryFileServices::SetOwnership(host::Handle handle, const host::FileIdentity&) {
  return NodeOf(handle) != nullptr ? host::DosStatus{} : kBadHandle;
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
  identity.mode = identity.directory ? kDirectoryMode : identity.regular ? kFileMode : kDeviceMode;
  if (node.mode != 0) identity.mode = (identity.mode & ~07777u) | node.mode;
  identity.owner = node.owner;
  identity.stamp = node.stamp;
  return {};
}

host::DosStatus MemoryFileServices::MayWrite(const std::string& path) {
  auto found = nodes_.find(path);
  if (found == nodes_.end()) return Missing(path);
  return found->second.kind != Kind::kDirectory ? host::DosStatus{} : kDenied;
}

host::DosStatus MemoryFileServices::FollowLinks(const std::string& path, std::string& resolved) {
  if (!Exists(path)) return Missing(path);
  resolved = path;
  return {};
}

host::DosStatus MemoryFileServices::Rename(const std::string& from, const std::string& to) {
  auto found = nodes_.find(from);
  if (found == nodes_.end()) return Missing(from);
  if (!IsDirectory(Parent(to)) || IsDirectory(to)) return kDenied;
  Node node = std::move(found->second);
  nodes_.erase(found);
  nodes_[to] = std::move(node);
  return {};
}

host::DosStatus MemoryFileServices::Remove(const std::string& path) {
  auto found = nodes_.find(path);
  if (found == nodes_.end()) return Missing(path);
  if (found->second.kind == Kind::kDirectory) return kDenied;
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
