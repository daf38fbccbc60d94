// The read-only table of every text a failure report is made of.
#pragma once

#include <string_view>

#include "failure/failure_code.h"

/// The text for `code`; "Unprintable error" for a code without one.  The
/// low-level texts carry their own line breaks.
std::string_view FailureText(FailureCode code);

/// The fixed pieces of the report and of the key prompt.
inline constexpr std::string_view kReportIn = " in ";
inline constexpr std::string_view kReportModule = "module ";
inline constexpr std::string_view kReportAtAddress = " at address ";
inline constexpr std::string_view kKeyPromptText = "Hit any key to return to system";
inline constexpr std::string_view kRunTimeError = "\r\nrun-time error ";
inline constexpr std::string_view kUnprintableError = "Unprintable error";

/// The 8-byte name of the program's code module, shown whole in reports.
inline constexpr std::string_view kModuleName = "KSTRUN  ";
