#include "list/full_path.h"

#include <vector>

#include "dos/dos_names.h"
#include "ground/raise.h"
#include "ground/counted_string.h"
#include "ground/letter_case.h"

namespace {

struct PathPart {
  char separator = '\\';  ///< the separator written before the part
  std::string text;
  bool host = false;  ///< a part of the current directory, spelt by the host
};

// The parts made so far and the one being read.
struct PathBuilder {
  std::vector<PathPart> parts;
  char separator = '\\';
  std::string part;
  bool hasPoint = false;
  bool wildcard = false;
};

bool Refused(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte >= 0x7F || std::string_view("\"+,:;<=>[]|").find(c) != std::string_view::npos;
}

void StartFromCurrentDirectory(host::FileServices& files, PathBuilder& path, char drive) {
  std::vector<std::string> current;
  // A working directory this account may not search is an access error, as any directory of the name is.
  if (!dos::CurrentDirectoryParts(files, drive, current, dos::NameSource::kCommandLine))
    RaiseFailure(dos::WhyNotSought(files, ".", dos::NameSource::kCommandLine).workingDirectory
                     ? FailureCode::kPathFileAccessError
                     : FailureCode::kDeviceUnavailable);
  for (std::string& part : current) path.parts.push_back({'\\', std::move(part), true});
}

void AddPoint(PathBuilder& path) {
  if (path.part.empty() || path.part == ".") {
    path.part += '.';
    return;
  }
  if (path.part == ".." || path.hasPoint) RaiseFailure(FailureCode::kBadFileName);
  path.part += '.';
  path.hasPoint = true;
}

void AddChar(PathBuilder& path, char c) {
  if (Refused(c)) RaiseFailure(FailureCode::kBadFileName);
  if (c == '*' || c == '?') path.wildcard = true;
  if (c == '.') return AddPoint(path);
  if (path.part == "..") RaiseFailure(FailureCode::kBadFileName);
  if (path.part == ".") path.hasPoint = true;
  if (!path.hasPoint && path.part.size() == 8) {
    path.part += '.';
    path.hasPoint = true;
  }
  path.part += UpperCaseChar(c);
}

void EndPart(PathBuilder& path) {
  if (path.part == "..") {
    if (path.parts.empty()) RaiseFailure(FailureCode::kBadFileName);
    path.parts.pop_back();
  } else if (path.part != ".") {
    path.parts.push_back({path.separator, path.part, false});
  }
  path.part.clear();
  path.hasPoint = false;
  path.wildcard = false;
}

// The full path; only what the name adds counts toward its length, and the
// host drive, which has no letter, counts as if it had one.
std::string Spell(char drive, const std::vector<PathPart>& parts) {
  std::string full = drive == dos::kHostDrive ? std::string() : std::string{drive, ':'};
  size_t counted = 2;
  for (const PathPart& part : parts) {
    full += part.separator;
    full += part.text;
    if (!part.host) counted += 1 + part.text.size();
  }
  if (parts.empty()) full += '\\';
  if (counted > kMaxFullPath) RaiseFailure(FailureCode::kBadFileName);
  return full;
}

}  // namespace

std::string MakeFullPath(host::FileServices& files, std::string_view name) {
  const bool named = name.size() >= 2 && name[1] == ':';
  const char drive = named ? dos::NamedDrive(name[0]) : dos::CurrentDrive(files, dos::NameSource::kCommandLine);
  if (named) name.remove_prefix(2);
  PathBuilder path;
  if (name.empty() || !dos::IsDosSeparator(name[0])) {
    StartFromCurrentDirectory(files, path, drive);
  } else {
    path.separator = name[0];
    name.remove_prefix(1);
  }
  for (char c : name) {
    if (!dos::IsDosSeparator(c)) {
      AddChar(path, c);
      continue;
    }
    EndPart(path);
    path.separator = c;
  }
  if (path.wildcard) RaiseFailure(FailureCode::kBadFileName);
  EndPart(path);
  return Spell(drive, path.parts);
}
