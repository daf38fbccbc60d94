#include "dos/dos_names.h"

#include <optional>

#include "dos/file_services.h"
#include "dos/name_match.h"

namespace dos {

namespace {

constexpr DosStatus kNoPath{kPathNotFound, kPathNotFound};
constexpr DosStatus kNoFile{kFileNotFound, kFileNotFound};

struct DeviceEntry {
  std::string_view name;
  const char* path;
};

// AUX is COM1 and PRN is LPT1, as on the PC.
constexpr DeviceEntry kDevices[] = {
    {"CON", "/dev/tty"},    {"NUL", "/dev/null"},   {"AUX", "/dev/ttyS0"},
    {"PRN", "/dev/lp0"},    {"COM1", "/dev/ttyS0"}, {"COM2", "/dev/ttyS1"},
    {"COM3", "/dev/ttyS2"}, {"COM4", "/dev/ttyS3"}, {"LPT1", "/dev/lp0"},
    {"LPT2", "/dev/lp1"},   {"LPT3", "/dev/lp2"},
};

char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperLetter(a[i]) != UpperLetter(b[i])) return false;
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

// An absolute name that begins with the current directory as the host
// spells it (as the list opener writes it) takes those parts as they are,
// whatever bytes they hold.  Returns the length of the name so taken, which
// ends before a separator; `host` receives the parts.
size_t TakeCurrentDirectory(std::string_view name, std::vector<std::string>& host) {
  std::vector<std::string> current;
  if (!CurrentDirectoryParts(kCurrentDrive, current)) return 0;
  size_t at = 0, count = 0;
  for (const std::string& part : current) {
    const size_t end = at + 1 + part.size();
    if (end >= name.size() || !IsDosSeparator(name[end]) || name.compare(at + 1, part.size(), part) != 0)
      break;
    at = end;
    ++count;
  }
  host.assign(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(count));
  return at;
}

// A look-up that the host refuses (a directory on the way that may not be
// searched) stays that refusal; any other failure is `missing`.
DosStatus RefusedOr(const DosStatus& status, const DosStatus& missing) {
  return status.code == kAccessDenied ? status : missing;
}

// Looks DOS name part `part` up in host directory `directory`.  The names
// most often meant are tried first, each with one look-up: the spelling as
// written, then its small form; only then is the directory listed.  When
// the name was found by a look-up, `identity` describes it.  Gives kNoFile
// when no name matches, and the refusal when a look-up is refused.
DosStatus FindHostName(const std::string& directory, std::string_view part, std::string& found,
                       std::optional<FileIdentity>& identity) {
  identity.reset();
  const std::string wanted = HostSpelling(part);
  if (wanted.empty()) return kNoFile;
  if (wanted.find('\0') == std::string::npos) {
    const std::string small = SmallSpelling(wanted);
    for (const std::string* spelling : {&wanted, &small}) {
      if (spelling == &small && small == wanted) break;
      FileIdentity seen;
      const DosStatus status = Files().IdentifyPath(ChildPath(directory, *spelling), seen);
      if (status.code == kAccessDenied) return status;
      if (!status.ok()) continue;
      found = *spelling;
      identity = seen;
      return {};
    }
  }
  std::vector<std::string> names;
  const bool listed = Files().ListDirectory(directory, names).ok();
  return listed && PickHostName(names, wanted, found) ? DosStatus{} : kNoFile;
}

// Steps from directory `host` into the directory that `part` names.
DosStatus EnterPart(std::vector<std::string>& host, std::string_view part) {
  if (part == ".") return {};
  if (part == "..") {
    if (host.empty()) return kNoPath;
    host.pop_back();
    return {};
  }
  std::string found;
  std::optional<FileIdentity> identity;
  if (DosStatus status = FindHostName(HostPathOf(host), part, found, identity); !status.ok())
    return RefusedOr(status, kNoPath);
  host.push_back(found);
  if (!identity) {
    identity.emplace();
    if (DosStatus status = Files().IdentifyPath(HostPathOf(host), *identity); !status.ok())
      return RefusedOr(status, kNoPath);
  }
  return identity->directory ? DosStatus{} : kNoPath;
}

// A device name, in any directory and with any extension.
bool DevicePart(std::string_view part, std::string& devicePath) {
  std::string_view base = part.substr(0, part.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  return HostDevice(base, devicePath);
}

DosStatus ResolveLastPart(std::vector<std::string>& host, std::string_view part, NameUse use,
                          std::string& hostPath) {
  if (part == "." || part == "..") {
    DosStatus status = EnterPart(host, part);
    if (status.ok()) hostPath = HostPathOf(host);
    return status;
  }
  if (DevicePart(part, hostPath)) return {};
  const std::string directory = HostPathOf(host);
  std::string found;
  std::optional<FileIdentity> identity;
  const DosStatus status = FindHostName(directory, part, found, identity);
  if (status.ok()) {
    hostPath = ChildPath(directory, found);
    return {};
  }
  if (status.code == kAccessDenied) return status;
  const std::string asWritten = HostSpelling(part);
  if (use == NameUse::kExisting || asWritten.empty()) return kNoFile;
  hostPath = ChildPath(directory, asWritten);
  return {};
}

}  // namespace

DosStatus ResolveDosName(std::string_view name, NameUse use, std::string& hostPath) {
  char drive = kCurrentDrive;
  if (name.size() >= 2 && name[1] == ':') {
    drive = UpperLetter(name[0]);
    name.remove_prefix(2);
  }
  if (drive != kCurrentDrive) return kNoPath;
  std::vector<std::string> host;
  if (!name.empty() && IsDosSeparator(name[0])) {
    name.remove_prefix(TakeCurrentDirectory(name, host) + 1);
  } else if (!CurrentDirectoryParts(drive, host)) {
    return kNoPath;
  }
  const std::vector<std::string_view> parts = SplitParts(name);
  for (size_t i = 0; i + 1 < parts.size(); ++i)
    if (DosStatus status = EnterPart(host, parts[i]); !status.ok()) return status;
  return ResolveLastPart(host, parts.back(), use, hostPath);
}

bool CurrentDirectoryParts(char drive, std::vector<std::string>& parts) {
  parts.clear();
  std::string path;
  if (drive != kCurrentDrive || !Files().CurrentDirectory(path).ok()) return false;
  if (path.empty() || path[0] != '/') return false;
  for (size_t start = 1; start < path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

bool HostDevice(std::string_view name, std::string& devicePath) {
  for (const DeviceEntry& device : kDevices) {
    if (!SameLetters(name, device.name)) continue;
    devicePath = device.path;
    return true;
  }
  return false;
}

}  // namespace dos
