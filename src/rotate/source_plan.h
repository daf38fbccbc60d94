// What a copy's source is, decided before it is opened.
//
// The copy carries out the plan (PlanSource) and the checker reports it
// (ForeseeSource): the same decision, made once.  The rules: docs/copy.md.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/file_services.h"

/// What a source is.
enum class SourceKind {
  kUnresolved,  ///< its name does not resolve
  kRegular,
  kDirectory,   ///< opens, but cannot be read: the copy fails
  kDevice,      ///< anything else but a pipe or a socket: copied as read
  kPipe,        ///< a named pipe or a socket, never opened (WaitsForEver)
};

/// The plan of one source.
struct SourcePlan {
  DosStatus resolved;  ///< the resolver's answer: a refusal is the copy's result
  host::Place place;         ///< where the name leads, once it resolves
  SourceKind kind = SourceKind::kUnresolved;
  uint64_t limit = UINT64_MAX;  ///< the file-size limit (ulimit -f); UINT64_MAX: none
  DosStatus readable;     ///< whether it may be read (ReadSource)
  std::optional<CriticalError> critical;  ///< a hardware failure that ends the run
                                                ///< (ForeseeSource, ReadSource)

  /// Beyond the file-size limit (BeyondLimit).
  bool beyondLimit() const;
  /// The copy's result when it fails before anything is opened: the
  /// resolver's DOS error code, or -1 (a directory, a pipe, a file beyond
  /// the limit); 0 when the copy goes on to open it.
  int16_t failure() const;
};

/// True when a run as root may not use the file that `place` holds: one in
/// a directory of another account's that that account does not own (a hard
/// link it made to someone else's file, perhaps), which is refused as a
/// link is: `place.refused` then names it.
bool AnothersFileAsRoot(host::Place& place);

/// True when a run as root may not copy the file that `place` holds into a
/// screen: one that an account which may write its directory, or rename a
/// directory on the way (Place::swapper), may not read
/// (ReadableByWriters), which that account could have moved there from
/// elsewhere; refused as a link is: `place.refused` then names it.
bool HiddenFromWriters(host::Place& place);

/// True for a regular file larger than file-size limit `limit`: the copy
/// could not be written whole, which is found before anything is written.
bool BeyondLimit(const FileIdentity& file, uint64_t limit);

/// The plan for DOS name `name` as a copy's source.
SourcePlan PlanSource(host::FileServices& files, std::string_view name);

/// PlanSource for the checker, with the file-size limit `limit` asked once
/// for all its sources: a hardware failure is caught into the plan.
SourcePlan ForeseeSource(host::FileServices& files, std::string_view name, uint64_t limit);

/// The bytes of the regular source that `plan` lets a copy use, opened as a
/// copy opens it; none where it may not be read, a read fails, or it holds
/// more than `most` bytes.  `plan.readable` becomes whether it may be read
/// (by its open, or asked where it holds more), `plan.critical` a hardware
/// failure met.
std::optional<std::string> ReadSource(host::FileServices& files, SourcePlan& plan, uint64_t most);
