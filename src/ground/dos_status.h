// DOS's error codes, as every file service answers: an ordinary refusal
// comes back as a DOS error code for the caller to test, while a hardware
// failure (what DOS would put to the user as "abort, retry, fail") is
// thrown as a CriticalError, which the failure room turns into a numbered
// error.
#pragma once

#include <cstdint>

/// DOS error codes as the file services return them (0 means success), and
/// the extended codes that DOS's extended error information adds.
enum DosErrorCode : uint16_t {
  kNoError = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kNotSameDevice = 0x11,  ///< the names are on different devices (or one is a mount point)
  kOtherRefusal = 0x1F,   ///< DOS's "general failure": refused for no reason named here
  kSharingViolation = 0x20,
  kLockViolation = 0x21,
  kDiskFull = 0x27,       ///< no room left: the disk, its file table or a quota is full
  kFileExists = 0x50,     ///< a name to make is taken
};

/// The outcome of one file service: `code` is what the DOS call returns and
/// `extended` what its extended error information names.  A sharing or lock
/// violation is reported as access denied with the violation as `extended`,
/// and so are a full disk and a rename across devices; access denied for
/// lack of permission has access denied as `extended` too.
struct DosStatus {
  uint16_t code = kNoError;
  uint16_t extended = kNoError;
  int cause = 0;  ///< the host's own error behind a refusal (errno), where one is

  bool ok() const { return code == kNoError; }
  bool sharing() const { return extended == kSharingViolation || extended == kLockViolation; }
  bool permission() const { return code == kAccessDenied && extended == kAccessDenied; }
  bool notSameDevice() const { return extended == kNotSameDevice; }
  /// A place that opened as another file than the one it was resolved to: another was put in its name since.
  bool replaced() const { return code == kAccessDenied && extended == kOtherRefusal && cause == 0; }
  /// The same refusal, whatever its cause.
  bool operator==(const DosStatus& other) const { return code == other.code && extended == other.extended; }
};

/// DOS critical error codes, as DOS hands them to a critical-error handler.
enum CriticalErrorCode : uint8_t {
  kWriteProtected = 0x00,
  kUnknownUnit = 0x01,
  kDriveNotReady = 0x02,
  kUnknownMedia = 0x07,
  kPrinterOutOfPaper = 0x09,
  kWriteFault = 0x0A,
  kReadFault = 0x0B,
  kGeneralFailure = 0x0C,
};

/// A hardware failure during a host service.  `disk` tells a disk failure
/// from a character device's.  (A sharing or lock violation is an ordinary
/// refusal on this host: DosStatus::sharing().)
struct CriticalError {
  uint8_t code = kGeneralFailure;
  bool disk = true;
  int cause = 0;  ///< the host's own error behind it (errno), where one is
};
