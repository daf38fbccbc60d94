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

constexpr char kCapability[] = "security.capability";

// The whole result of a list or get call that is first asked for its
// size; the size is asked again while the value grows between the calls.
template <class Call>
int ReadWhole(Call call, std::string& bytes) {
  for (;;) {
    const ssize_t size = call(nullptr, 0);
    if (size < 0) return errno;
    if (size == 0) {
      bytes.clear();
      return 0;
    }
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

// Reads the attributes of the file that handle `fd` holds: on the handle
// itself, or, for one that only holds its file (O_PATH), through the
// kernel's link to it in /proc.
class Reader {
 public:
  explicit Reader(int fd) : fd_(fd), named_((fcntl(fd, F_GETFL) & O_PATH) != 0),
                            path_("/proc/self/fd/" + std::to_string(fd)) {}
  ssize_t List(char* buffer, size_t size) const {
    return named_ ? listxattr(path_.c_str(), buffer, size) : flistxattr(fd_, buffer, size);
  }
  ssize_t Get(const char* name, char* buffer, size_t size) const {
    return named_ ? getxattr(path_.c_str(), name, buffer, size) : fgetxattr(fd_, name, buffer, size);
  }

 private:
  int fd_;
  bool named_;
  std::string path_;
};

}  // namespace

int GiveAttributes(int from, int to) {
  const Reader source(from);
  std::string list;
  if (int err = ReadWhole([&](char* b, size_t n) { return source.List(b, n); }, list); err != 0)
    return err == ENOTSUP ? 0 : err;
  std::vector<std::string> names = SplitNames(list);
  // A file capability would make the new screen a program that raises
  // whoever runs it; it is never carried.
  std::erase(names, std::string(kCapability));
  for (const std::string& name : names) {
    std::string value, present;
    if (int err = ReadWhole([&](char* b, size_t n) { return source.Get(name.c_str(), b, n); }, value); err != 0)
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

}  // namespace host
