// What a raised failure looks like: its text from the catalogue and the
// report's bytes.  This module only formats; the driver writes the report
// through the console.  The texts and the form: docs/troubleshooting.md.
#pragma once

#include <string>
#include <string_view>

#include "ground/raise.h"

/// The catalogue's text for `code`; "Unprintable error" for a code without one.
std::string_view FailureText(FailureCode code);

/// The bytes of the report for `code` raised at `location`: CR LF, the
/// text, " in module ", the module name, " at address ", SSSS:OOOO, CR LF.
std::string FormatReport(FailureCode code, const FailureLocation& location);

/// The text of the key prompt that follows a report at the console.
inline constexpr std::string_view kKeyPromptText = "Hit any key to return to system";
