// What the checker found, one finding a line in the form editors and CI
// read: LISTFILE:LINE: message, with "warning: " or "note: " before the
// message of a finding that does not make a run fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ground/shown_text.h"
#include "host/file_services.h"

enum class Severity {
  kError,    ///< a copy fails, or a run reports a failure or copies nothing
  kWarning,  ///< a run goes well, but perhaps not as meant
  kNote,     ///< worth knowing
};

struct Finding {
  uint32_t line = 0;  ///< the list file's line; 0: the file as a whole
  Severity severity = Severity::kError;
  std::string text;
  bool callersMeetIt = false;  ///< a warning of what callers will be shown, said under -q too
};

/// The findings of one check, in the order found.
struct Findings {
  std::vector<Finding> items;

  void Add(uint32_t line, Severity severity, std::string text, bool callersMeetIt = false) {
    items.push_back({line, severity, std::move(text), callersMeetIt});
  }
  /// True when any finding is an error.
  bool Failing() const;
  /// True when every finding is a note.
  bool OnlyNotes() const;
};

/// The findings as printed: ordered by line (those of the file as a whole
/// first, the order found kept among equals), one a line, each line
/// starting with `listName` (host text, as ShownHostText shows it).
std::string FormatFindings(std::string_view listName, const Findings& findings);


