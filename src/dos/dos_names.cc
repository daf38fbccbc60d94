#include "dos/dos_names.h"

#include <optional>

#include "dos/drive_map.h"
#include "host/file_services.h"
#include "dos/name_match.h"
#include "ground/letter_case.h"

namespace dos {

namespace {

constexpr host::DosStatus kNoPath{host::kPathNotFound, host::kPathNotFound};
constexpr host::DosStatus kNoFile{host::kFileNotFound, host::kFileNotFound};

struct HostDeviceEntry {
  std::string_view name;
  const char* path;
};

// AUX is COM1 and PRN is LPT1, as on the PC.
constexpr HostDeviceEntry kHostDevices[] = {
    {"CON", "/dev/tty"},    {"NUL", "/dev/null"},   {"AUX", "/dev/ttyS0"},
    {"PRN", "/dev/lp0"},    {"COM1", "/dev/ttyS0"}, {"COM2", "/dev/ttyS1"},
    {"COM3", "/dev/ttyS2"}, {"COM4", "/dev/ttyS3"}, {"LPT1", "/dev/lp0"},
    {"LPT2", "/dev/lp1"},   {"LPT3", "/dev/lp2"},
};

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperCaseChar(a[i]) != UpperCaseChar(b[i])) return false;
  return true;
}

std::string HostPathOf(const std::vector<std::string>& parts) {
  if (parts.empty()) return "/";
  std::string path;
  for (const std::string& part : parts) path += "/" + part;
  return path;
}

