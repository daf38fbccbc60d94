#include "dos/drive_map.h"

#include "host/file_services.h"
#include "host/process.h"

namespace dos {

DriveMapRecord DriveMap;

void ResetDriveMap() { DriveMap = {}; }

namespace {

// The most characters of an entry that a refusal shows.
constexpr size_t kShownEntry = 60;

// The length of the well-formed UTF-8 character that starts `text`, or 0
// for a stray byte and for a C1 control character (U+0080 to U+009F).
size_t Utf8Length(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                        : lead >= 0xE0 && lead < 0xF0 ? 3
                        : lead >= 0xC2 && lead < 0xE0 ? 2
                                                      : 0;
  if (length == 0 || text.size() < length) return 0;
  // The second byte's range rules out C1 controls, overlong forms,
  // surrogates and code points above U+10FFFF.
  const auto second = static_cast<unsigned char>(text[1]);
  const unsigned char low = lead == 0xC2 ? 0xA0 : lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  if (second < low || second > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
  return length;
}

// `entry` quoted for a terminal: a control byte or a stray one as \xHH,
// UTF-8 characters as they are, and no more than kShownEntry characters,
// "..." after the quotation mark telling that there was more.
std::string ShownEntry(std::string_view entry) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown(1, '"');
  size_t characters = 0;
  while (!entry.empty() && characters < kShownEntry) {
    const auto byte = static_cast<unsigned char>(entry[0]);
    size_t length = byte >= 0x20 && byte < 0x7F ? 1 : byte >= 0x80 ? Utf8Length(entry) : 0;
    if (length == 0) {
      shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
      length = 1;
    } else {
      shown.append(entry.substr(0, length));
    }
    entry.remove_prefix(length);
    ++characters;
  }
  shown += '"';
  if (!entry.empty()) shown += "...";
  return shown;
}

std::string Refusal(std::string_view entry, std::string_view reason) {
  return ShownEntry(entry) + ": " + std::string(reason);
}

// What the host says of directory `directory`: an empty text when it is
// one, else why not.
std::string DirectoryFault(const std::string& directory, host::FileIdentity& identity) {
  try {
    const host::DosStatus status = host::Files().IdentifyPath(directory, identity);
    if (status.code == host::kAccessDenied) return "the directory may not be looked at (permission denied)";
    if (!status.ok()) return "no such directory";
  } catch (const host::CriticalError&) {
    return "the directory cannot be looked at (the host reports a hardware failure)";
  }
  return identity.directory ? std::string() : "not a directory";
}

// One entry, LETTER=DIRECTORY; an empty text when it is good.
std::string ParseEntry(std::string_view entry, MappedDrive& drive) {
  if (entry.empty()) return "an empty entry (a colon at the start, at the end or next to another)";
  const char letter = entry[0];
  const bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  if (entry.size() < 2 || !isLetter || entry[1] != '=') return Refusal(entry, "not LETTER=DIRECTORY");
  const std::string_view directory = entry.substr(2);
  if (directory.empty() || directory[0] != '/') return Refusal(entry, "the directory is not an absolute path");
  host::FileIdentity identity;
  if (const std::string fault = DirectoryFault(std::string(directory), identity); !fault.empty())
    return Refusal(entry, fault);
  drive.letter = static_cast<char>(letter & ~0x20);
  drive.root = HostPathParts(directory);
  drive.device = identity.device;
  drive.inode = identity.inode;
  return {};
}

// The first fault of `value`, or an empty text; the good entries go to
// `parsed`.
std::string FirstFault(std::string_view value, std::vector<MappedDrive>& parsed) {
  for (size_t start = 0; start <= value.size();) {
    size_t end = value.find(':', start);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view entry = value.substr(start, end - start);
    MappedDrive drive;
    if (std::string fault = ParseEntry(entry, drive); !fault.empty()) return fault;
    for (const MappedDrive& earlier : parsed)
      if (earlier.letter == drive.letter)
        return Refusal(entry, std::string("drive ") + drive.letter + " is mapped twice");
    parsed.push_back(std::move(drive));
    start = end + 1;
  }
  return {};
}

}  // namespace

std::string ParseDriveMap(std::string_view value, std::vector<MappedDrive>& drives) {
  drives.clear();
  if (value.empty()) return {};
  std::vector<MappedDrive> parsed;
  if (const std::string fault = FirstFault(value, parsed); !fault.empty())
    return std::string(kDrivesVariable) + ": " + fault + "; the whole mapping is refused";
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
