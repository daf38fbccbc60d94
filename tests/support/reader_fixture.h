// Helpers for the tests of the list reader and the DOS names: the numbered
// error a call raises, a working directory for one test, and DOS spellings
// of host paths.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "host/file_services.h"
#include "failure/call_site.h"

namespace test {

/// The numbered error that `operation` raises, a hardware failure mapped
/// as the run maps it; 0 when it raises none.
template <class Operation>
uint16_t RaisedBy(Operation&& operation) {
  try {
    AtSite(CallSite::kStartUp, [&] { operation(); });
  } catch (const Failure& failure) {
    return FailureNumber(failure.code());
  }
  return 0;
}

/// Makes `directory` the working directory for its lifetime.
class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::string& directory) {
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer) == nullptr || chdir(directory.c_str()) != 0)
      throw std::runtime_error("cannot change the working directory");
    previous_ = buffer;
    host::ForgetWorkingDirectory();
  }
  ~ScopedWorkingDirectory() {
    if (chdir(previous_.c_str()) != 0) std::abort();
    host::ForgetWorkingDirectory();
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
