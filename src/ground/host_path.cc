/*
 * Splits and joins path text without asking the file system, so links stay unresolved and ".." is
 * kept as an ordinary part.
 */
#include "ground/host_path.h"

std::vector<std::string> HostPathParts(std::string_view path) {
  std::vector<std::string> parts;
  // A trailing slash leaves one empty last part, dropped below; `end + 1` then passes the size and
  // ends the loop. "/a//./b/" gives "a" and "b".
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  return parts;
}

std::string JoinHostPath(std::span<const std::string> parts) {
  if (parts.empty()) return "/";
  std::string path;
  for (const std::string& part : parts) path.append(1, '/').append(part);
  return path;
}

std::string ChildPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  // An empty directory counts as the root here: "x" becomes "/x".
  if (path.empty() || path.back() != '/') path += '/';
  return path.append(name);
}

std::string ParentPath(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // "/a" gives "/", since cutting at slash 0 would leave nothing; "/a/b" gives "/a".
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}
