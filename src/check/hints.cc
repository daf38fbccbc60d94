#include "check/hints.h"

#include "check/utf8_text.h"
#include "dos/drive_map.h"
#include "ground/shown_text.h"

std::string DriveMapHint(std::string_view name) {
  if (name.size() < 2 || name[1] != ':' || !dos::DriveMap.drives.empty()) return {};
  return "; without " + std::string(dos::kDrivesVariable) + ", " + ShownDosName(name.substr(0, 2)) +
         " is the host's root: a list written for a DOS machine's drives needs a drive map, such as " +
         std::string(dos::kDrivesVariable) + "=C=/srv/dosbbs/c (see kestrune(1))";
}

std::string Utf8NameHint(std::string_view name) {
  if (!ReadAsUtf8(name).utf8) return {};
  return "; the name is UTF-8, " + ShownHostText(name) + ", but a run reads the list's bytes as code page 437, " +
         ShownDosName(name) + ": the list was saved as UTF-8; save it as code page 437 (iconv -f UTF-8 -t CP437)";
}

std::string ReadWritePathsHint() {
  return "; a run under the systemd unit (kestrune@.service, ProtectSystem=strict) may write only the "
         "directories its ReadWritePaths= names: name the board's there (systemctl edit kestrune@.service)";
}
