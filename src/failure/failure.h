// Raising a failure.
//
// RaiseFailure never returns: it throws a Failure, which unwinds to the end
// sequence of the run (end_run.h), where the report is written.  The
// location is stamped on the way out by the innermost call site of the
// program's own procedures (call_site.h).
#pragma once

#include <cstdint>
#include <exception>

#include "failure/failure_code.h"

/// Where in the program's own code the failing operation was called.
struct FailureLocation {
  uint16_t Segment = 0;
  uint16_t Offset = 0;
};

/// The segment at which this build's code stands; fixed for every run.
constexpr uint16_t kCodeSegment = 0x1F80;

/// A raised failure on its way to the end sequence.
class Failure : public std::exception {
 public:
  explicit Failure(FailureCode code) : code_(code) {}

  FailureCode code() const { return code_; }
  const FailureLocation& location() const { return location_; }
  bool located() const { return located_; }
  /// Sets the location unless an inner call site has already set it.
  void Locate(uint16_t offset);
  const char* what() const noexcept override;

 private:
  FailureCode code_;
  FailureLocation location_{kCodeSegment, 0};
  bool located_ = false;
};

[[noreturn]] void RaiseFailure(FailureCode code);
