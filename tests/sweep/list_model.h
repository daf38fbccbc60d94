// What a list file will make the program do, worked out in the sweep's own
// process before the program runs on it: the program's own loader reads
// the list, and the DOS name resolver says which host files its names stand
// for.
//
// The sweep uses the model twice: to keep a list from being run when one
// of its names reaches outside the scratch kit (a target elsewhere, a
// source such as a device that never ends), and to know which files the
// run may change, what the end of its output must be and, with the clock
// frozen, which entry the run picks.
#pragma once

#include <string>
#include <vector>

#include "ground/raise.h"
#include "host/file_services.h"

namespace sweep {

/// What the frozen clock (2026-01-01 12:00:00) reads at the start of a run.
inline constexpr float kFrozenClockSeconds = 43200.0f;

/// One copy of the picked entry: the host paths that its source and target
/// names stand for, links followed; empty when a name does not resolve.
struct ModelCopy {
  std::string source, target;
};

struct ListModel {
  enum class End { kLoaded, kLimit, kFailure } end = End::kLoaded;
  FailureCode code{};       ///< kFailure: the failure the loader raises
  FailureLocation location{};  ///< kFailure: where it is raised
  float count = 0;             ///< the count as read
  /// Host paths of the targets that resolve (links followed), and of every
  /// listed source that exists (links followed).
  std::vector<std::string> targets;
  std::vector<std::string> sources;
  /// kLoaded: the entry that a run seeded with kFrozenClockSeconds picks (0
  /// when the count lets none be drawn), and its two copies in order.
  int picked = 0;
  ModelCopy copies[2];
};

/// Loads the list file `listName` from the working directory through
/// `files` (whose places it leaves for the caller to drop) as the
/// program loads it, resolves its names as the copy routine does, and
/// draws the entry as a run with the frozen clock draws it.
ListModel ModelList(host::FileServices& files, const std::string& listName);

/// True when the run may go ahead: every target and every source lies
/// inside directory `root` or is the null device or the terminal (which a
/// run without a controlling terminal cannot open), and no target is
/// `listPath`.  Otherwise `why` names the one outside.
bool SafeToRun(const ListModel& model, const std::string& root, const std::string& listPath, std::string& why);

}  // namespace sweep
