// The failure report: the text of a failure and where it happened, written
// through DOS's direct console output, so it follows redirection.
#pragma once

#include <string>

#include "failure/failure.h"

/// The bytes of the report for `code` raised at `location`.
std::string FormatReport(FailureCode code, const FailureLocation& location);

/// Writes the report for `code` raised at `location` to standard output.
void ReportFailure(FailureCode code, const FailureLocation& location);
