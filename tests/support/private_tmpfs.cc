/*
 * Mounts a small tmpfs in a mount namespace of its own, where tests can meet a full, read-only or
 * overlaid file system. If a step of the constructor fails, unavailable_ keeps the reason and the
 * destructor unmounts nothing. Further mounts are noted in binds_ for the destructor to detach,
 * but the process stays in the new namespace.
 */
#include "support/private_tmpfs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace test {

namespace {

// Reads errno, so it must run before another call can change it.
std::string Why(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

}  // namespace

PrivateTmpfs::PrivateTmpfs(size_t bytes, size_t inodes) {
  if (geteuid() != 0) {
    unavailable_ = "a tmpfs of its own needs root";
    return;
  }
  // Must come before the mounts are made private, or that change would apply to the host's own
  // namespace.
  if (unshare(CLONE_NEWNS) != 0) {
    unavailable_ = Why("unshare(CLONE_NEWNS)");
    return;
  }
  // Nothing mounted here may reach the host's namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    unavailable_ = Why("making the mounts private");
    return;
  }
  const std::string options = "size=" + std::to_string(bytes) + ",nr_inodes=" + std::to_string(inodes);
  if (mount("kestrune-test", root_.path().c_str(), "tmpfs", 0, options.c_str()) != 0)
    unavailable_ = Why("mounting a tmpfs");
}

PrivateTmpfs::~PrivateTmpfs() {
  if (!unavailable_.empty()) return;
  // Last mounted goes first, as a later mount may lie within an earlier one.
  for (auto bind = binds_.rbegin(); bind != binds_.rend(); ++bind) umount2(bind->c_str(), MNT_DETACH);
  umount2(root_.path().c_str(), MNT_DETACH);
}

void PrivateTmpfs::FillBlocks() const {
  ASSERT_TRUE(mkdir((root_ / "fill").c_str(), 0755) == 0 || errno == EEXIST);
  const int fd = open((root_ / "fill/blocks").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  ASSERT_GE(fd, 0) << Why("creating the filler");
  std::vector<char> chunk(1 << 16, 'x');
  // Large writes, then single bytes for the last partial block.
  for (size_t size : {chunk.size(), size_t{1}})
    while (write(fd, chunk.data(), size) > 0) {
    }
  // Saved before close, which may change errno.
  const int err = errno;
  close(fd);
  ASSERT_EQ(err, ENOSPC);
}

void PrivateTmpfs::FillInodes() const {
  ASSERT_TRUE(mkdir((root_ / "fill").c_str(), 0755) == 0 || errno == EEXIST);
  for (int n = 0;; ++n) {
    // O_EXCL makes each round take a new inode. A second call would meet "inode0" again and fail
    // the assertion with EEXIST.
    const int fd = open((root_ / ("fill/inode" + std::to_string(n))).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      ASSERT_EQ(errno, ENOSPC);
      return;
    }
    close(fd);
  }
}

void PrivateTmpfs::RemountReadOnly() const {
  ASSERT_EQ(mount(nullptr, root_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << Why("remounting read-only");
}

void PrivateTmpfs::Bind(const std::string& from, const std::string& onto, bool readOnly) {
  ASSERT_EQ(mount(from.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr), 0) << Why("bind mount");
  // Noted before the read-only step, so the mount is detached even if that step fails.
  binds_.push_back(onto);
  if (readOnly) {
    // Linux ignores the read-only flag on the first bind, so it takes this remount.
    ASSERT_EQ(mount(nullptr, onto.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
        << Why("making the bind mount read-only");
  }
}

std::string PrivateTmpfs::MountOverlay(const std::string& lower, const std::string& onto) {
  // Overlayfs needs both layers on one file system. Writes land in "upper", leaving `lower`
  // unchanged.
  for (const char* layer : {"upper", "work"})
    if (mkdir((root_ / layer).c_str(), 0755) != 0 && errno != EEXIST) return Why("making the overlay's layers");
  const std::string options =
      "lowerdir=" + lower + ",upperdir=" + (root_ / "upper") + ",workdir=" + (root_ / "work");
  if (mount("kestrune-overlay", onto.c_str(), "overlay", 0, options.c_str()) != 0) return Why("mounting an overlay");
  binds_.push_back(onto);
  return {};
}

}  // namespace test
