#include "rotate/target_replacement.h"

#include <random>

#include "dos/dos_names.h"

namespace {

constexpr uint32_t kNewFileMode = 0666;  // less the umask: what a created file gets
constexpr uint32_t kPrivateMode = 0600;  // until the target's own bits are given
constexpr int kNameAttempts = 8;
constexpr int kNameLetters = 12;         // 36^12, about 62 bits of chance

template <class Call>
void Quietly(Call call) {
  try {
    call();
  } catch (const dos::CriticalError&) {
  }
}

// The file a name stands for once its links are followed; a name that does
// not exist yet stands for itself.
std::string LinkTarget(const std::string& path) {
  std::string resolved;
  return dos::Files().FollowLinks(path, resolved).ok() ? resolved : path;
}

// The directory part of `path`, with its final slash.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string StandInName(const std::string& directory) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device entropy;
  std::string name = directory + ".kestrune-";
  for (int i = 0; i < kNameLetters; ++i) name += kLetters[entropy() % 36];
  return name;
}

// Creates the stand-in beside the target, under a fresh name on each try.
bool CreateStandIn(Replacement& replacement, uint32_t mode) {
  const std::string directory = DirectoryOf(replacement.targetPath);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = StandInName(directory);
    const dos::DosStatus status = dos::Files().CreateNew(name, mode, replacement.handle);
    if (status.ok()) {
      replacement.standInPath = std::move(name);
      return true;
    }
    if (status.extended != dos::kFileExists) return false;
  }
  return false;
}

// DOS's read-only attribute binds every user: without any write bit a file
// is read-only even for root.
bool ReadOnly(const std::string& path, const dos::FileIdentity& identity) {
  return (identity.mode & 0222) == 0 || !dos::Files().MayWrite(path);
}

bool SameFile(const dos::FileIdentity& a, const dos::FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode;
}

}  // namespace

bool OpenReplacement(std::string_view targetName, const dos::FileIdentity& source,
                     Replacement& replacement) {
  std::string named;
  if (!dos::ResolveDosName(targetName, dos::NameUse::kCreate, named).ok()) return false;
  replacement.targetPath = LinkTarget(named);
  dos::FileIdentity existing;
  const bool exists = dos::Files().IdentifyPath(replacement.targetPath, existing).ok();
  if (exists && (SameFile(existing, source) || ReadOnly(replacement.targetPath, existing)))
    return false;
  // Only a regular file is replaced by renaming; a device is written as it stands.
  replacement.device = exists && !existing.regular;
  if (!replacement.device && CreateStandIn(replacement, exists ? kPrivateMode : kNewFileMode)) {
    // Not tested, like the stamp: the bits follow the target where the host allows.
    if (exists) dos::Files().SetOwnership(replacement.handle, existing);
    return true;
  }
  return dos::Files().CreateTruncate(replacement.targetPath, replacement.handle).ok();
}

bool CommitReplacement(Replacement& replacement, const dos::FileStamp& stamp) {
  // Before closing, so that closing keeps it.
  if (!replacement.device) dos::Files().SetStamp(replacement.handle, stamp);
  const dos::DosStatus closed = dos::Files().Close(replacement.handle);
  replacement.handle = dos::kNoHandle;
  if (replacement.standInPath.empty()) return true;  // written in place: closing is not tested
  if (!closed.ok() || !dos::Files().Rename(replacement.standInPath, replacement.targetPath).ok())
    return false;
  replacement.standInPath.clear();
  return true;
}

void AbandonReplacement(Replacement& replacement) {
  if (replacement.handle != dos::kNoHandle)
    Quietly([&] { dos::Files().Close(replacement.handle); });
  if (!replacement.standInPath.empty())
    Quietly([&] { dos::Files().Remove(replacement.standInPath); });
  replacement = {};
}
