// Whether one run of the program on a bad list ended as every run must.
//
// The rules: exit code 0 before the hang guard, nothing on standard error, and
// on standard output the banner followed by nothing, by one known message
// line, by at most two copy-failure lines, or by a well-formed report
// (possibly after copy-failure lines).  Only the targets that the list
// names may change, each into an exact copy of a listed source (bytes and
// date) that keeps its own permission bits; the list file never changes.
// Where the model knows the end for certain (a failure of the list, the
// limit line, nothing to swap) the output must be exactly that end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sweep/list_model.h"
#include "sweep/sweep_kit.h"

namespace sweep {

/// A run that takes this long is taken for a hang.  A run takes about a
/// millisecond; the guard leaves room for the sanitizers on a busy machine.
constexpr double kHangSeconds = 5.0;

/// What the program wrote after its banner.
struct OutputShape {
  bool wellFormed = false;
  std::string why;  ///< what is wrong, when not well formed
  bool limitLine = false;
  bool noFilesLine = false;
  int copyFailures = 0;
  std::string reportText;  ///< the failure text of a closing report
};

/// Reads `output` as the banner `banner` followed by one of the allowed ends.
OutputShape ShapeOf(std::string_view output, std::string_view banner);

struct RunFacts {
  int exitCode = -1;
  int signal = 0;
  double seconds = 0;
  std::string output;
  std::string errors;
};

/// `bytes` for a message: printable ASCII as it is, every other byte (and
/// the backslash) as \xNN, cut after `limit` bytes.
std::string Shown(std::string_view bytes, size_t limit = 200);

/// Every rule that the run broke; empty when it kept them all.  `root` is
/// the kit's directory, whose entries `before` and `after` hold.
std::vector<std::string> CheckRun(const RunFacts& run, const ListModel& model, const Snapshot& before,
                                  const Snapshot& after, std::string_view banner, const std::string& root);

}  // namespace sweep
