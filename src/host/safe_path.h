// Host paths resolved one part at a time through directory handles.
//
// Every file service that names a path finds it here: each part is opened
// relative to the directory before it without following a link, and a
// link is read and walked by the same rule, so that what the run uses is
// what was judged, whatever is swapped in meanwhile.  A link is followed
// only where MayFollowLink allows.  The rules and their reasons:
// docs/dos-names.md ("Links") and docs/decisions.md.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "host/file_services.h"

namespace host {

/// A file descriptor owned: closed when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  /// Gives the descriptor up without closing it.
  int Release();

 private:
  int fd_ = -1;
};

/// Where a path leads: the directory that holds its last part, held open,
/// and that part's name in it ("." for a path that ends in a directory of
/// its own, such as "/"; empty for a file that the kernel's own links in
/// /proc lead to, which is opened through its handle); with the file
/// itself, held as an O_PATH handle, when it exists.
struct PathPlace {
  UniqueFd directory;
  std::string name;
  UniqueFd file;             ///< valid when `exists`
  bool exists = false;
  bool link = false;         ///< the path's own last part was a link, followed
  struct stat status {};     ///< of the file, when it exists
  std::string path;          ///< where it leads, every link resolved
  RefusedLink refused;       ///< after EACCES for a link: which one
};

/// Whether the last part of a path is followed when it is a link.
enum class LastPart {
  kFollow,  ///< the file the path names (a new file: the name a link points to)
  kKeep     ///< the name itself, link or not: created, renamed or removed
};

/// True when a process of effective user `follower` may follow a link of
/// `link` held in directory `holder` to a file owned by `endOwner` (for a
/// file still to be made: the directory it would be made in).  Where the
/// kernel protects links (`protectedLinks`, its fs.protected_symlinks), its
/// own rule for a sticky directory that all may write, for every user: the
/// link must be the follower's or the directory owner's.  For root, too:
/// each account other than root that owns the link or the directory must
/// own what it leads to.
bool MayFollowLink(uid_t follower, const struct stat& link, const struct stat& holder, uid_t endOwner,
                   bool protectedLinks);

/// Resolves host path `path` (absolute, or relative to the working
/// directory) into `place`.  Returns 0 when every directory on the way
/// exists (`exists` then tells whether the last part does), or the errno of
/// the refusal: ENOENT or ENOTDIR for a directory on the way, ELOOP past 40
/// links, EACCES for a directory that may not be searched, and EACCES with
/// `refused` filled for a link that MayFollowLink refuses.
int PlacePath(const std::string& path, LastPart last, PathPlace& place);

/// Places `path` and opens its file with `flags` (O_NOFOLLOW and O_CLOEXEC
/// added) and `mode`, relative to its directory: the file opened is the one
/// placed (a file swapped in between is never opened: the path is placed
/// again, and after three swaps EACCES).  A missing file is ENOENT unless
/// `flags` create it.  Returns the descriptor, or -1 with errno set (and
/// `refused` filled for a link refused).
int OpenPath(const std::string& path, LastPart last, int flags, mode_t mode, RefusedLink& refused);

}  // namespace host
