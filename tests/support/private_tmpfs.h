// A small tmpfs of a test's own, mounted in a private mount namespace so
// that nothing outside the test process and its children sees it: a real
// disk that can be filled, write-protected, given a file mounted over
// another, or made the upper layer of an overlay.  It needs root and a kernel that lets the process unshare its
// mounts; where it cannot be had, unavailable() says why.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_dir.h"

namespace test {

class PrivateTmpfs {
 public:
  /// Mounts a tmpfs of `bytes` with room for `inodes` files on a fresh
  /// directory, after moving the process into a mount namespace of its own.
  PrivateTmpfs(size_t bytes, size_t inodes);
  ~PrivateTmpfs();
  PrivateTmpfs(const PrivateTmpfs&) = delete;
  PrivateTmpfs& operator=(const PrivateTmpfs&) = delete;

  /// Why the tmpfs could not be mounted; empty when it is.
  const std::string& unavailable() const { return unavailable_; }
  const ScratchDir& dir() const { return root_; }
  std::string operator/(std::string_view name) const { return root_ / name; }

  /// Fills every free block with one file in directory `fill` of the tmpfs.
  void FillBlocks() const;
  /// Uses up every free inode with empty files in directory `fill`.
  void FillInodes() const;
  void RemountReadOnly() const;
  /// Mounts the file `from` over the file `onto`; `readOnly` makes that
  /// mount read-only.
  void Bind(const std::string& from, const std::string& onto, bool readOnly = false);
  /// Mounts an overlay on directory `onto` whose lower layer is directory
  /// `lower` and whose upper layer lies on the tmpfs (directories `upper`
  /// and `work` of it), as a container's root is; empty, or why the kernel
  /// gave none.
  std::string MountOverlay(const std::string& lower, const std::string& onto);

 private:
  ScratchDir root_;
  std::string unavailable_;
  std::vector<std::string> binds_;
};

}  // namespace test
