// Helpers for the tests of the list reader and the DOS names: the numbered
// error a call raises, a working directory for one test, DOS spellings of
// host paths, and file services that read fixtures in place of devices.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "failure/call_site.h"
#include "support/faulty_file_services.h"

namespace test {

/// The numbered error that `operation` raises, a hardware failure mapped
/// as the run maps it; 0 when it raises none.
template <class Operation>
FailureCode RaisedBy(Operation&& operation) {
  try {
    AtSite(CallSite::kStartUp, [&] { operation(); });
  } catch (const Failure& failure) {
    return failure.code();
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
  }
  ~ScopedWorkingDirectory() {
    if (chdir(previous_.c_str()) != 0) std::abort();
  }
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

 private:
  std::string previous_;
};

/// A fresh directory whose absolute path a list file name can spell: each
/// part at most eight characters (/tmp/ksXXXXXX).  Removed afterwards.
class ShortScratchDir {
 public:
  ShortScratchDir() {
    char pattern[] = "/tmp/ksXXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ShortScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ShortScratchDir(const ShortScratchDir&) = delete;
  ShortScratchDir& operator=(const ShortScratchDir&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

/// Host path `path` as a DOS path name: C: and backslashes, case kept.
inline std::string DosSpelling(const std::string& path) {
  std::string dos = "C:" + path;
  for (char& c : dos)
    if (c == '/') c = '\\';
  return dos;
}

/// File services that open fixture files in place of the named host
/// devices and report them as character devices.
class DeviceStandIns : public FaultyFileServices {
 public:
  /// Reads of `device` (a host path such as /dev/tty) read `fixture`.
  void StandIn(const std::string& device, const std::string& fixture) { standIns_[device] = fixture; }

  dos::DosStatus OpenRead(const std::string& path, dos::Handle& handle) override {
    auto found = standIns_.find(path);
    if (found == standIns_.end()) return FaultyFileServices::OpenRead(path, handle);
    dos::DosStatus status = FaultyFileServices::OpenRead(found->second, handle);
    if (status.ok()) devices_.insert(handle);
    return status;
  }

  dos::DosStatus Identify(dos::Handle handle, dos::FileIdentity& identity) override {
    dos::DosStatus status = FaultyFileServices::Identify(handle, identity);
    if (devices_.count(handle) != 0) identity.characterDevice = true;
    return status;
  }

  dos::DosStatus Close(dos::Handle handle) override {
    devices_.erase(handle);
    return FaultyFileServices::Close(handle);
  }

 private:
  std::map<std::string, std::string> standIns_;
  std::set<dos::Handle> devices_;
};

}  // namespace test