std::string ChildPath(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

// The parts between separators; an empty name is one empty part.
std::vector<std::string_view> SplitParts(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !IsDosSeparator(path[i])) continue;
    parts.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

// An absolute name that begins with the drive's current directory
// `current` as the host spells it (as the list opener writes it) takes
// those parts as they are, whatever bytes they hold.  Returns the length of
// the name so taken, which ends before a separator; the parts are added to
// `hostParts`.
size_t TakeCurrentDirectory(const std::vector<std::string>& current, std::string_view name,
                            std::vector<std::string>& hostParts) {
  size_t at = 0, count = 0;
  for (const std::string& part : current) {
    const size_t end = at + 1 + part.size();
    if (end >= name.size() || !IsDosSeparator(name[end]) || name.compare(at + 1, part.size(), part) != 0)
      break;
    at = end;
    ++count;
  }
  hostParts.insert(hostParts.end(), current.begin(), current.begin() + static_cast<std::ptrdiff_t>(count));
  return at;
}

bool DrivesMapped() { return !DriveMap.drives.empty(); }

// The drive of the host's own tree for a name from `source`: C: without a
// mapping, and for the list's own name while C: is not mapped; else the
// host drive, which has no letter.
char HostRootDrive(NameSource source) {
  if (!DrivesMapped()) return 'C';
  return source == NameSource::kCommandLine && !MappedDriveOf('C') ? 'C' : kHostDrive;
}

// With drives mapped, a name from a list never starts at the host's root:
// the host drive is then only the working directory's.
bool HostRootNamed(NameSource source) { return !DrivesMapped() || source == NameSource::kCommandLine; }

bool DriveExists(char drive, NameSource source) { return drive == HostRootDrive(source) || MappedDriveOf(drive); }

// The mapped drive whose directory is host directory `parts` or holds it,
// the deepest such; `taken` receives how many of `parts` its root spans.
// Directories are told apart by identity, so a mapping written through a
// symbolic link still holds the working directory.
const MappedDrive* DriveHolding(const std::vector<std::string>& parts, size_t& taken) {
  if (DriveMap.drives.empty()) return nullptr;
  for (size_t count = parts.size() + 1; count-- > 0;) {
    host::FileIdentity identity;
    const std::vector<std::string> prefix(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(count));
    if (!host::Files().IdentifyPath(HostPathOf(prefix), identity).ok()) continue;
    for (const MappedDrive& drive : DriveMap.drives) {
      if (drive.device != identity.device || drive.inode != identity.inode) continue;
      taken = count;
      return &drive;
    }
  }
  return nullptr;
}

// Where the working directory stands: its parts, root first, as the host
// spells them, and the drive that holds it, with how many of those parts
// that drive's root takes.
struct WorkingPlace {
  std::vector<std::string> parts;
  char drive = 0;
  size_t rootParts = 0;
};

// The working place for a name from `source`, or nullopt when the host
// cannot report the directory.
std::optional<WorkingPlace> FindWorkingPlace(NameSource source) {
  std::string path;
  if (!host::Files().CurrentDirectory(path).ok() || path.empty() || path[0] != '/') return std::nullopt;
  WorkingPlace place;
  place.parts = HostPathParts(path);
  const MappedDrive* holder = DriveHolding(place.parts, place.rootParts);
  place.drive = holder ? holder->letter : HostRootDrive(source);
  if (!holder) place.rootParts = 0;
  return place;
}

char CurrentDriveAt(const std::optional<WorkingPlace>& place, NameSource source) {
  return place ? place->drive : HostRootDrive(source);
}

// The current directory of `drive` with the working directory at `place`:
// below its root for the drive that holds it; the root of any other mapped
// letter; the whole working directory for the drive of the host's root.
bool CurrentDirectoryAt(const std::optional<WorkingPlace>& place, char drive, std::vector<std::string>& parts,
                        NameSource source) {
  parts.clear();
  if (!place || !DriveExists(drive, source)) return false;
  if (drive == place->drive)
    parts.assign(place->parts.begin() + static_cast<std::ptrdiff_t>(place->rootParts), place->parts.end());
  else if (!MappedDriveOf(drive))
    parts = place->parts;
  return true;
}

// The host parts of the root of drive `drive`, which exists.
std::vector<std::string> DriveRoot(char drive) {
  const MappedDrive* mapped = MappedDriveOf(drive);
  return mapped ? mapped->root : std::vector<std::string>();
}

// The drive that `name` is on, with the working directory at `place`;
// `name` loses the drive it names.
char TakeDrive(const std::optional<WorkingPlace>& place, std::string_view& name, NameSource source) {
  if (name.size() < 2 || name[1] != ':') return CurrentDriveAt(place, source);
  const char drive = NamedDrive(name[0]);
  name.remove_prefix(2);
  return drive;
}

// Why `rest`, a name without its drive, is on no drive on `drive`.
DriveFault FaultOn(char drive, std::string_view rest, NameSource source) {
  if (!DriveExists(drive, source)) return DriveFault::kNoSuchDrive;
  const bool rooted = !rest.empty() && IsDosSeparator(rest[0]);
  if (rooted && drive == HostRootDrive(source) && !HostRootNamed(source)) return DriveFault::kNoRoot;
  return DriveFault::kNone;
}

// A look-up that the host refuses (a directory on the way that may not be
// searched) stays that refusal; any other failure is `missing`.
host::DosStatus RefusedOr(const host::DosStatus& status, const host::DosStatus& missing) {
  return status.code == host::kAccessDenied ? status : missing;
}

// Looks DOS name part `part` up in host directory `directory`.  The names
// most often meant are tried first, each with one look-up: the spelling as
// written, then its small form; only then is the directory listed.  When
// the name was found by a look-up, `identity` describes it.  Gives kNoFile
// when no name matches, and the refusal when a look-up is refused.
host::DosStatus FindHostName(const std::string& directory, std::string_view part, PartBytes bytes,
                             std::string& found, std::optional<host::FileIdentity>& identity) {
  identity.reset();
  const std::string wanted = HostSpelling(part, bytes);
  if (wanted.empty()) return kNoFile;
  if (wanted.find('\0') == std::string::npos) {
    const std::string small = SmallSpelling(wanted);
    for (const std::string* spelling : {&wanted, &small}) {
      if (spelling == &small && small == wanted) break;
      host::FileIdentity seen;
      const host::DosStatus status = host::Files().IdentifyPath(ChildPath(directory, *spelling), seen);
      if (status.code == host::kAccessDenied) return status;
      if (!status.ok()) continue;
      found = *spelling;
      identity = seen;
      return {};
    }
  }
  // A directory that may be searched but not read hides its other
  // spellings: access is denied, the name is not known to be missing.
  std::vector<std::string> names;
  const host::DosStatus listed = host::Files().ListDirectory(directory, names);
  if (listed.code == host::kAccessDenied) return listed;
  return listed.ok() && PickHostName(names, wanted, found) ? host::DosStatus{} : kNoFile;
}

// Steps from directory `hostParts` into the directory that `part` names; ".."
// stops at the drive's root, the first `rootSize` parts.
host::DosStatus EnterPart(std::vector<std::string>& hostParts, size_t rootSize, std::string_view part, PartBytes bytes) {
  if (part == ".") return {};
  if (part == "..") {
    if (hostParts.size() <= rootSize) return kNoPath;
    hostParts.pop_back();
    return {};
  }
  std::string found;
  std::optional<host::FileIdentity> identity;
  if (host::DosStatus status = FindHostName(HostPathOf(hostParts), part, bytes, found, identity); !status.ok())
    return RefusedOr(status, kNoPath);
  hostParts.push_back(found);
  if (!identity) {
    identity.emplace();
    if (host::DosStatus status = host::Files().IdentifyPath(HostPathOf(hostParts), *identity); !status.ok())
      return RefusedOr(status, kNoPath);
  }
  return identity->directory ? host::DosStatus{} : kNoPath;
}

// A device name, in any directory and with any extension.
bool DevicePart(std::string_view part, std::string& devicePath) {
  std::string_view base = part.substr(0, part.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  return HostDevice(base, devicePath);
}

host::DosStatus ResolveLastPart(std::vector<std::string>& hostParts, size_t rootSize, std::string_view part,
                                NameUse use, PartBytes bytes, std::string& hostPath,
                                std::optional<host::FileIdentity>& identity) {
  identity.reset();
  if (part == "." || part == "..") {
    host::DosStatus status = EnterPart(hostParts, rootSize, part, bytes);
    if (status.ok()) hostPath = HostPathOf(hostParts);
    return status;
  }
  if (DevicePart(part, hostPath)) return {};
  const std::string directory = HostPathOf(hostParts);
  std::string found;
  const host::DosStatus status = FindHostName(directory, part, bytes, found, identity);
  if (status.ok()) {
    hostPath = ChildPath(directory, found);
    return {};
  }
  if (status.code == host::kAccessDenied) return status;
  const std::string asWritten = HostSpelling(part, bytes);
  if (use == NameUse::kExisting || asWritten.empty()) return kNoFile;
  hostPath = ChildPath(directory, asWritten);
  return {};
}

// Resolves `name`, its parts read as `bytes` say.
host::DosStatus Resolve(std::string_view name, NameUse use, PartBytes bytes, std::string& hostPath,
                        std::optional<host::FileIdentity>& identity, NameSource source) {
  identity.reset();
  // Where the working directory stands is found once for the whole name.
  const std::optional<WorkingPlace> place = FindWorkingPlace(source);
  const char drive = TakeDrive(place, name, source);
  if (FaultOn(drive, name, source) != DriveFault::kNone) return kNoPath;
  std::vector<std::string> hostParts = DriveRoot(drive);
  const size_t rootSize = hostParts.size();
  std::vector<std::string> current;
  const bool hasCurrent = CurrentDirectoryAt(place, drive, current, source);
  if (!name.empty() && IsDosSeparator(name[0])) {
    name.remove_prefix(TakeCurrentDirectory(current, name, hostParts) + 1);
  } else {
    if (!hasCurrent) return kNoPath;
    hostParts.insert(hostParts.end(), current.begin(), current.end());
  }
  const std::vector<std::string_view> parts = SplitParts(name);
  for (size_t i = 0; i + 1 < parts.size(); ++i)
    if (host::DosStatus status = EnterPart(hostParts, rootSize, parts[i], bytes); !status.ok()) return status;
  return ResolveLastPart(hostParts, rootSize, parts.back(), use, bytes, hostPath, identity);
}

}  // namespace

char CurrentDrive(NameSource source) {
  return DrivesMapped() ? CurrentDriveAt(FindWorkingPlace(source), source) : 'C';
}

char NamedDrive(char written) {
  constexpr char kNoSuchDrive = '\x01';
  const char drive = UpperCaseChar(written);
  return drive == kHostDrive ? kNoSuchDrive : drive;
}

host::DosStatus ResolveDosName(std::string_view name, NameUse use, std::string& hostPath, NameSource source) {
  std::optional<host::FileIdentity> identity;
  return ResolveDosName(name, use, hostPath, identity, source);
}

host::DosStatus ResolveDosName(std::string_view name, NameUse use, std::string& hostPath,
                               std::optional<host::FileIdentity>& identity, NameSource source) {
  return Resolve(name, use, PartBytes::kCodePage437, hostPath, identity, source);
}

host::DosStatus ResolveTypedName(std::string_view name, std::string& hostPath) {
  std::optional<host::FileIdentity> identity;
  return Resolve(name, NameUse::kExisting, PartBytes::kHost, hostPath, identity, NameSource::kCommandLine);
}

DriveFault DriveFaultOf(std::string_view name, NameSource source) {
  const char drive = TakeDrive(FindWorkingPlace(source), name, source);
  return FaultOn(drive, name, source);
}

bool CurrentDirectoryParts(char drive, std::vector<std::string>& parts, NameSource source) {
  return CurrentDirectoryAt(FindWorkingPlace(source), drive, parts, source);
}

bool HostDevice(std::string_view name, std::string& devicePath) {
  for (const HostDeviceEntry& device : kHostDevices) {
    if (!SameLetters(name, device.name)) continue;
    devicePath = device.path;
    return true;
  }
  return false;
}

bool IsDosDevice(const host::FileIdentity& identity) {
  if (!identity.characterDevice) return false;
  for (const HostDeviceEntry& device : kHostDevices) {
    host::FileIdentity known;
    if (host::Files().IdentifyPath(device.path, known).ok() && known.characterDevice &&
        known.deviceNumber == identity.deviceNumber)
      return true;
  }
  return false;
}

}  // namespace dos
