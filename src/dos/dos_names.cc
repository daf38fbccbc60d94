#include "dos/dos_names.h"

#include <algorithm>
#include <optional>
#include <span>

#include "dos/drive_map.h"
#include "dos/name_match.h"
#include "dos/working_directory.h"
#include "host/account.h"
#include "ground/file_identity.h"
#include "ground/host_path.h"
#include "ground/letter_case.h"
#include "ground/shown_text.h"

namespace dos {

namespace {

constexpr DosStatus kNoPath{kPathNotFound, kPathNotFound};
constexpr DosStatus kNoFile{kFileNotFound, kFileNotFound};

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

// How many parts of the drive's current directory `current` (as the host
// spells it, as the list opener writes it) an absolute name begins with,
// whatever bytes they hold; `length` receives the length of the name so
// taken, which ends before a separator.
size_t TakeCurrentDirectory(std::span<const std::string> current, std::string_view name, size_t& length) {
  size_t at = 0, count = 0;
  for (const std::string& part : current) {
    const size_t end = at + 1 + part.size();
    if (end >= name.size() || !IsDosSeparator(name[end]) || name.compare(at + 1, part.size(), part) != 0)
      break;
    at = end;
    ++count;
  }
  length = at;
  return count;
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

// Where the working directory stands: its place, its parts, root first, as
// the host spells them, and the drive that holds it, with how many of those
// parts that drive's root takes.
struct WorkingPlace {
  host::Place place;
  std::vector<std::string> parts;
  char drive = 0;
  size_t rootParts = 0;
};

// The mapped drive whose directory is the working directory or holds it,
// the deepest such, found by identity up the working directory's parents
// (so that a mapping written through a symbolic link still holds it).
void FindHolder(host::FileServices& files, WorkingPlace& working, NameSource source) {
  working.drive = HostRootDrive(source);
  if (!DrivesMapped()) return;
  host::Place at = working.place;
  for (size_t count = working.parts.size() + 1; count-- > 0;) {
    for (const MappedDrive& drive : DriveMap.drives) {
      if (drive.device != at.identity.device || drive.inode != at.identity.inode) continue;
      working.drive = drive.letter;
      working.rootParts = count;
      return;
    }
    host::Place up;
    if (count == 0 || !files.Resolve(&at, "..", up).ok()) return;
    at = up;
  }
}

// The working place for a name from `source`, or nullopt when the host
// cannot report the directory; `refusal`, where given, is then the host's
// refusal to look at it (this account may not search it), else kNoPath.
std::optional<WorkingPlace> FindWorkingPlace(host::FileServices& files, NameSource source,
                                             DosStatus* refusal = nullptr) {
  WorkingPlace working;
  const DosStatus found = files.Resolve(nullptr, ".", working.place);
  if (refusal) *refusal = found.code == kAccessDenied ? found : kNoPath;
  if (!found.ok() || working.place.path.empty() || working.place.path[0] != '/') return std::nullopt;
  working.parts = HostPathParts(working.place.path);
  FindHolder(files, working, source);
  return working;
}

char CurrentDriveAt(const std::optional<WorkingPlace>& working, NameSource source) {
  return working ? working->drive : HostRootDrive(source);
}

// The current directory of `drive` with the working directory at
// `working`, as its parts below the drive's root: for the drive that holds
// it, its own; none for any other mapped letter (its root); the whole
// working directory for the drive of the host's root.  False when there is
// none.  `isWorking` tells whether it is the working directory itself.
bool CurrentDirectoryAt(const std::optional<WorkingPlace>& working, char drive, std::span<const std::string>& parts,
                        NameSource source, bool& isWorking) {
  parts = {};
  isWorking = false;
  if (!working || !DriveExists(drive, source)) return false;
  if (drive == working->drive)
    parts = std::span(working->parts).subspan(working->rootParts);
  else if (!MappedDriveOf(drive))
    parts = working->parts;
  isWorking = drive == working->drive || !MappedDriveOf(drive);
  return true;
}

// The place of the root of drive `drive`, which exists.
DosStatus DriveRoot(host::FileServices& files, char drive, host::Place& root) {
  const MappedDrive* mapped = MappedDriveOf(drive);
  return files.Resolve(nullptr, mapped ? JoinHostPath(mapped->root) : std::string("/"), root);
}

// The drive that `name` is on, with the working directory at `working`;
// `name` loses the drive it names.
char TakeDrive(const std::optional<WorkingPlace>& working, std::string_view& name, NameSource source) {
  if (name.size() < 2 || name[1] != ':') return CurrentDriveAt(working, source);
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

// A name is there: a file, or a link that leads nowhere, which stands for
// itself.
bool NameThere(const host::Place& place) { return place.present || place.file != host::kNoHandle; }

// In a shared sticky directory such as /tmp any account may add a name in
// another letter case beside one's own: a name found there of another
// account's (neither this user's nor the directory owner's).
bool AnothersInSharedDirectory(const host::Place& directory, const host::Place& place) {
  const uint32_t owner = place.identity.owner;
  return SharedDirectory(directory.identity) && owner != host::EffectiveUser() && owner != directory.identity.owner;
}

// Where the name found in shared directory `directory` is another account's,
// a spelling of this user's or the directory owner's takes its place.
void FindOwnInSharedDirectory(host::FileServices& files, const host::Place& directory, const std::string& wanted,
                              host::Place& place) {
  const std::vector<std::string>* names = nullptr;
  if (!files.List(directory, names).ok()) return;
  for (const std::string& name : HostNamesOf(*names, wanted)) {
    host::Place there;
    if (files.Resolve(&directory, name, there).ok() && NameThere(there) && !AnothersInSharedDirectory(directory, there))
      return void(place = std::move(there));
  }
}

// Looks DOS name part `part` up in directory place `directory`.  The names
// most often meant are tried first, each with one look-up: the spelling as
// written, then its small form; only then is the directory listed.  Where
// the services list first, the name the listing gives is looked up alone,
// and the look-ups follow only where it gives none (or it is gone).  Gives
// kNoFile when no name matches, and the refusal when a look-up is refused.
DosStatus FindHostName(host::FileServices& files, const host::Place& directory, std::string_view part,
                             PartBytes bytes, host::Place& place) {
  const std::string wanted = HostSpelling(part, bytes);
  if (wanted.empty()) return kNoFile;
  const std::vector<std::string>* names = nullptr;
  std::string found;
  // The name found is taken, but one of another account's in a shared directory only where there is no other.
  const auto take = [&] {
    if (AnothersInSharedDirectory(directory, place)) FindOwnInSharedDirectory(files, directory, wanted, place);
    return DosStatus{};
  };
  if (files.ListsFirst() && files.List(directory, names).ok() && PickHostName(*names, wanted, found)) {
    const DosStatus status = files.Resolve(&directory, found, place);
    if (status.code == kAccessDenied) return status;
    if (status.ok() && NameThere(place)) return take();
  }
  if (wanted.find('\0') == std::string::npos) {
    const std::string small = SmallSpelling(wanted);
    for (const std::string* spelling : {&wanted, &small}) {
      if (spelling == &small && small == wanted) break;
      const DosStatus status = files.Resolve(&directory, *spelling, place);
      if (status.code == kAccessDenied) return status;
      if (status.ok() && NameThere(place)) return take();
    }
  }
  // A directory that may be searched but not read hides its other
  // spellings: access is denied, the name is not known to be missing.
  const DosStatus listed = files.List(directory, names);
  // A listing refused for want of a handle (or access) is no missing name.
  if (!listed.ok()) return listed.code == kPathNotFound ? kNoFile : listed;
  if (!PickHostName(*names, wanted, found)) return kNoFile;
  const DosStatus status = files.Resolve(&directory, found, place);
  if (!status.ok()) return status;
  return NameThere(place) ? take() : kNoFile;
}

// The account but root that may have put `entry` in `directory` under its
// name (kAnyAccount: more than one), if any: the directory's owner, or any
// account where others may write it, but in a sticky directory of root's
// the entry's owner alone.
std::optional<uint32_t> MayHavePut(const FileIdentity& directory, const FileIdentity& entry) {
  if (directory.owner == 0 && !WritableByOthers(directory)) return std::nullopt;
  if ((directory.mode & 01000) && directory.owner == 0)
    return entry.owner == 0 ? std::nullopt : std::optional<uint32_t>(entry.owner);
  return WritableByOthers(directory) ? kAnyAccount : directory.owner;
}

// The directories a name walks through, from where it starts: ".." steps
// back, and stops at the drive's root, `depth` parts above the start.
class Way {
 public:
  Way(host::Place start, size_t depth) : places_{std::move(start)}, depth_(depth) {}

  const host::Place& here() const { return places_.back(); }
  /// The link or file that refused the last step, if one did.
  const std::optional<RefusedLink>& refused() const { return refused_; }
  /// The account but root that may have renamed a directory entered on the way (kAnyAccount: more than one).
  const std::optional<uint32_t>& swapper() const { return swapper_; }

  DosStatus Enter(host::FileServices& files, std::string_view part, PartBytes bytes) {
    if (part == ".") return {};
    if (part == "..") return Up(files);
    host::Place next;
    if (const DosStatus status = FindHostName(files, here(), part, bytes, next); !status.ok()) {
      refused_ = next.refused;
      return status.code == kFileNotFound ? kNoPath : status;
    }
    if (!next.identity.directory) return kNoPath;
    if (const std::optional<uint32_t> put = MayHavePut(here().identity, next.identity))
      swapper_ = swapper_ && swapper_ != put ? kAnyAccount : *put;
    places_.push_back(std::move(next));
    ++depth_;
    return {};
  }

 private:
  DosStatus Up(host::FileServices& files) {
    if (depth_ == 0) return kNoPath;
    --depth_;
    if (places_.size() > 1) {
      places_.pop_back();
      return {};
    }
    host::Place up;
    const DosStatus status = files.Resolve(&places_.back(), "..", up);
    if (!status.ok()) return status.code == kAccessDenied ? status : kNoPath;
    places_.back() = std::move(up);
    return {};
  }

  std::vector<host::Place> places_;
  size_t depth_;
  std::optional<RefusedLink> refused_;
  std::optional<uint32_t> swapper_;
};

// A device name, in any directory and with any extension.
bool DevicePart(std::string_view part, std::string& devicePath) {
  std::string_view base = part.substr(0, part.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  return HostDevice(base, devicePath);
}

DosStatus ResolveLastPart(host::FileServices& files, Way& way, std::string_view part, NameUse use,
                                PartBytes bytes, host::Place& place) {
  if (part == "." || part == "..") {
    const DosStatus status = way.Enter(files, part, bytes);
    if (status.ok()) place = way.here();
    return status;
  }
  if (std::string device; DevicePart(part, device)) {
    // A device the host does not have names no file.
    const DosStatus status = files.Resolve(nullptr, device, place);
    return !status.ok() || place.present ? status : kNoFile;
  }
  const DosStatus status = FindHostName(files, way.here(), part, bytes, place);
  if (status.code != kFileNotFound) return status;
  const std::string asWritten = HostSpelling(part, bytes);
  if (use == NameUse::kExisting || asWritten.empty()) return kNoFile;
  // A new name: kept as written, where nothing is yet.
  const DosStatus made = files.Resolve(&way.here(), asWritten, place);
  return made.ok() && !place.present ? made : kNoFile;
}

// Where `name` (its drive taken) starts on `drive`: the drive's current
// directory, or its root for a name that starts with a separator, unless
// the name begins with that directory as the host spells it.
DosStatus StartOf(host::FileServices& files, const std::optional<WorkingPlace>& working,
                  const DosStatus& unknown, char drive, std::string_view& name, NameSource source,
                  std::optional<Way>& way, host::Place& start) {
  std::span<const std::string> current;
  bool isWorking = false;
  const bool hasCurrent = CurrentDirectoryAt(working, drive, current, source, isWorking);
  size_t taken = 0;
  const bool rooted = !name.empty() && IsDosSeparator(name[0]);
  const size_t count = rooted ? TakeCurrentDirectory(current, name, taken) : current.size();
  if (!rooted && !hasCurrent) return working ? kNoPath : unknown;  // a working directory not looked at
  if (rooted) name.remove_prefix(taken + 1);
  if (hasCurrent && isWorking && count == current.size()) {
    way.emplace(working->place, count);
    return {};
  }
  host::Place root;
  DosStatus status = DriveRoot(files, drive, root);
  if (status.ok() && count > 0) {
    status = files.Resolve(&root, JoinHostPath(current.first(count)).substr(1), start);
  } else {
    start = root;
  }
  if (!status.ok()) return status;
  if (!start.present || !start.identity.directory) return kNoPath;
  way.emplace(start, count);
  return {};
}

// Resolves `name`, its parts read as `bytes` say.
DosStatus Resolve(host::FileServices& files, std::string_view name, NameUse use, PartBytes bytes,
                        host::Place& place, NameSource source) {
  place = {};
  // Where the working directory stands is found once for the whole name.
  DosStatus unknown;
  const std::optional<WorkingPlace> working = FindWorkingPlace(files, source, &unknown);
  const char drive = TakeDrive(working, name, source);
  // Where the working directory was not looked at, neither is the drive it decides.
  if (const DriveFault fault = FaultOn(drive, name, source); fault != DriveFault::kNone)
    return fault == DriveFault::kNoRoot && !working ? unknown : kNoPath;
  std::optional<Way> way;
  if (const DosStatus status = StartOf(files, working, unknown, drive, name, source, way, place); !status.ok()) {
    if (status.code != kAccessDenied) place = {};
    return status.code == kAccessDenied ? status : kNoPath;
  }
  place = {};
  const std::vector<std::string_view> parts = SplitParts(name);
  for (size_t i = 0; i + 1 < parts.size(); ++i)
    if (const DosStatus status = way->Enter(files, parts[i], bytes); !status.ok()) {
      place.refused = way->refused();
      return status;
    }
  const DosStatus status = ResolveLastPart(files, *way, parts.back(), use, bytes, place);
  place.swapper = way->swapper();
  return status;
}

}  // namespace

char CurrentDrive(host::FileServices& files, NameSource source) {
  return DrivesMapped() ? CurrentDriveAt(FindWorkingPlace(files, source), source) : 'C';
}

char NamedDrive(char written) {
  constexpr char kNoSuchDrive = '\x01';
  const char drive = UpperCaseChar(written);
  return drive == kHostDrive ? kNoSuchDrive : drive;
}

DosStatus ResolveDosName(host::FileServices& files, std::string_view name, NameUse use, host::Place& place,
                               NameSource source) {
  return Resolve(files, name, use, PartBytes::kCodePage437, place, source);
}

DosStatus ResolveTypedName(host::FileServices& files, std::string_view name, host::Place& place) {
  return Resolve(files, name, NameUse::kExisting, PartBytes::kHost, place, NameSource::kCommandLine);
}

NotSought WhyNotSought(host::FileServices& files, std::string_view name, NameSource source) {
  DosStatus unknown;
  const std::optional<WorkingPlace> working = FindWorkingPlace(files, source, &unknown);
  const std::string_view written = name;
  const char drive = TakeDrive(working, name, source);
  const std::string drives(kDrivesVariable);
  NotSought why{FaultOn(drive, name, source), false, {}};
  const bool rooted = !name.empty() && IsDosSeparator(name[0]);
  const auto workingDirectory = [&] { return ShownHostText(WorkingDirectory(files)); };
  if (why.drive == DriveFault::kNoSuchDrive) {
    why.text = DrivesMapped() ? "no such drive: " + drives + " does not map " + ShownDosName(written.substr(0, 2))
                              : "no such drive: without " + drives + ", a run knows C: alone, the host's root";
  } else if (!working && unknown.code == kAccessDenied && (!rooted || why.drive == DriveFault::kNoRoot)) {
    // The drive of a name from the root is the working directory's too.
    why = {DriveFault::kNone, true,
           "the working directory, " + workingDirectory() + ", may not be searched by this account (" +
               (unknown.cause != 0 ? host::ErrorText(unknown.cause) : std::string("Permission denied")) + ")"};
  } else if (why.drive == DriveFault::kNoRoot) {
    why.text = "on no drive: the working directory, " + workingDirectory() + ", lies outside every directory that " +
               drives + " maps";
  }
  return why;
}

bool CurrentDirectoryParts(host::FileServices& files, char drive, std::vector<std::string>& parts,
                           NameSource source) {
  bool isWorking = false;
  std::span<const std::string> current;
  const std::optional<WorkingPlace> working = FindWorkingPlace(files, source);
  const bool found = CurrentDirectoryAt(working, drive, current, source, isWorking);
  parts.assign(current.begin(), current.end());
  return found;
}

bool HostDevice(std::string_view name, std::string& devicePath) {
  for (const HostDeviceEntry& device : kHostDevices) {
    if (!SameLetters(name, device.name)) continue;
    devicePath = device.path;
    return true;
  }
  return false;
}

bool IsDosDevice(host::FileServices& files, const FileIdentity& identity) {
  return std::ranges::any_of(kHostDevices,
                             [&](const HostDeviceEntry& device) { return IsDeviceAt(files, identity, device.path); });
}

bool IsDeviceAt(host::FileServices& files, const FileIdentity& identity, std::string_view path) {
  host::Place known;
  return identity.characterDevice && files.Resolve(nullptr, path, known).ok() && known.present &&
         known.identity.characterDevice && known.identity.deviceNumber == identity.deviceNumber;
}

}  // namespace dos
