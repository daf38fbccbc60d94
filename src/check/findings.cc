#include "check/findings.h"

#include <algorithm>

#include "ground/cp437.h"

bool Findings::Failing() const {
  return std::any_of(items.begin(), items.end(),
                     [](const Finding& finding) { return finding.severity == Severity::kError; });
}

bool Findings::OnlyNotes() const {
  return std::all_of(items.begin(), items.end(),
                     [](const Finding& finding) { return finding.severity == Severity::kNote; });
}

std::string FormatFindings(std::string_view listName, const Findings& findings) {
  std::vector<Finding> ordered = findings.items;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  std::string out;
  for (const Finding& finding : ordered) {
    out += listName;
    if (finding.line != 0) out.append(":").append(std::to_string(finding.line));
    out += ": ";
    if (finding.severity == Severity::kWarning) out += "warning: ";
    if (finding.severity == Severity::kNote) out += "note: ";
    out += finding.text + "\n";
  }
  return out;
}

std::string ShownDosName(std::string_view name) {
  std::string shown;
  for (const char c : name) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80)
      shown += c;
    else
      AppendUtf8(Cp437ToUnicode(byte), shown);
  }
  return shown;
}

std::string ShownHostPath(std::string_view path, std::string_view workingDirectory) {
  if (workingDirectory.empty() || path.substr(0, workingDirectory.size()) != workingDirectory)
    return std::string(path);
  const std::string_view rest = path.substr(workingDirectory.size());
  if (rest.empty()) return ".";
  if (workingDirectory.back() == '/') return std::string(rest);
  if (rest.front() == '/') return std::string(rest.substr(1));
  return std::string(path);
}

std::string RefusedLinkText(std::string_view workingDirectory) {
  host::RefusedLink link;
  if (!host::Files().TakeRefusedLink(link)) return {};
  std::string text = ShownHostPath(link.path, workingDirectory) + " is a link of user " + std::to_string(link.owner) +
                     "'s";
  if (link.holder != link.owner) text += " in a directory of user " + std::to_string(link.holder) + "'s";
  return text + " to " + link.pointsTo + ": a run as root will not follow it";
}
