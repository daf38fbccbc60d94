#include "rotate/target_lock.h"

#include <algorithm>

#include "dos/dos_names.h"
#include "host/clock.h"
#include "rotate/copy_file.h"

namespace {

constexpr unsigned kPauseMs = 10;

bool Before(const host::Place& a, const host::Place& b) {
  return a.identity.device != b.identity.device ? a.identity.device < b.identity.device
                                                : a.identity.inode < b.identity.inode;
}

}  // namespace

TargetLock::~TargetLock() {
  for (const host::Handle lock : held_) {
    try {
      (void)files_.Close(lock);  // a lock's end writes nothing
    } catch (const CriticalError&) {
    }
  }
}

std::optional<LockFailure> TargetLock::Take(const std::vector<std::string>& targets) {
  std::vector<host::Place> directories;
  for (const std::string& name : targets) {
    host::Place place;
    if (!dos::ResolveDosName(files_, name, dos::NameUse::kCreate, place).ok()) continue;
    const host::Place directory = host::DirectoryPlace(place);
    if (std::none_of(directories.begin(), directories.end(),
                     [&](const host::Place& known) { return SameFile(known.identity, directory.identity); }))
      directories.push_back(directory);
  }
  // Every run takes them in one order, so that two runs never wait on each other.
  std::sort(directories.begin(), directories.end(), Before);
  for (const host::Place& directory : directories) {
    for (int pause = 0;; ++pause) {
      host::Handle lock = host::kNoHandle;
      const DosStatus status = files_.Lock(directory, lock);
      if (status.ok()) {
        held_.push_back(lock);
        break;
      }
      const bool held = status.extended == kLockViolation;
      if (held && pause < kTargetLockPauses) {
        host::PauseFor(kPauseMs);
        continue;
      }
      return LockFailure{directory.path,
                         held ? "is locked by another run for 10 s" : "cannot be locked: " + RefusalText(status)};
    }
  }
  return std::nullopt;
}
