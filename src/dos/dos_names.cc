// A stand-in for the DOS name resolver: backslashes become slashes and a
// relative name is taken from the working directory.  Drives, letter case
// and DOS's name rules are not handled yet.
#include "dos/dos_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace dos {

namespace {

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

DosStatus ResolveDosName(std::string_view name, NameUse use, std::string& hostPath) {
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty() || path.front() != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return {kPathNotFound, kPathNotFound};
    path = std::string(cwd) + "/" + path;
  }
  size_t slash = path.rfind('/');
  std::string directory = slash == 0 ? "/" : path.substr(0, slash);
  if (!IsDirectory(directory)) return {kPathNotFound, kPathNotFound};
  struct stat st {};
  if (use == NameUse::kExisting && stat(path.c_str(), &st) != 0) return {kFileNotFound, kFileNotFound};
  hostPath = path;
  return {};
}

}  // namespace dos
