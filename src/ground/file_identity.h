// What the host knows of a file, as every room reasons about it: its
// identity and stamp, the tests on them, the room left on its file system,
// and the links and files a run refuses, with the rule that judges a link
// (docs/dos-names.md, "Links").
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

/// A file's modification time, to the nanosecond: copied, never interpreted.
struct FileStamp {
  timespec modified{};
};

/// What the host knows of a file.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint32_t mode = 0;  ///< permission bits and file type, as stat() gives them
  uint32_t owner = 0;
  uint32_t group = 0;
  bool regular = false;
  bool directory = false;
  bool characterDevice = false;
  bool fifo = false;
  bool socket = false;
  bool mountPoint = false;    ///< another file system is mounted on it (a bound file)
  bool appendOnly = false;    ///< chattr +a: only added to; a directory's names are never renamed over or removed
  bool immutable = false;     ///< chattr +i: never changed; a directory's names neither
  uint64_t deviceNumber = 0;  ///< the device a character device stands for
  uint64_t size = 0;          ///< of a regular file
  uint32_t links = 1;         ///< its names (hard links)
  FileStamp stamp;
  timespec changed{};         ///< the last change of the file or its attributes (ctime)
};

/// The room left on a file system, as the host tells it.
struct FreeRoom {
  uint64_t bytes = 0;               ///< what this process may still write there
  uint64_t block = 1;               ///< the unit it allocates in
  std::optional<uint64_t> entries;  ///< the files this process may still make there (none: it counts none, no limit)
  bool copiesUp = false;            ///< a file is copied onto it whole before it is written (an overlay's upper layer)
};

/// True for a file never opened: a named pipe or a socket, which may wait for ever.
inline bool WaitsForEver(const FileIdentity& identity) { return identity.fifo || identity.socket; }

/// True when another account than the owner may write the file: a group or other bit (with an ACL, its mask).
inline bool WritableByOthers(const FileIdentity& identity) { return (identity.mode & 022) != 0; }

/// True when both are one file: the same device and inode.
inline bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode;
}

/// A link that a run will not follow, or a file a run as root will not use.
struct RefusedLink {
  std::string path;      ///< the link itself (or the file), every link before it followed
  uint32_t owner = 0;    ///< its owner
  uint32_t holder = 0;   ///< the owner of the directory that holds it
  std::string pointsTo;  ///< what the link reads; empty for a file
  bool linkedIn = false;  ///< it has other names, and an account other than the directory's owner may write there
  bool unread = false;    ///< a file an account that may write its directory may not read (a root run's source)
};

/// A sticky directory that every account may write, such as /tmp.
inline bool SharedDirectory(const FileIdentity& directory) {
  return (directory.mode & 01000) && (directory.mode & 0002);
}

/// True when `file` has another name elsewhere and an account other than the owner of `holder` may have given it
/// this one: a hard link in a directory that others may write.
inline bool LinkedInByOthers(const FileIdentity& file, const FileIdentity& holder) {
  return file.links > 1 && !file.directory && WritableByOthers(holder);
}

/// The refusal of `file` (a link reading `pointsTo`, or a file where that is empty) at `path`, in `holder`.
inline RefusedLink Refused(std::string path, const FileIdentity& file, const FileIdentity& holder,
                           std::string pointsTo = {}) {
  return {std::move(path), file.owner, holder.owner, std::move(pointsTo), LinkedInByOthers(file, holder)};
}

/// True when `follower` may follow link `link` in `holder` to a file of `endOwner`'s.
inline bool MayFollowLink(uint32_t follower, const FileIdentity& link, const FileIdentity& holder, uint32_t endOwner,
                          bool protectedLinks) {
  if (protectedLinks && SharedDirectory(holder) && link.owner != follower && link.owner != holder.owner)
    return false;
  if (follower != 0) return true;
  if (LinkedInByOthers(link, holder)) return false;
  for (const uint32_t planter : {link.owner, holder.owner})
    if (planter != 0 && planter != endOwner) return false;
  return true;
}

/// Stands for every account, where more than one may have done something.
constexpr uint32_t kAnyAccount = UINT32_MAX;

/// True when every account but root that may write directory `holder` may read `file`: such an account gains no
/// byte by having moved it there from elsewhere.  Where others than its owner may write `holder` (a group or other
/// bit; an ACL's entries, whose mask the group's bits are, name accounts the bits do not), every account must.
inline bool ReadableByWriters(const FileIdentity& file, const FileIdentity& holder) {
  if (file.mode & 0004) return true;
  return !WritableByOthers(holder) && (holder.owner == 0 || holder.owner == file.owner);
}

/// True when `user` may use `file`, found in directory `holder`, as it is: root only where no account could have
/// put another's file there (the directory's owner is root or owns the file, and no one else linked it in).
inline bool MayUseFile(uint32_t user, const FileIdentity& file, const FileIdentity& holder) {
  return user != 0 || file.directory ||
         ((holder.owner == 0 || file.owner == holder.owner) && !LinkedInByOthers(file, holder));
}

