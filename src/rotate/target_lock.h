// Runs at once, as the nodes of a board start them, replace a list's
// targets one run after the other: a run locks the directories of both its
// targets for both its copies, waiting a bounded time for a run that holds
// them (docs/copy.md, "Runs at once").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/file_services.h"

/// How long a run waits for another run's lock on its targets, in pauses of 10 ms: 10 s.
constexpr int kTargetLockPauses = 1000;

/// Why the targets could not be locked: the directory, and the cause in words.
struct LockFailure {
  std::string directory;  ///< its host path
  std::string cause;      ///< what follows the directory's name: "is locked by another run for 10 s"
};

/// The locks a run holds on its targets' directories, let go with it.
class TargetLock {
 public:
  explicit TargetLock(host::FileServices& files) : files_(files) {}
  ~TargetLock();
  TargetLock(const TargetLock&) = delete;
  TargetLock& operator=(const TargetLock&) = delete;

  /// Locks the directories of DOS names `targets` (each once, in one order for every run), waiting for another
  /// run's lock up to kTargetLockPauses; a name that does not resolve is left to its copy's plan.
  std::optional<LockFailure> Take(const std::vector<std::string>& targets);

 private:
  host::FileServices& files_;
  std::vector<host::Handle> held_;
};
