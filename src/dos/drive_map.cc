#include "dos/drive_map.h"

#include "host/file_services.h"
#include "host/process.h"

namespace dos {

DriveMapRecord DriveMap;

void ResetDriveMap() { DriveMap = {}; }

namespace {

std::string Refusal(std::string_view entry, std::string_view reason) {
  return std::string(kDrivesVariable) + ": \"" + std::string(entry) + "\": " + std::string(reason);
}

// One entry, LETTER=DIRECTORY; an empty text when it is good.
std::string ParseEntry(std::string_view entry, MappedDrive& drive) {
  if (entry.empty()) return std::string(kDrivesVariable) + ": an empty entry";
  const char letter = entry[0];
  const bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  if (entry.size() < 2 || !isLetter || entry[1] != '=') return Refusal(entry, "not LETTER=DIRECTORY");
  const std::string_view directory = entry.substr(2);
  if (directory.empty() || directory[0] != '/') return Refusal(entry, "the directory is not an absolute path");
  host::FileIdentity identity;
  if (!host::Files().IdentifyPath(std::string(directory), identity).ok() || !identity.directory)
    return Refusal(entry, "no such directory");
  drive.letter = static_cast<char>(letter & ~0x20);
  drive.root = HostPathParts(directory);
  drive.device = identity.device;
  drive.inode = identity.inode;
  return {};
}

}  // namespace

std::string ParseDriveMap(std::string_view value, std::vector<MappedDrive>& drives) {
  drives.clear();
  if (value.empty()) return {};
  std::vector<MappedDrive> parsed;
  for (size_t start = 0; start <= value.size();) {
    size_t end = value.find(':', start);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view entry = value.substr(start, end - start);
    MappedDrive drive;
    if (std::string refusal = ParseEntry(entry, drive); !refusal.empty()) return refusal;
    for (const MappedDrive& earlier : parsed)
      if (earlier.letter == drive.letter) return Refusal(entry, std::string("drive ") + drive.letter + " is mapped twice");
    parsed.push_back(std::move(drive));
    start = end + 1;
  }
  drives = std::move(parsed);
  return {};
}

std::string LoadDriveMap() {
  ResetDriveMap();
  const std::optional<std::string> value = host::EnvironmentValue(kDrivesVariable);
  return value ? ParseDriveMap(*value, DriveMap.drives) : std::string();
}

std::vector<std::string> HostPathParts(std::string_view path) {
  std::vector<std::string> parts;
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  return parts;
}

const MappedDrive* MappedDriveOf(char letter) {
  for (const MappedDrive& drive : DriveMap.drives)
    if (drive.letter == letter) return &drive;
  return nullptr;
}

}  // namespace dos
