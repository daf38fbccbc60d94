/*
 * Builds the explanatory text that a caller appends to a finding; nothing here records a finding
 * itself. DriveMapHint, Utf8NameHint and ByteOrderMarkHint test their own case and return an empty
 * string where it does not apply, so their result can be appended without a check. The two hints
 * on drives read the shared dos::DriveMap, and ListNameHint hands a drive name over to
 * DriveMapHint when that map is empty.
 */
#include "check/hints.h"

#include "check/utf8_text.h"
#include "dos/dos_names.h"
#include "dos/drive_map.h"
#include "ground/host_path.h"
#include "ground/shown_text.h"
#include "list/list_failure.h"

std::string DriveMapHint(std::string_view name) {
  // The length is tested before name[1] is read, so an empty or one-byte name gives no hint.
  if (name.size() < 2 || name[1] != ':' || !dos::DriveMap.drives.empty()) return {};
  const std::string letter = ShownDosName(name.substr(0, 2));
  return "; without " + std::string(dos::kDrivesVariable) + ", " +
         (dos::NamedDrive(name[0]) == 'C' ? letter + " is the host's root"
                                          : "a run knows C: alone, the host's root, and " + letter + " is no drive") +
         ": a list written for a DOS machine's drives needs a drive map, such as " +
         std::string(dos::kDrivesVariable) + "=C=/srv/dosbbs/c (see kestrune(1))";
}

std::string ListNameHint(host::FileServices& files, std::string_view name, std::string_view typed,
                         const std::string& workingDirectory) {
  const std::string drives = dos::kDrivesVariable;
  // A pattern no shell expanded: one that matched nothing, or none there.
  if (typed.find_first_of("*?") != std::string_view::npos)
    return ": * and ? name no file here; a shell passes a pattern on as typed where it matches no file, and "
           "matches in the letter case written (lists named ROTATE.LST are *.LST), and a unit's ExecStart= expands "
           "none";
  // With no map in force DriveMapHint cannot come back empty here, as the length and the colon it
  // asks for were just tested.
  if (name.size() >= 2 && name[1] == ':') {
    if (dos::DriveMap.drives.empty()) return DriveMapHint(name);
    const std::string letter = ShownDosName(name.substr(0, 2));
    const char drive = dos::NamedDrive(name[0]);
    // The map is asked before C: gets its special wording below, so a mapped C: reports its mapped
    // root and only an unmapped one the host's root.
    if (const dos::MappedDrive* mapped = dos::MappedDriveOf(drive))
      return " (" + drives + " maps " + letter + " onto " + ShownHostText(JoinHostPath(mapped->root)) + ")";
    return "; " + drives + " does not map " + letter +
           (drive == 'C' ? ", which in the list's own name stays the host's root" : ", which is no drive");
  }
  // The empty test must come first, since front() needs at least one character.
  if (name.empty() || !dos::IsDosSeparator(name.front()))
    return " (a name without a drive is looked for from the working directory, " + ShownHostText(workingDirectory) +
           ")";
  const char current = dos::CurrentDrive(files, dos::NameSource::kCommandLine);
  const dos::MappedDrive* mapped = dos::MappedDriveOf(current);
  if (!mapped) return " (a name starting with \\ or / is looked for from the host's root)";
  // The braces make a two-character string such as "C:"; parentheses would pick the constructor
  // that repeats a character.
  const std::string letter{current, ':'};
  return " (a name starting with \\ or / is looked for from the root of the current drive, " + letter + ", which " +
         drives + " maps onto " + ShownHostText(JoinHostPath(mapped->root)) +
         ", as the working directory lies there: name the list by its place on that drive, " + letter +
         "\\..., or from the working directory, without a \\ or / first)";
}

std::string Utf8NameHint(std::string_view name) {
  if (!ReadAsUtf8(name).utf8) return {};
  return "; the name is UTF-8, " + ShownHostText(name) + ", but a run reads the list's bytes as code page 437, " +
         ShownDosName(name) + ": the list was saved as UTF-8; save it as code page 437 (iconv -f UTF-8 -t CP437)";
}

namespace {

// `word`, a file's name, as one word of a shell command: as it is where
// no byte of it means anything to a shell, else in single quotes; never
// taken for an option.
std::string ShellWord(std::string_view word) {
  // The "./" changes the first character to a dot, so the call recurses once at most and the
  // longer word is still quoted if it needs it.
  if (word.starts_with('-')) return ShellWord("./" + std::string(word));
  // An empty word fails this test on purpose and comes out as '', which a shell still counts as an
  // argument.
  if (!word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                              "._/+-:@%,") == std::string_view::npos)
    return std::string(word);
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again: a'b becomes 'a'\''b'.
  for (const char c : word) quoted += c == '\'' ? "'\\''" : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string ByteOrderMarkHint(std::string_view text, std::string_view shownPath) {
  const ByteOrderMark* mark = ByteOrderMarkOf(text);
  if (!mark || shownPath.empty()) return {};
  const std::string list = ShellWord(shownPath);
  const std::string notepad = "; in Notepad, Save As with the encoding \"ANSI\", or ";
  if (mark->encoding == "UTF-8") return notepad + "remove the mark: sed -i '1s/^\\xef\\xbb\\xbf//' " + list;
  // The suffix is added before quoting so that it falls inside the quotes. Output goes to a second
  // file because redirecting onto the list would truncate it before iconv had read it.
  const std::string converted = ShellWord(std::string(shownPath) + ".new");
  return notepad + "convert the list: iconv -f UTF-16 -t CP437 " + list + " > " + converted + " && mv " + converted +
         " " + list;
}

std::string ReadWritePathsHint() {
  return "; a run under the systemd unit (kestrune@.service, ProtectSystem=strict) may write only the "
         "directories its ReadWritePaths= names: name the board's there (systemctl edit kestrune@.service)";
}
