/*
 * Judges one finished run from its exit facts, its output and two snapshots of the kit, and
 * gathers each broken rule as a line of text. CheckRun drives the work: ShapeOf splits the output
 * into the allowed pieces, CheckOutput compares it with an end the model can predict, and
 * CheckChanges compares the snapshots. They append to one shared problems list, and its state
 * steers the last step: the exact account of the picked entry's copies is made only while that
 * list is still empty.
 */
#include "sweep/run_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "failure/failure_report.h"
#include "rotate/rotate_screens.h"

namespace sweep {

namespace {

const std::string kLimitLine = "Only 25 files may be swapped by Kestrune\r\n";
const std::string kNoFilesLine = "No files to swap, Check your Config file.\r\n";
const std::string kCopyFailedLine = "Error Copying Files, Check your Config file.)\r\n";
constexpr std::string_view kReportMiddle = " in module KSTRUN   at address 1F80:";

// The texts of the numbered errors that a run can report.
const char* const kFailureTexts[] = {
    "Illegal function call", "Overflow",          "Out of memory",        "Type mismatch",
    "Out of string space",   "Device timeout",    "Device fault",         "Bad file name or number",
    "File not found",
    "Bad file mode",         "Device I/O error",  "Input past end of file", "Bad file name",
    "Device unavailable",    "Permission denied", "Disk not ready",       "Disk-media error",
    "Path/File access error", "Path not found",
};

// Shortens the caller's view only on a match, so after a false result the same view can be tried
// against another prefix.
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
    // Each text starts from a fresh view, because a text can match and its middle part not. "Bad
    // file name" also begins "Bad file name or number"; the middle part tells them apart, so the
    // order of the table does not matter.
    std::string_view tail = rest;
    if (!TakePrefix(tail, known) || !TakePrefix(tail, kReportMiddle)) continue;
    // What remains must be exactly six bytes, such as "0182" and CR LF. The size test comes first
    // because it makes begin() + 4 valid.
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
  // The bytes are read as unsigned char; a negative char would be widened and print as \xFFFFFFE9
  // instead of \xE9. The limit counts input bytes, so the text can grow to four times that length.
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

// Gives the snapshot key of a full path, or an empty string when the path is not below the root.
// With root "/sweep/kit", "/sweep/kit/BBS/MENU.BBS" becomes "BBS/MENU.BBS", while the added slash
// keeps "/sweep/kit2/X" out.
std::string Relative(const std::string& path, const std::string& root) {
  return path.rfind(root + "/", 0) == 0 ? path.substr(root.size() + 1) : std::string();
}

// Marks a copy whose date cannot be known: the null device's date is the
// system's, and any other program may set it while the sweep runs.
constexpr timespec kAnyDate{-1, -1};

bool AnyDate(const EntryState& state) { return state.modified.tv_sec == -1 && state.modified.tv_nsec == -1; }

// One unknown date on either side is enough for a match, so equal results here do not mean that
// two other dates agree with each other.
bool SameDate(const EntryState& a, const EntryState& b) {
  return AnyDate(a) || AnyDate(b) ||
         (a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec);
}

// The state a copy of `source` must have: a kit file's, or the null
// device's (empty, of any date).
bool SourceState(const std::string& source, const Snapshot& before, const std::string& root, EntryState& state) {
  if (source == "/dev/null") {
    state = EntryState{};
    state.modified = kAnyDate;
    return true;
  }
  // A source outside the kit gives an empty key, which no snapshot entry has, so it counts as
  // missing. Links and directories are refused as sources too.
  auto found = before.find(Relative(source, root));
  if (found == before.end() || found->second.type != 'f') return false;
  state = found->second;
  return true;
}

bool CopyOfListedSource(const EntryState& after, const ListModel& model, const Snapshot& before,
                        const std::string& root) {
  for (const std::string& source : model.sources) {
    EntryState state;
    // Mode is left out of this comparison, since a copy keeps the target's bits and not those of
    // the source.
    if (SourceState(source, before, root, state) && state.content == after.content && SameDate(state, after))
      return true;
  }
  return false;
}

// Without an exact account of the copies (a report ended the run during
// them): only the targets may change, each into a copy of a listed source.
void CheckListedChanges(const ListModel& model, const Snapshot& before, const Snapshot& after,
                        const std::string& root, std::vector<std::string>& problems) {
  // The merged map serves only for its keys: insert keeps the entry already there, so both states
  // are looked up again for each path. That way files that appeared and files that vanished are
  // both visited.
  Snapshot all = before;
  all.insert(after.begin(), after.end());
  for (const auto& [path, unused] : all) {
    auto was = before.find(path), now = after.find(path);
    if (was != before.end() && now != after.end() && was->second == now->second) continue;
    // Tested before the disappearance check, so a deleted list file is reported as changed as
    // well.
    if (path == kListFile) {
      problems.push_back("the list file changed");
      continue;
    }
    if (now == after.end()) {
      problems.push_back(path + " disappeared");
      continue;
    }
    // The model holds full paths and the snapshot relative ones, hence the root put back in front.
    // If the list did not load or no entry was picked, no path counts as a target and every change
    // is a problem.
    const bool target = model.end == ListModel::End::kLoaded && model.picked != 0 &&
                        std::count(model.targets.begin(), model.targets.end(), root + "/" + path) != 0;
    if (!target) {
      problems.push_back(path + " changed, and the list names no such target");
    } else if (now->second.type != 'f' || !CopyOfListedSource(now->second, model, before, root)) {
      problems.push_back(path + " is not an exact copy of a listed source");
    } else if (was != before.end() && was->second.type == 'f' && was->second.mode != now->second.mode) {
      // Only a target that was a regular file before has bits to keep; a new file or one that took
      // the place of a link is not held to any.
      problems.push_back(path + " lost its permission bits");
    }
  }
}

// Marks a copied file whose permission bits are the host's choice.
constexpr mode_t kAnyMode = static_cast<mode_t>(-1);

// The kit as the picked entry's copies leave it when the copies marked in
// `succeeded` succeed and the others fail; false when a copy marked could
// not have succeeded.
bool AfterCopies(const ListModel& model, const Snapshot& before, const std::string& root, const bool succeeded[2],
                 Snapshot& expected) {
  expected = before;
  for (int k = 0; k < 2; ++k) {
    if (!succeeded[k]) continue;
    const ModelCopy& copy = model.copies[k];
    EntryState copied;
    // The source is read from `expected` and not from `before`, so the second copy sees what the
    // first one wrote. A copy without names or without a readable source cannot have succeeded,
    // which rules out the whole pattern.
    if (copy.source.empty() || copy.target.empty() || !SourceState(copy.source, expected, root, copied)) return false;
    // A successful copy to the null device leaves the kit as it was.
    if (copy.target == "/dev/null") continue;
    const std::string path = Relative(copy.target, root);
    if (path.empty()) return false;
    auto was = expected.find(path);
    // The copy brings the source's content and date, but the mode stays that of the regular file
    // it replaces. If the first copy created the target, the second finds kAnyMode there and
    // carries it on.
    copied.mode = was != expected.end() && was->second.type == 'f' ? was->second.mode : kAnyMode;
    expected[path] = copied;
  }
  return true;
}

// The first path where `after` is not as `expected`; empty when none.
std::string FirstDifference(const Snapshot& expected, const Snapshot& after) {
  Snapshot all = expected;
  all.insert(after.begin(), after.end());
  for (const auto& [path, unused] : all) {
    auto want = expected.find(path), got = after.find(path);
    if (want == expected.end() || got == after.end()) return path;
    // Works on a copy of the wanted state: open fields take the value found, and then the plain
    // comparison decides about all the others.
    EntryState wanted = want->second;
    if (wanted.mode == kAnyMode && got->second.type == 'f') wanted.mode = got->second.mode;
    if (AnyDate(wanted)) wanted.modified = got->second.modified;
    if (!(wanted == got->second)) return path;
  }
  return {};
}

// With `failures` copy-failure lines, the kit must be as one way of that
// many of the picked entry's two copies failing leaves it.
void CheckPickedCopies(const ListModel& model, int failures, const Snapshot& before, const Snapshot& after,
                       const std::string& root, std::vector<std::string>& problems) {
  std::string difference;
  // Bit 0 stands for the first copy and bit 1 for the second. A failure line does not tell which
  // copy failed, so one failure tries patterns 1 and 2, no failure only pattern 3, and two
  // failures only pattern 0. A single pattern that fits clears the run.
  for (int pattern = 0; pattern < 4; ++pattern) {
    const bool succeeded[2] = {(pattern & 1) != 0, (pattern & 2) != 0};
    if (2 - succeeded[0] - succeeded[1] != failures) continue;
    Snapshot expected;
    if (!AfterCopies(model, before, root, succeeded, expected)) continue;
    const std::string first = FirstDifference(expected, after);
    if (first.empty()) return;
    if (difference.empty()) difference = first;
  }
  // An empty difference here means that AfterCopies ruled out every pattern with this number of
  // failures.
  problems.push_back("with entry " + std::to_string(model.picked) + " picked and " + std::to_string(failures) +
                     " copy failures, " + (difference.empty() ? "no copy could have succeeded" : difference + " is not as the copies leave it"));
}

void CheckChanges(const OutputShape& shape, const ListModel& model, const Snapshot& before, const Snapshot& after,
                  const std::string& root, std::vector<std::string>& problems) {
  CheckListedChanges(model, before, after, root, problems);
  const bool copied = model.end == ListModel::End::kLoaded && model.picked != 0;
  // A report can end the run between the copies, so the exact account needs an output without one.
  // An earlier problem of any kind, even a bad exit code, also skips it.
  if (copied && shape.wellFormed && shape.reportText.empty() && problems.empty())
    CheckPickedCopies(model, shape.copyFailures, before, after, root, problems);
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
      // When an entry can be drawn, the end depends on how its copies went, so there is no single
      // text to expect.
      if (CanDrawEntry(model.count)) return false;
      end = kNoFilesLine;
      return true;
  }
  return false;
}

void CheckOutput(const RunFacts& run, const OutputShape& shape, const ListModel& model, std::string_view banner,
                 std::vector<std::string>& problems) {
  // The two checks are separate because a well-formed output can still be the wrong one, such as
  // the limit line where the model expects a report.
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
  // These lines must be the entire rest; with anything after them the output falls through and
  // ends up malformed.
  if (rest == kLimitLine || rest == kNoFilesLine) {
    shape.limitLine = rest == kLimitLine;
    shape.noFilesLine = rest == kNoFilesLine;
    shape.wellFormed = true;
    return shape;
  }
  while (shape.copyFailures < 2 && TakePrefix(rest, kCopyFailedLine)) ++shape.copyFailures;
  // The loop above takes two failure lines at most. A third stays in `rest`, and as it does not
  // begin with CR LF it cannot be read as a report, so the output is malformed.
  if (rest.empty() || ReadReport(rest, shape.reportText)) {
    shape.wellFormed = true;
    return shape;
  }
  shape.why = "ends in \"" + Shown(rest) + "\"";
  return shape;
}

std::vector<std::string> CheckRun(const RunFacts& run, const ListModel& model, const Snapshot& before,
                                  const Snapshot& after, std::string_view banner, const std::string& root) {
  // No rule stops the checks early, so one run can return several problems.
  std::vector<std::string> problems;
  if (run.signal != 0) problems.push_back("ended by signal " + std::to_string(run.signal));
  if (run.exitCode != 0) problems.push_back("exit code " + std::to_string(run.exitCode));
  if (run.seconds >= kHangSeconds) problems.push_back("took " + std::to_string(run.seconds) + " s");
  if (!run.errors.empty()) problems.push_back("wrote to standard error: " + Shown(run.errors));
  const OutputShape shape = ShapeOf(run.output, banner);
  CheckOutput(run, shape, model, banner, problems);
  // Comes last because it looks at whether the earlier checks left the list empty.
  CheckChanges(shape, model, before, after, root, problems);
  return problems;
}

}  // namespace sweep
