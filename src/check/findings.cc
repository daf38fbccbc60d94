/*
 * Answers what kinds of findings a check gathered and prints them as text, sorting a copy so that
 * the caller's order stays as found.
 */
#include "check/findings.h"

#include <algorithm>

#include "ground/shown_text.h"

bool Findings::Failing() const {
  return std::any_of(items.begin(), items.end(),
                     [](const Finding& finding) { return finding.severity == Severity::kError; });
}

// Also true when nothing was found, as all_of holds for an empty range; Failing is then false.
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

