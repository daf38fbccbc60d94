/*
 * Maps a critical error to a failure code and raises it as a Failure.
 */
#include "failure/critical_error_handler.h"

#include "failure/failure.h"

FailureCode CriticalErrorNumber(const dos::CriticalError& critical) {
  // Sharing is tested before the code, so a sharing error gives kPermissionDenied even when its
  // code is kDriveNotReady, which would otherwise give kDiskNotReady or kDeviceTimeout.
  if (critical.sharing) return kPermissionDenied;
  switch (critical.code) {
    case dos::kWriteProtected:
      return kPermissionDenied;
    case dos::kUnknownUnit:
      return kDeviceUnavailable;
    case dos::kDriveNotReady:
      return critical.disk ? kDiskNotReady : kDeviceTimeout;
    case dos::kUnknownMedia:
      return critical.disk ? kDiskMediaError : kDeviceIoError;
    case dos::kOutOfPaper:
      return kOutOfPaper;
    case dos::kWriteFault:
      return kDeviceFault;
    default:
      return kDeviceIoError;
  }
}

void CriticalErrorHandler(const dos::CriticalError& critical) {
  RaiseFailure(CriticalErrorNumber(critical));
}
