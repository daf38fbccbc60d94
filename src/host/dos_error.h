// What the host's errors mean in DOS terms: each errno a refusal, a short
// transfer or a hardware failure (ground/dos_status.h; the tables:
// docs/dos-names.md, "Host errors").  Above the host layer an errno is only
// a refusal's cause.
#pragma once

#include "ground/dos_status.h"

namespace host {

enum class ErrnoKind { kRefusal, kShortTransfer, kCritical };

/// Classifies errno `err` of a disk file (`disk`) or device, read or written (a full disk written: short).
ErrnoKind ClassifyErrno(int err, bool disk, bool writing, DosStatus& status, CriticalError& critical);

/// Throws the CriticalError `err` stands for, or returns its refusal (a full disk: extended kDiskFull).
DosStatus RefusalOrThrow(int err, bool disk, bool writing);

}  // namespace host
