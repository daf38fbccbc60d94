#include "sweep/run_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "failure/report.h"

namespace sweep {

namespace {

const std::string kLimitLine = "Only 25 files may be swapped by Kestrune\r\n";
const std::string kNoFilesLine = "No files to swap, Check your Config file.\r\n";
const std::string kCopyFailedLine = "Error Copying Files, Check your Config file.)\r\n";
constexpr std::string_view kReportMiddle = " in module KSTRUN   at address 1F80:";

// The texts of the numbered errors that a run can report.
const char* const kFailureTexts[] = {
    "Illegal function call", "Overflow",          "Out of memory",        "Division by zero",
    "Type mismatch",         "Out of string space", "String formula too complex", "Device timeout",
    "Device fault",          "Out of paper",      "Bad file name or number", "File not found",
    "Bad file mode",         "Device I/O error",  "Input past end of file", "Bad file name",
    "Device unavailable",    "Permission denied", "Disk not ready",       "Disk-media error",
    "Path/File access error", "Path not found",
};

bool TakePrefix(std::string_view& text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// A whole report: CR LF, a known text, the module and a 1F80:XXXX address, CR LF.
bool ReadReport(std::string_view rest, std::string& text) {
  if (!TakePrefix(rest, "\r\n")) return false;
  for (const char* known : kFailureTexts) {
    std::string_view tail = rest;
    if (!TakePrefix(tail, known) || !TakePrefix(tail, kReportMiddle)) continue;
    if (tail.size() != 6 || !std::all_of(tail.begin(), tail.begin() + 4, IsUpperHex) || tail.substr(4) != "\r\n")
      return false;
    text = known;
    return true;
  }
  return false;
}

}  // namespace

std::string Shown(std::string_view bytes, size_t limit) {
  std::string shown;
  for (unsigned char c : bytes.substr(0, limit)) {
    char escaped[8];
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    }
  }
  return bytes.size() > limit ? shown + "..." : shown;
}

namespace {

std::string Relative(const std::string& path, const std::string& root) {
  return path.rfind(root + "/", 0) == 0 ? path.substr(root.size() + 1) : std::string();
}

// The state a copy of `source` must have: a kit file's, or the null
// device's (empty, with the device's date).
bool SourceState(const std::string& source, const Snapshot& before, const std::string& root, EntryState& state) {
  if (source == "/dev/null") {
    struct stat st {};
    if (stat(source.c_str(), &st) != 0) return false;
    state = EntryState{};
    state.modified = st.st_mtim;
    return true;
  }
  auto found = before.find(Relative(source, root));
  if (found == before.end() || found->second.type != 'f') return false;
  state = found->second;
  return true;
}

bool CopyOfListedSource(const EntryState& after, const ListModel& model, const Snapshot& before,
                        const std::string& root) {
  for (const std::string& source : model.sources) {
    EntryState state;
    if (SourceState(source, before, root, state) && state.content == after.content &&
        state.modified.tv_sec == after.modified.tv_sec && state.modified.tv_nsec == after.modified.tv_nsec)
      return true;
  }
  return false;
}

void CheckChanges(const ListModel& model, const Snapshot& before, const Snapshot& after, const std::string& root,
                  std::vector<std::string>& problems) {
  Snapshot all = before;
  all.insert(after.begin(), after.end());
  for (const auto& [path, unused] : all) {
    auto was = before.find(path), now = after.find(path);
    if (was != before.end() && now != after.end() && was->second == now->second) continue;
    if (path == kListFile) {
      problems.push_back("the list file changed");
      continue;
    }
    if (now == after.end()) {
      problems.push_back(path + " disappeared");
      continue;
    }
    const bool target = model.end == ListModel::End::kLoaded &&
                        std::count(model.targets.begin(), model.targets.end(), root + "/" + path) != 0;
    if (!target) {
      problems.push_back(path + " changed, and the list names no such target");
    } else if (now->second.type != 'f' || !CopyOfListedSource(now->second, model, before, root)) {
      problems.push_back(path + " is not an exact copy of a listed source");
    } else if (was != before.end() && was->second.type == 'f' && was->second.mode != now->second.mode) {
      problems.push_back(path + " lost its permission bits");
    }
  }
}

// The exact end of the output, where the model knows it.
bool KnownEnd(const ListModel& model, std::string& end) {
  switch (model.end) {
    case ListModel::End::kFailure:
      end = FormatReport(model.code, model.location);
      return true;
    case ListModel::End::kLimit:
      end = kLimitLine;
      return true;
    case ListModel::End::kLoaded:
      if (static_cast<double>(model.count) + 1.0 > 1.0) return false;
      end = kNoFilesLine;
      return true;
  }
  return false;
}

void CheckOutput(const RunFacts& run, const ListModel& model, std::string_view banner,
                 std::vector<std::string>& problems) {
  const OutputShape shape = ShapeOf(run.output, banner);
  if (!shape.wellFormed) problems.push_back("output " + shape.why);
  std::string end;
  if (KnownEnd(model, end) && std::string_view(run.output).substr(std::min(banner.size(), run.output.size())) != end)
    problems.push_back("output after the banner is \"" + Shown(std::string_view(run.output).substr(banner.size())) +
                       "\", not \"" + Shown(end) + "\"");
}

}  // namespace

OutputShape ShapeOf(std::string_view output, std::string_view banner) {
  OutputShape shape;
  if (!TakePrefix(output, banner)) {
    shape.why = "does not start with the banner";
    return shape;
  }
  std::string_view rest = output;
  if (rest == kLimitLine || rest == kNoFilesLine) {
    shape.limitLine = rest == kLimitLine;
    shape.noFilesLine = rest == kNoFilesLine;
    shape.wellFormed = true;
    return shape;
  }
  while (shape.copyFailures < 2 && TakePrefix(rest, kCopyFailedLine)) ++shape.copyFailures;
  if (rest.empty() || ReadReport(rest, shape.reportText)) {
    shape.wellFormed = true;
    return shape;
  }
  shape.why = "ends in \"" + Shown(rest) + "\"";
  return shape;
}

std::vector<std::string> CheckRun(const RunFacts& run, const ListModel& model, const Snapshot& before,
                                  const Snapshot& after, std::string_view banner, const std::string& root) {
  std::vector<std::string> problems;
  if (run.signal != 0) problems.push_back("ended by signal " + std::to_string(run.signal));
  if (run.exitCode != 0) problems.push_back("exit code " + std::to_string(run.exitCode));
  if (run.seconds >= 1.0) problems.push_back("took " + std::to_string(run.seconds) + " s");
  if (!run.errors.empty()) problems.push_back("wrote to standard error: " + Shown(run.errors));
  CheckOutput(run, model, banner, problems);
  CheckChanges(model, before, after, root, problems);
  return problems;
}

}  // namespace sweep
