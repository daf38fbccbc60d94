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

namespace {

// Appends byte `c`, a control byte (0x00 to 0x1F, 0x7F) in caret notation
// as cat -v writes it (^M for CR, ^? for DEL): a finding stays one line and
// sends a terminal no sequence of its own.
void AppendVisible(char c, std::string& shown) {
  const auto byte = static_cast<uint8_t>(c);
  if (byte >= 0x20 && byte != 0x7F) {
    shown += c;
    return;
  }
  shown += '^';
  shown += static_cast<char>(byte ^ 0x40);
}

std::string Visible(std::string_view text) {
  std::string shown;
  for (const char c : text) AppendVisible(c, shown);
  return shown;
}

}  // namespace

std::string ShownDosName(std::string_view name) {
  std::string shown;
  for (const char c : name) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80)
      AppendVisible(c, shown);
    else
      AppendUtf8(Cp437ToUnicode(byte), shown);
  }
  return shown;
}

std::string ShownHostPath(std::string_view path, std::string_view workingDirectory) {
  if (workingDirectory.empty() || path.substr(0, workingDirectory.size()) != workingDirectory) return Visible(path);
  const std::string_view rest = path.substr(workingDirectory.size());
  if (rest.empty()) return ".";
  if (workingDirectory.back() == '/') return Visible(rest);
  if (rest.front() == '/') return Visible(rest.substr(1));
  return Visible(path);
}
