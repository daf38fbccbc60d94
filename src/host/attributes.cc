#include "host/attributes.h"

#include <fcntl.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace host {

namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";

// The access control list's stored form: a version, then entries of a
// tag, the permission bits and an id (linux/posix_acl_xattr.h).
constexpr uint32_t kAclVersion = 2;
constexpr uint16_t kUser = 0x02, kGroupObject = 0x04, kGroup = 0x08, kMask = 0x10;
constexpr uint16_t kWrite = 0x02;
constexpr size_t kHeaderSize = 4, kEntrySize = 8;

// The whole result of a list or get call that is first asked for its
// size; the size is asked again while the value grows between the calls.
template <class Call>
int ReadWhole(Call call, std::string& bytes) {
  for (;;) {
    const ssize_t size = call(nullptr, 0);
    if (size < 0) return errno;
    bytes.resize(static_cast<size_t>(size));
    const ssize_t got = call(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
}

std::vector<std::string> SplitNames(const std::string& list) {
  std::vector<std::string> names;
  for (size_t at = 0; at < list.size();) {
    const size_t end = list.find('\0', at);
    names.push_back(list.substr(at, end - at));
    at = end == std::string::npos ? list.size() : end + 1;
  }
  return names;
}

bool Absent(int err) { return err == ENOTSUP || err == ENODATA; }

uint16_t Read16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

uint32_t Read32(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(Read16(bytes, at)) | static_cast<uint32_t>(Read16(bytes, at + 2)) << 16;
}

}  // namespace

int GiveAttributes(int from, int to) {
  // A handle opened only to name its file (O_PATH) is read through the
  // kernel's link to it; any other on itself.
  const int status = fcntl(from, F_GETFL);
  if (status < 0) return errno;
  const bool named = (status & O_PATH) != 0;
  const std::string source = "/proc/self/fd/" + std::to_string(from);
  std::string list;
  if (int err = ReadWhole([&](char* b, size_t n) { return named ? listxattr(source.c_str(), b, n)
                                                                : flistxattr(from, b, n); },
                          list);
      err != 0)
    return err == ENOTSUP ? 0 : err;
  const std::vector<std::string> names = SplitNames(list);
  for (const std::string& name : names) {
    std::string value, present;
    if (int err = ReadWhole([&](char* b, size_t n) { return named ? getxattr(source.c_str(), name.c_str(), b, n)
                                                                  : fgetxattr(from, name.c_str(), b, n); },
                            value);
        err != 0)
      return err;
    if (ReadWhole([&](char* b, size_t n) { return fgetxattr(to, name.c_str(), b, n); }, present) == 0 &&
        present == value)
      continue;
    if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return errno;
  }
  std::string own;
  if (int err = ReadWhole([&](char* b, size_t n) { return flistxattr(to, b, n); }, own); err != 0)
    return err == ENOTSUP ? 0 : err;
  for (const std::string& name : SplitNames(own)) {
    bool kept = false;
    for (const std::string& wanted : names) kept = kept || wanted == name;
    if (!kept && fremovexattr(to, name.c_str()) != 0 && errno != ENODATA) return errno;
  }
  return 0;
}

int AclGrantsOthersWrite(int fd, uid_t owner, bool& grants) {
  grants = false;
  std::string acl;
  if (int err = ReadWhole([&](char* b, size_t n) { return fgetxattr(fd, kAccessAcl, b, n); }, acl); err != 0)
    return Absent(err) ? 0 : err;
  if (acl.size() < kHeaderSize || Read32(acl, 0) != kAclVersion) return EINVAL;
  bool mask = true, named = false;
  for (size_t at = kHeaderSize; at + kEntrySize <= acl.size(); at += kEntrySize) {
    const uint16_t tag = Read16(acl, at), bits = Read16(acl, at + 2);
    const uint32_t id = Read32(acl, at + 4);
    if (tag == kMask) mask = (bits & kWrite) != 0;
    const bool other = tag == kGroupObject || tag == kGroup || (tag == kUser && id != owner);
    if (other && (bits & kWrite)) named = true;
  }
  grants = named && mask;
  return 0;
}

}  // namespace host
