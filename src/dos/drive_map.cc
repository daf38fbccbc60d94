#include "dos/drive_map.h"

#include "ground/cp437.h"
#include "ground/host_path.h"
#include "ground/shown_text.h"
#include "host/file_services.h"
#include "host/process.h"

namespace dos {

DriveMapRecord DriveMap;

void ResetDriveMap() { DriveMap = {}; }

namespace {

// The most characters of an entry that a refusal shows.
constexpr size_t kShownEntry = 60;

// `entry` quoted for a terminal, no more than kShownEntry characters of
// it (as ShownHostText shows them), "..." after the quotation mark telling
// that there was more.
std::string ShownEntry(std::string_view entry) {
  size_t length = 0;
  for (size_t characters = 0; length < entry.size() && characters < kShownEntry; ++characters)
    (void)DecodeUtf8(entry, length);  // only its length counts here
  return '"' + ShownHostText(entry.substr(0, length)) + '"' + (length < entry.size() ? "..." : "");
}

std::string Refusal(std::string_view entry, std::string_view reason) {
  return ShownEntry(entry) + ": " + std::string(reason);
}

// What the host says of directory `directory`: an empty text when it is
// one, else why not.
std::string DirectoryFault(host::FileServices& files, std::string_view directory, FileIdentity& identity) {
  host::Place place;
  try {
    const DosStatus status = files.Resolve(nullptr, directory, place);
    if (status.code == kAccessDenied && place.refused) return RefusedLinkText(*place.refused, {});
    if (status.code == kAccessDenied) return "the directory may not be looked at (permission denied)";
    if (!status.ok() || !place.present) return "no such directory";
  } catch (const CriticalError&) {
    return "the directory cannot be looked at (the host reports a hardware failure)";
  }
  identity = place.identity;
  return identity.directory ? std::string() : "not a directory";
}

// One entry, LETTER=DIRECTORY; an empty text when it is good.
std::string ParseEntry(host::FileServices& files, std::string_view entry, MappedDrive& drive) {
  if (entry.empty()) return "an empty entry (a colon at the start, at the end or next to another)";
  const char letter = entry[0];
  const bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  if (entry.size() < 2 || !isLetter || entry[1] != '=') return Refusal(entry, "not LETTER=DIRECTORY");
  const std::string_view directory = entry.substr(2);
  if (directory.empty() || directory[0] != '/') return Refusal(entry, "the directory is not an absolute path");
  FileIdentity identity;
  if (const std::string fault = DirectoryFault(files, directory, identity); !fault.empty())
    return Refusal(entry, fault);
  drive.letter = static_cast<char>(letter & ~0x20);
  drive.root = HostPathParts(directory);
  drive.device = identity.device;
  drive.inode = identity.inode;
  return {};
}

// The first fault of `value`, or an empty text; the good entries go to
// `parsed`.
std::string FirstFault(host::FileServices& files, std::string_view value, std::vector<MappedDrive>& parsed) {
  for (size_t start = 0; start <= value.size();) {
    size_t end = value.find(':', start);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view entry = value.substr(start, end - start);
    MappedDrive drive;
    if (std::string fault = ParseEntry(files, entry, drive); !fault.empty()) return fault;
    for (const MappedDrive& earlier : parsed)
      if (earlier.letter == drive.letter)
        return Refusal(entry, std::string("drive ") + drive.letter + " is mapped twice");
    parsed.push_back(std::move(drive));
    start = end + 1;
  }
  return {};
}

}  // namespace

std::string ParseDriveMap(host::FileServices& files, std::string_view value, std::vector<MappedDrive>& drives) {
  drives.clear();
  if (value.empty()) return {};
  std::vector<MappedDrive> parsed;
  if (const std::string fault = FirstFault(files, value, parsed); !fault.empty())
    return std::string(kDrivesVariable) + ": " + fault + "; the whole mapping is refused";
  drives = std::move(parsed);
  return {};
}

std::string LoadDriveMap(host::FileServices& files) {
  ResetDriveMap();
  const std::optional<std::string> value = host::EnvironmentValue(kDrivesVariable);
  return value ? ParseDriveMap(files, *value, DriveMap.drives) : std::string();
}

const MappedDrive* MappedDriveOf(char letter) {
  for (const MappedDrive& drive : DriveMap.drives)
    if (drive.letter == letter) return &drive;
  return nullptr;
}

}  // namespace dos
