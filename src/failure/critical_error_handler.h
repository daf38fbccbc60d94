// Turns a hardware failure reported by the host layer into a numbered error,
// so that no DOS-style question (abort, retry, fail) is ever asked.
#pragma once

#include "dos/dos_error.h"
#include "failure/failure_code.h"

/// The numbered error that a critical error raises.
FailureCode CriticalErrorNumber(const dos::CriticalError& critical);

/// Raises the numbered error for `critical`; never returns.
[[noreturn]] void CriticalErrorHandler(const dos::CriticalError& critical);
