// A scratch directory with a source and an old target for CopyFile, and
// the means to see that a target is exactly as it was.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "rotate/copy_file.h"
#include "support/scratch_dir.h"

namespace test {

/// `size` bytes that differ from block to block and from `seed` to seed.
inline std::string Pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4096 + seed * 7) % 251);
  return bytes;
}

/// A board of one entry, E1, in `dir`: e1.bbs and e1.scr ("new bbs", "new scr") for board/menu.bbs and .scr ("old
/// bbs", "old scr"), listed in rot.lst with mode keyword `mode`.
inline void WriteOneEntryBoard(const ScratchDir& dir, const std::string& mode = "BOTH") {
  dir.Write("rot.lst", "1\r\n" + mode + "\r\nBOARD\\MENU\r\nE1\r\n");
  dir.Write("e1.bbs", "new bbs");
  dir.Write("e1.scr", "new scr");
  dir.Write("board/menu.bbs", "old bbs");
  dir.Write("board/menu.scr", "old scr");
}

inline void SetModified(const std::string& path, time_t seconds, long nanoseconds) {
  const timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

/// The status of `path` itself (a link is not followed).
inline struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

/// A file's bytes and modification time.
struct Snapshot {
  std::string bytes;
  timespec modified{};
  bool operator==(const Snapshot& other) const {
    return bytes == other.bytes && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec;
  }
};

inline Snapshot Take(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return {ReadFile(path), st.st_mtim};
}

inline void PrintTo(const Snapshot& snapshot, std::ostream* out) {
  *out << snapshot.bytes.size() << " bytes, modified " << snapshot.modified.tv_sec << "."
       << snapshot.modified.tv_nsec;
}

/// The names in `directory`, sorted.
inline std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* d = opendir(directory.c_str())) {
    while (dirent* entry = readdir(d))
      if (std::string name = entry->d_name; name != "." && name != "..") names.push_back(name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

constexpr time_t kSourceTime = 1700000000;
constexpr long kSourceNanos = 987654321;
constexpr time_t kOldTime = 1500000000;
constexpr long kOldNanos = 123456789;

class CopyFixture : public ::testing::Test {
 protected:
  void SetUp() override { ResetCopyStorage(); }

  /// Makes the copies use `files` for its lifetime, in place of the host's.
  class UsingFiles {
   public:
    UsingFiles(CopyFixture& fixture, host::FileServices& files) : fixture_(fixture), previous_(fixture.files_) {
      fixture.files_ = &files;
    }
    ~UsingFiles() { fixture_.files_ = previous_; }
    UsingFiles(const UsingFiles&) = delete;
    UsingFiles& operator=(const UsingFiles&) = delete;

   private:
    CopyFixture& fixture_;
    host::FileServices* previous_;
  };

  /// CopyFile's result, as one run's copy: on the files in use, or on the
  /// host's, fresh for the copy.
  int16_t Copy(const std::string& source, const std::string& target) {
    int16_t result = 99;
    if (files_) {
      CopyFile(*files_, source, target, result);
    } else {
      CopyFile(*host::HostFiles(), source, target, result);
    }
    return result;
  }

  /// Writes `bytes` to `name` in the scratch directory, modified at `seconds`.
  std::string MakeFile(const std::string& name, const std::string& bytes, time_t seconds = kOldTime,
                       long nanoseconds = kOldNanos) const {
    std::string path = dir.Write(name, bytes);
    SetModified(path, seconds, nanoseconds);
    return path;
  }
  std::string MakeSource(const std::string& bytes) const {
    return MakeFile("new.bbs", bytes, kSourceTime, kSourceNanos);
  }
  /// What a successful copy of `source` leaves: its bytes and its time.
  static Snapshot Copied(const std::string& bytes) {
    return {bytes, {kSourceTime, kSourceNanos}};
  }

  ScratchDir dir;
  host::FileServices* files_ = nullptr;
};

}  // namespace test
