#include "rotate/target_lock.h"

#include <algorithm>

#include "dos/dos_names.h"
#include "host/clock.h"
#include "host/process.h"
#include "ground/file_identity.h"

namespace {

constexpr unsigned kPauseMs = 10;

// Whether two places name one file: the same name in the same directory,
// or the same file there.
bool SamePlace(const host::Place& a, const host::Place& b) {
  return (SameFile(a.holder, b.holder) && a.name == b.name) ||
         (a.present && b.present && SameFile(a.identity, b.identity));
}

bool Before(const host::Place& a, const host::Place& b) {
  return a.identity.device != b.identity.device ? a.identity.device < b.identity.device
                                                : a.identity.inode < b.identity.inode;
}

}  // namespace

void TargetLock::Release() {
  for (const host::Handle lock : held_) {
    try {
      (void)files_.Close(lock);  // a lock's end writes nothing
    } catch (const CriticalError&) {
    }
  }
  held_.clear();
  places_.clear();
  host::LetEndSignalsThrough();
}

const host::Place* TargetLock::Resolved(size_t i) const {
  return i < places_.size() && places_[i] ? &*places_[i] : nullptr;
}

std::optional<LockFailure> TargetLock::Take(const std::vector<std::string>& targets) {
  std::vector<std::optional<host::Place>> found;  // by target, before the lock
  std::vector<host::Place> directories;
  for (const std::string& name : targets) {
    host::Place place;
    if (!dos::ResolveDosName(files_, name, dos::NameUse::kCreate, place).ok()) {
      found.emplace_back();
      continue;
    }
    const host::Place directory = host::DirectoryPlace(place);
    if (std::none_of(directories.begin(), directories.end(),
                     [&](const host::Place& known) { return SameFile(known.identity, directory.identity); }))
      directories.push_back(directory);
    found.emplace_back(std::move(place));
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
      // A directory that takes no lock (no lock manager, no lock file may
      // be made) is replaced as it would be without locks.
      if (status.extended != kLockViolation) break;
      if (pause == kTargetLockPauses) return LockFailure{directory.path};
      host::PauseFor(kPauseMs);
    }
  }
  for (size_t i = 0; i < found.size(); ++i) {
    // Looked at again under the lock: a run that held it may have replaced
    // the target (its name sought again where it was found), or made it in
    // another letter case (a new one's DOS name resolved again).  A target
    // now found in another directory than the one locked keeps its place.
    host::Place again;
    const host::Place directory = found[i] ? host::DirectoryPlace(*found[i]) : host::Place{};
    if (found[i] && !found[i]->present) files_.Forget(directory);
    if (found[i] && !found[i]->name.empty() &&  // not a file reached by a link of /proc's own
        (found[i]->present ? files_.Resolve(&directory, found[i]->name, again)
                           : dos::ResolveDosName(files_, targets[i], dos::NameUse::kCreate, again))
            .ok() &&
        SameFile(again.holder, found[i]->holder))
      found[i] = std::move(again);
    // A target that is an earlier one's (one name twice, two spellings or
    // two links of one file) is resolved again by its copy; its directory
    // is locked all the same.
    const bool earlier = found[i] && std::any_of(places_.begin(), places_.end(), [&](const auto& known) {
                           return known && SamePlace(*known, *found[i]);
                         });
    places_.push_back(earlier ? std::nullopt : std::move(found[i]));
  }
  return std::nullopt;
}
