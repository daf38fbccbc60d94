// What a copy meets when it opens its source.
//
// The copy opens the source with OpenSource, and its refusal is the copy's
// result; the checker asks ForeseeSourceOpening, which finds the same
// answer without reading the file.  The rules: docs/copy.md.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/file_services.h"

/// True for a file that a copy never opens, as its source or its target: a
/// named pipe or a socket, which may wait for ever for its other end.
bool MayWaitForEver(const host::FileIdentity& identity);

/// Opens DOS path name `name` for reading as a copy's source: ok() with
/// `handle` open, or the DOS refusal, of the resolver or of the open, that
/// the copy returns as its result.  A name that MayWaitForEver judges is
/// not opened: ok() with `handle` kNoHandle, and the copy fails.
host::DosStatus OpenSource(std::string_view name, host::Handle& handle);

/// What a copy would meet opening one source.
struct SourceOpening {
  host::DosStatus status;        ///< ok, or the refusal that is the copy's result
  bool resolved = false;         ///< the name resolves; else `status` is the resolver's
  std::string path;              ///< the host path, once the name resolves
  bool identified = false;       ///< the file can be looked at: `identity` holds it
  host::FileIdentity identity;   ///< links followed
  std::optional<host::CriticalError> critical;  ///< a hardware failure that ends the run
  std::optional<host::RefusedLink> refusedLink;  ///< the link a run as root will not
                                                 ///< follow that refused the opening
};

/// What opening `name` as a copy's source gives, found without reading it:
/// the resolver's answer, what the file is, and for a regular file whether
/// it opens (it is opened and closed again).  A directory opens but cannot
/// be read, so its copy fails, and a named pipe or a socket is never opened
/// (MayWaitForEver), so its copy fails; a device is not opened here and is
/// copied as read.  A hardware failure is caught into `critical`; a refusal
/// that a link met names it.
SourceOpening ForeseeSourceOpening(std::string_view name);
