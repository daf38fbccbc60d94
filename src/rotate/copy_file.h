// Copying one screen file over another, block by block, with its date.
//
// CopyFile is the only routine of the program that writes to the disk.  It
// answers every refusal with a result and never prints.  The target is
// replaced through target_replacement.h: a copy that fails in any way
// leaves the old target exactly as it was, bytes and date.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/file_services.h"
#include "rotate/target_replacement.h"

/// What became of a copy's target.
enum class TargetState {
  kReplaced,  ///< it holds the source's bytes and date
  kKept,      ///< it is as it was
  kNotMade,   ///< there was none, and none was made
  kTorn,      ///< written in place, it holds part of the new content
};

/// What a copy met, for the lines of an unattended run: the files it
/// resolved and, where it failed, the file that failed it and why.  A
/// hardware failure fills it before it ends the run.
struct CopyReport {
  std::string sourceName;   ///< the source's DOS name
  std::string targetName;   ///< the target's DOS name
  std::string source;       ///< the source's host path, once its name resolves
  std::string target;       ///< the target's host path, once its name resolves
  bool targetFailed = false;  ///< the failure is the target's, not the source's
  std::string cause;        ///< the failure in the host's words ("No space left on device"), or the plan's
  TargetState state = TargetState::kKept;
  bool madeBefore = false;  ///< the same copy was made just before (a mode of one file): what is kept is its screen
  std::string firstSource;  ///< where this second copy's target is the file the first copy wrote (a link to it, or
                            ///< the same copy again after the first tore it) and keeps what that copy left: the
                            ///< first copy's source's host path; else empty
  bool firstTorn = false;   ///< what the first copy left there is part of its screen
};

/// Copies the file named by DOS path name `source` over the one named by
/// `target`, through `files`; both go to the name resolver unchanged.
/// Sets `result` to
///   0   the target holds the source's bytes and modification time;
///   n   the DOS error code refusing to open the source (2 file not found,
///       3 path not found, 4 no handle left, 5 access denied ...); nothing
///       else was done;
///   -1  the source was opened, but the target may not be replaced (it
///       cannot be created, is read-only, or is the source itself, or the
///       disk is full), or a read or a write failed; the target is
///       unchanged.
/// A hardware failure is no result: its CriticalError propagates, with
/// the target unchanged and both files closed.  `report`, where given,
/// says what the copy met; `targetPlace`, where given, is where `target`
/// was resolved already (PlanReplacement's `resolved`).  `pair`: the
/// copy's part in a pair of screens, which decides whether the ending
/// signals stay held after it (PairPart).
void CopyFile(host::FileServices& files, const std::string& source, const std::string& target, int16_t& result,
              CopyReport* report = nullptr, const host::Place* targetPlace = nullptr,
              PairPart pair = PairPart::kAlone);

/// Host path `path` shown from working directory `workingDirectory`, or DOS name `dosName` where it is empty.
std::string ShownFile(const std::string& path, const std::string& dosName, std::string_view workingDirectory);

/// "FILE: CAUSE; WHAT BECAME OF THE TARGET": the failure of `report` as an
/// unattended run's line says it, host paths shown from working directory
/// `workingDirectory`.
std::string CopyFailureText(const CopyReport& report, std::string_view workingDirectory);

/// Clears the transfer buffer and the saved stamp, as at program start.
void ResetCopyStorage();
