// Helpers for the tests that resolve names: a working directory for one
// test, and DOS spellings of host paths.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace test {

/// Makes `directory` the working directory for its lifetime.  File
/// services made before keep the working directory they found: make them
/// after, or let their places go.
class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::string& directory) {
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer) == nullptr || chdir(directory.c_str()) != 0)
      throw std::runtime_error("cannot change the working directory");
    previous_ = buffer;
  }
  ~ScopedWorkingDirectory() {
    if (chdir(previous_.c_str()) != 0) std::abort();
  }
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

 private:
  std::string previous_;
};

/// Host path `path` as a DOS path name: C: and backslashes, case kept.
inline std::string DosSpelling(const std::string& path) {
  std::string dos = "C:" + path;
  for (char& c : dos)
    if (c == '/') c = '\\';
  return dos;
}

}  // namespace test
