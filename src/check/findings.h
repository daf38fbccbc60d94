// What the checker found, one finding a line in the form editors and CI
// read: LISTFILE:LINE: message, with "warning: " or "note: " before the
// message of a finding that does not make a run fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
};

/// The findings of one check, in the order found.
struct Findings {
  std::vector<Finding> items;

  void Add(uint32_t line, Severity severity, std::string text) {
    items.push_back({line, severity, std::move(text)});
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

/// Everything the checker echoes is safe to read at a terminal: a control
/// character (below U+0020, U+007F, U+0080 to U+009F) is shown as \xHH for
/// each of its bytes, and so is every byte of host text that is no UTF-8.

/// DOS name `name` for a UTF-8 terminal: its code page 437 bytes from 0x80
/// up as the characters they stand for, its control bytes escaped.
std::string ShownDosName(std::string_view name);

/// Host text (a path, the list's name as typed) for a UTF-8 terminal:
/// valid UTF-8 as it stands, control characters and stray bytes escaped.
std::string ShownHostText(std::string_view text);

/// Host path `path` as a sysop reads it: relative to working directory
/// `workingDirectory` when it lies below it, else as it stands; escaped as
/// ShownHostText escapes.
std::string ShownHostPath(std::string_view path, std::string_view workingDirectory);

/// Refused link `link` said as a finding: "LINK is a link of user N's ...
/// to TARGET: a run as root will not follow it" (the link shown as
/// ShownHostPath shows it, what it reads as ShownHostText does).
std::string RefusedLinkText(const host::RefusedLink& link, std::string_view workingDirectory);
