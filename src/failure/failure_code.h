// Failure codes and their classes.
//
// Every failure of a run is one FailureCode; its range alone decides what the
// end of the run looks like (the report's form, the key prompt, the exit
// code).
#pragma once

#include <cstdint>

using FailureCode = uint16_t;

enum class FailureClass {
  kNumbered,   ///< 1 to 255: report with location, key prompt, exit 0
  kFatal,      ///< 0x9000 to 0x93FF: as a numbered error
  kStartUp,    ///< 0x9800 to 0x99FF: text only, no prompt, exit 0
  kLowLevel,   ///< 0x9A00 to 0x9AFF: "run-time error" form, exit 255
  kUnclassed,  ///< any other value; reported as a numbered error
};

FailureClass ClassOf(FailureCode code);

/// The codes this program raises, by name.
enum : FailureCode {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kStringFormulaTooComplex = 16,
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

  kStringSpaceCorrupt = 0x9000,
  kOutOfStackSpace = 0x9007,
  kRequiresDos210 = 0x9800,
  kStartUpOutOfMemory = 0x9802,
  kDosMemoryArenaError = 0x9803,
  kFarHeapCorrupt = 0x9804,
  kStackOverflowR6000 = 0x9A00,
  kFloatingPointNotLoadedR6002 = 0x9A02,
  kIntegerDivideByZeroR6003 = 0x9A03,
};
