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
/// starting with `listName`.
std::string FormatFindings(std::string_view listName, const Findings& findings);

/// DOS name `name` for a UTF-8 terminal: its code page 437 bytes from 0x80
/// up as the characters they stand for.
std::string ShownDosName(std::string_view name);

/// Host path `path` as a sysop reads it: relative to working directory
/// `workingDirectory` when it lies below it, else as it stands.
std::string ShownHostPath(std::string_view path, std::string_view workingDirectory);

/// The link that the host's latest refused call met, if it met one, said
/// as a finding: "LINK is a link of user N's ... to TARGET: a run as root
/// will not follow it" (paths shown as ShownHostPath shows them); empty
/// when the refusal met no such link.
std::string RefusedLinkText(std::string_view workingDirectory);
