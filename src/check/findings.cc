#include "check/findings.h"

#include <algorithm>

#include "ground/shown_text.h"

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
  const std::string shownList = ShownHostText(listName);
  for (const Finding& finding : ordered) {
    out += shownList;
    if (finding.line != 0) out.append(":").append(std::to_string(finding.line));
    out += ": ";
    if (finding.severity == Severity::kWarning) out += "warning: ";
    if (finding.severity == Severity::kNote) out += "note: ";
    out += finding.text + "\n";
  }
  return out;
}

std::string ShownHostPath(std::string_view path, std::string_view workingDirectory) {
  if (workingDirectory.empty() || path.substr(0, workingDirectory.size()) != workingDirectory)
    return ShownHostText(path);
  const std::string_view rest = path.substr(workingDirectory.size());
  if (rest.empty()) return ".";
  if (workingDirectory.back() == '/') return ShownHostText(rest);
  if (rest.front() == '/') return ShownHostText(rest.substr(1));
  return ShownHostText(path);
}

std::string RefusedLinkText(const RefusedLink& link, std::string_view workingDirectory) {
  const std::string shown = ShownHostPath(link.path, workingDirectory);
  const std::string holder = "user " + std::to_string(link.holder) + "'s";
  if (link.pointsTo.empty())  // a file, perhaps a hard link to it, put in another account's directory
    return shown + " is a file of user " + std::to_string(link.owner) + "'s in a directory of " + holder +
           ": a run as root uses a file there only where the directory's owner owns it, as a hard link to "
           "another's file could be any file; give it to that account (chown)";
  std::string text = shown + " is a link of user " + std::to_string(link.owner) + "'s";
  if (link.holder != link.owner) text += " in a directory of " + holder;
  return text + " to " + ShownHostText(link.pointsTo) + ": a run as root will not follow it";
}
