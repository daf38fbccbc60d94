#include "host/attributes.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace host {

namespace {

// The whole result of a list or get call that is first asked for its
// size; the size is asked again while the value grows between the calls.
template <class Call>
int ReadWhole(Call call, std::string& bytes) {
  for (;;) {
    const ssize_t size = call(nullptr, 0);
    if (size < 0) return errno;
    bytes.resize(static_cast<size_t>(size));
    const ssize_t got = size == 0 ? 0 : call(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
}

// The names of a list call's answer, each ended by a NUL byte.
std::vector<std::string> SplitNames(const std::string& list) {
  std::vector<std::string> names;
  for (size_t at = 0; at < list.size(); at += names.back().size() + 1) names.emplace_back(list.c_str() + at);
  return names;
}

}  // namespace

int GiveAttributes(int from, bool held, int to) {
  // A handle that holds its file only is read through the kernel's link to
  // it, dearer than the descriptor of a file open.
  const std::string source = "/proc/self/fd/" + std::to_string(from);
  std::string list;
  const auto listed = [&](char* b, size_t n) {
    return held ? listxattr(source.c_str(), b, n) : flistxattr(from, b, n);
  };
  if (int err = ReadWhole(listed, list); err != 0) return err == ENOTSUP ? 0 : err;
  std::vector<std::string> names = SplitNames(list);
  // A file capability would make the new screen a program that raises
  // whoever runs it; it is never carried.
  std::erase(names, std::string("security.capability"));
  for (const std::string& name : names) {
    std::string value, present;
    const auto get = [&](char* b, size_t n) {
      return held ? getxattr(source.c_str(), name.c_str(), b, n) : fgetxattr(from, name.c_str(), b, n);
    };
    if (int err = ReadWhole(get, value); err != 0) return err;
    if (ReadWhole([&](char* b, size_t n) { return fgetxattr(to, name.c_str(), b, n); }, present) == 0 &&
        present == value)
      continue;
    if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return errno;
  }
  std::string own;
  if (int err = ReadWhole([&](char* b, size_t n) { return flistxattr(to, b, n); }, own); err != 0)
    return err == ENOTSUP ? 0 : err;
  for (const std::string& name : SplitNames(own))
    if (std::find(names.begin(), names.end(), name) == names.end() && fremovexattr(to, name.c_str()) != 0 &&
        errno != ENODATA)
      return errno;
  return 0;
}

}  // namespace host
