// Copying one screen file over another, block by block, with its date.
//
// CopyFile is the only routine of the program that writes to the disk.  It
// answers every refusal with a result and never prints.  The target is
// replaced through target_replacement.h: a copy that fails in any way
// leaves the old target exactly as it was, bytes and date.
#pragma once

#include <cstdint>
#include <string>

#include "host/file_services.h"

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
/// the target unchanged and both files closed.
void CopyFile(host::FileServices& files, const std::string& source, const std::string& target, int16_t& result);

/// Clears the transfer buffer and the saved stamp, as at program start.
void ResetCopyStorage();
