// Text made safe to read at a terminal, shown one way everywhere: a
// control character (below U+0020, U+007F, U+0080 to U+009F once decoded)
// is shown as \xhh for each of its bytes, and so is every byte of host
// text that is no UTF-8.  A number is said with its noun in the number
// that fits it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ground/file_identity.h"

/// DOS name `name` for a UTF-8 terminal: its code page 437 bytes from 0x80
/// up as the characters they stand for, its control bytes escaped.
std::string ShownDosName(std::string_view name);

/// Host text (a path, a name as typed, an environment value) for a UTF-8
/// terminal: valid UTF-8 as it stands, control characters and stray bytes
/// escaped.
std::string ShownHostText(std::string_view text);

/// Bytes as they stand in a file (a field's text as read) for a terminal:
/// printable ASCII as it is, every other byte escaped, UTF-8 or not.
std::string ShownBytes(std::string_view bytes);

/// Number `n` with its noun as a line says it: "1 entry", "2 entries"
/// (`many`, where the plural is not `one` with an s added).
std::string Quantity(uint64_t n, std::string_view one, std::string_view many = {});

/// Host path `path` as a sysop reads it: relative to working directory
/// `workingDirectory` when it lies below it, else as it stands; escaped as
/// ShownHostText escapes.
std::string ShownHostPath(std::string_view path, std::string_view workingDirectory);

/// Refused link `link` said as a finding: "LINK is a link of user N's ...
/// to TARGET: a run as root will not follow it", or for a file that a run
/// as root will not use, "FILE is a file of user N's in a directory of user
/// M's: ..." (the link shown as ShownHostPath shows it, what it reads as
/// ShownHostText does).
std::string RefusedLinkText(const RefusedLink& link, std::string_view workingDirectory);
