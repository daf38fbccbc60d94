// The two ways a procedure ends a run before its last step.
//
// RaiseFailure throws a Failure carrying a FailureCode; the call site of the
// program's own procedure that is running stamps its location on the way
// out (failure/call_site.h), and the driver's end sequence reports it.
// EndProgram throws a ProgramEnd, which the driver ends normally.  The
// codes, their texts and the report's form: docs/troubleshooting.md.
#pragma once

#include <cstdint>
#include <exception>

/// The numbered errors this program raises, by their numbers.
enum class FailureCode : uint16_t {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kDeviceIoError = 57,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

/// The error's number, as a report and the checker print it.
inline uint16_t FailureNumber(FailureCode code) { return static_cast<uint16_t>(code); }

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
  /// Sets the location unless an inner call site has already set it.
  void Locate(uint16_t offset);
  const char* what() const noexcept override { return "raised failure"; }

 private:
  FailureCode code_;
  FailureLocation location_{kCodeSegment, 0};
  bool located_ = false;
};

/// A normal end before the driver's last step; unwinds to the end sequence.
struct ProgramEnd : std::exception {
  const char* what() const noexcept override { return "normal end"; }
};

[[noreturn]] void RaiseFailure(FailureCode code);

/// Ends a run that did not fail: nothing is written, exit code 0.
[[noreturn]] void EndProgram();
