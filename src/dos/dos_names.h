// DOS path names on this host.
//
// One resolver maps a DOS path name (a drive, backslashes or slashes, any
// letter case, code page 437) onto the host's files, one part at a time
// through the places of the file services, from a kept handle (the working
// directory, a drive's root).  The list opener and the copy routine both
// use it, so a name means the same file to both.  A refusal comes back as
// the DOS error code; a hardware failure is thrown.
// With drives mapped (drive_map.h), a name from a list reaches only the
// mapped letters and the working directory; the list's own name, which the
// sysop typed, is resolved as without that limit.  The mapping, with its
// drives, devices and examples: docs/dos-names.md.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_error.h"
#include "host/file_services.h"

namespace dos {

/// The drive of the host's own tree when drives are mapped, unless it is
/// C: (see NameSource): it has no letter, and a full path on it is written
/// without one.
constexpr char kHostDrive = '\0';

/// Where a name comes from.  Without a mapping both are alike.  With drives
/// mapped, a name from a list is on a mapped letter or, outside every mapped
/// directory, on kHostDrive, whose root it cannot name: a letter the mapping
/// lacks, C: included, is no drive, and so is the root of kHostDrive.  The
/// list's own name, typed by the sysop, may name any host file: C:, while
/// it is not mapped, is the host's root, and kHostDrive's root is too.
enum class NameSource { kList, kCommandLine };

/// Why a name is on no drive.
enum class DriveFault {
  kNone,         ///< it is on a drive
  kNoSuchDrive,  ///< its letter names no drive
  kNoRoot,       ///< it starts with a separator on kHostDrive, whose root a name from a list cannot name
};

/// The current drive: the mapped letter whose directory holds the working
/// directory (the deepest such directory; of letters mapped onto the same
/// one, the first listed); else the drive of the host's own tree (see
/// NameSource).  Without a mapping, always C:.
char CurrentDrive(host::FileServices& files, NameSource source = NameSource::kList);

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
/// drive) from `source` onto the host's files: ok() with `place` where it
/// leads (for kCreate, a name that does not exist yet is a place where
/// nothing is), or the refusal DOS would give: kPathNotFound when a
/// directory part does not exist or is no directory, when ".." climbs
/// above the drive's root, or when the name is on no drive (DriveFaultOf);
/// kFileNotFound when the last part is empty, or does not exist and `use`
/// is kExisting; kAccessDenied when the host refuses to look a part up (a
/// directory on the way that may not be searched), which is never taken
/// for a missing name, and with `place.refused` set when a link, or a file
/// a run as root will not use, refused it.  A name whose last part is "."
/// or ".." gives that directory; a device name gives the host device.  A
/// hardware failure while a directory is read is thrown as a CriticalError.
DosStatus ResolveDosName(host::FileServices& files, std::string_view name, NameUse use, host::Place& place,
                               NameSource source = NameSource::kList);

/// Why ResolveDosName looks for a name in no directory.
struct NotSought {
  DriveFault drive = DriveFault::kNone;  ///< it is on no drive, and why
  bool workingDirectory = false;         ///< it needs the working directory, which this account may not search
  std::string text;                      ///< why, as the run's lines and the check say it; empty: it is sought
};

/// Why ResolveDosName looks for `name` from `source` in no directory: "no such drive: KESTRUNE_DRIVES does not map C:".
NotSought WhyNotSought(host::FileServices& files, std::string_view name, NameSource source = NameSource::kList);

/// ResolveDosName for an existing file, for a name typed at the host's
/// shell (the list file's name when its DOS form finds no file): its bytes
/// are the host's own, UTF-8 as typed, and never read as code page 437.
DosStatus ResolveTypedName(host::FileServices& files, std::string_view name, host::Place& place);

/// The current directory of `drive` as a list of parts below the drive's
/// root, root first, each spelt as the host spells it: for the current
/// drive, the working directory below its root; for another mapped letter,
/// its root; for the drive of the host's root while the working directory
/// is on a mapped letter, the whole working directory.  False when the
/// drive does not exist for a name from `source` or the host cannot report
/// the working directory.
bool CurrentDirectoryParts(host::FileServices& files, char drive, std::vector<std::string>& parts,
                           NameSource source = NameSource::kList);

/// The host device that DOS device name `name` (CON, NUL, AUX, PRN,
/// COM1-COM4, LPT1-LPT3, in any letter case, without extension) stands
/// for.  False for every other name.
bool HostDevice(std::string_view name, std::string& devicePath);

/// True when `identity` is a host device that a DOS device name stands for,
/// by whatever path it was reached (compared by device number).
bool IsDosDevice(host::FileServices& files, const FileIdentity& identity);

/// True when `identity` is the character device at host path `path`, by
/// whatever path it was reached (compared by device number).
bool IsDeviceAt(host::FileServices& files, const FileIdentity& identity, std::string_view path);

}  // namespace dos
