// A fresh directory for one test, removed with everything in it afterwards.
// Its path spells as a DOS name: /tmp/ksXXXXXX, every part at most eight
// characters.
#pragma once

#include <string>
#include <string_view>

namespace test {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  /// The full host path of `name` inside the directory.
  std::string operator/(std::string_view name) const;
  /// Writes `bytes` to `name` (relative to the directory), making parents.
  std::string Write(std::string_view name, std::string_view bytes) const;

 private:
  std::string path_;
};

/// The whole content of a host file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);

}  // namespace test
