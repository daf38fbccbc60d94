// What the host's errors mean in DOS terms: each errno a refusal, a short transfer or a hardware
// failure (ground/dos_status.h; the tables: docs/dos-names.md, "Host errors").  Above the host
// layer an errno is only a refusal's cause.
#pragma once

#include <cerrno>
#include <string>

#include "ground/dos_status.h"

namespace host {

/// Throws the CriticalError of errno `err` on a disk file (`disk`) or device, else returns its refusal.
DosStatus RefusalOrThrow(int err, bool disk, bool writing);

/// True for the errno of a full disk or quota, which a write meets as a short transfer.
inline bool DiskFull(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

/// The host's words for errno `err`, as its own tools print them ("No space left on device").
std::string ErrorText(int err);

}  // namespace host
