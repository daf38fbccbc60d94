// Runs at once, as the nodes of a board start them, replace a list's
// targets one run after the other: a run locks the directories of both its
// targets for both its copies, waiting a bounded time for a run that holds
// them (docs/copy.md, "Runs at once").
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/file_services.h"

/// How long a run waits for another run's lock on its targets, in pauses of 10 ms: 10 s.
constexpr int kTargetLockPauses = 1000;

/// The directory whose lock another run held past the wait.
struct LockFailure {
  std::string directory;  ///< its host path
};

/// The locks a run holds on its targets' directories, let go by Release or with it.
class TargetLock {
 public:
  explicit TargetLock(host::FileServices& files) : files_(files) {}
  ~TargetLock() { Release(); }
  TargetLock(const TargetLock&) = delete;
  TargetLock& operator=(const TargetLock&) = delete;

  /// Locks the directories of DOS names `targets` (each once, in one order for every run), waiting for another
  /// run's lock up to kTargetLockPauses, then resolves the targets again; a name that does not resolve, or a
  /// directory that takes no lock, is left unlocked to its copy.
  std::optional<LockFailure> Take(const std::vector<std::string>& targets);

  /// Where target `i` of Take's resolved, for its copy: the lock holds
  /// that place's directory.  None where it did not resolve, or is the
  /// place of an earlier target, whose copy may replace what is there.
  const host::Place* Resolved(size_t i) const;

  /// Lets every lock go, and the places Take resolved; an ending signal held for a pair (PairPart) acts now.
  void Release();

 private:
  host::FileServices& files_;
  std::vector<host::Handle> held_;
  std::vector<std::optional<host::Place>> places_;  // by target
};
