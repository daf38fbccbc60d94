// DOS path names on this host.
//
// One resolver maps a DOS path name (a drive, backslashes or slashes, any
// letter case, code page 437) onto a host path.  The list opener and the
// copy routine both use it, so a name means the same file to both.  A
// refusal comes back as the DOS error code; a hardware failure is thrown.
// The mapping, with its drives, devices and examples: docs/dos-names.md.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_error.h"
#include "host/file_services.h"

namespace dos {

/// The drive of the host's own tree when C: is mapped: it has no letter,
/// and a full path on it is written without one.
constexpr char kHostDrive = '\0';

/// The current drive: the mapped letter whose directory holds the working
/// directory (the deepest such directory; of letters mapped onto the same
/// one, the first listed); else C:, the host's root, unless C: is mapped;
/// else kHostDrive.  Without a mapping, always C:.
char CurrentDrive();

/// The drive that a name names with `written` before a colon: the letter
/// upper-cased (a-z only).  The host drive, having no letter, is never
/// named: a 0 byte names a drive that does not exist.
char NamedDrive(char written);

/// True for the two separators of a DOS path name, backslash and slash.
inline bool IsDosSeparator(char c) { return c == '\\' || c == '/'; }

/// What the name is for: a file that must exist, or one being created (a
/// new copy target), whose last part is kept as written when no file of
/// that name exists yet.
enum class NameUse { kExisting, kCreate };

/// Maps DOS path name `name` (absolute or relative, with or without a
/// drive) onto a host path.  Returns ok() with `hostPath` set, or the
/// refusal DOS would give: kPathNotFound when a directory part does not
/// exist or is no directory, when ".." climbs above the drive's root, or
/// when there is no such drive; kFileNotFound when the last part is empty,
/// or does not exist and `use` is kExisting; kAccessDenied when the host
/// refuses to look a part up (a directory on the way that may not be
/// searched), which is never taken for a missing name.  A name whose last
/// part is "." or ".." gives that directory; a device name gives the host
/// device.  A
/// hardware failure while a directory is read is thrown as a CriticalError.
host::DosStatus ResolveDosName(std::string_view name, NameUse use, std::string& hostPath);

/// ResolveDosName, giving in `identity` too what the resolver's own
/// look-up of the last part saw (links followed, `link` set for a name
/// that is one); nothing when it made none: a device, a new name, "." or
/// "..", or a name found only by listing its directory.
host::DosStatus ResolveDosName(std::string_view name, NameUse use, std::string& hostPath,
                               std::optional<host::FileIdentity>& identity);

/// The current directory of `drive` as a list of parts below the drive's
/// root, root first, each spelt as the host spells it: for the current
/// drive, the working directory below its root; for another mapped letter,
/// its root; for the drive of the host's root while the working directory
/// is on a mapped letter, the whole working directory.  False when the
/// drive does not exist or the host cannot report the working directory.
bool CurrentDirectoryParts(char drive, std::vector<std::string>& parts);

/// The host device that DOS device name `name` (CON, NUL, AUX, PRN,
/// COM1-COM4, LPT1-LPT3, in any letter case, without extension) stands
/// for.  False for every other name.
bool HostDevice(std::string_view name, std::string& devicePath);

/// True when `identity` is a host device that a DOS device name stands for,
/// by whatever path it was reached (compared by device number).
bool IsDosDevice(const host::FileIdentity& identity);

}  // namespace dos
