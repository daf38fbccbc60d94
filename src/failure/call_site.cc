/*
 * Gives a failure its location and its number as it unwinds. RethrowAtSite finds out what is in
 * flight, turns hardware failures and an exhausted heap into a Failure, and has RaiseLocated stamp
 * the site on it.
 */
#include "failure/call_site.h"

#include <new>

namespace {

FailureCode CriticalErrorNumber(const CriticalError& critical) {
  switch (critical.code) {
    case kWriteProtected:
      return FailureCode::kPermissionDenied;
    case kUnknownUnit:
      return FailureCode::kDeviceUnavailable;
    case kDriveNotReady:
      return critical.disk ? FailureCode::kDiskNotReady : FailureCode::kDeviceTimeout;
    case kUnknownMedia:
      return critical.disk ? FailureCode::kDiskMediaError : FailureCode::kDeviceIoError;
    case kPrinterOutOfPaper:
      return FailureCode::kOutOfPaper;
    case kWriteFault:
      return FailureCode::kDeviceFault;
    default:
      return FailureCode::kDeviceIoError;
  }
}

template <class Raise>
[[noreturn]] void RaiseLocated(CallSite site, Raise&& raise) {
  try {
    raise();
  } catch (Failure& failure) {
    // Locate ignores a second call, so the innermost site wins. The catch is by reference, so the
    // rethrown object carries the stamp.
    failure.Locate(static_cast<uint16_t>(site));
    throw;
  }
  __builtin_unreachable();
}

}  // namespace

void CriticalErrorHandler(const CriticalError& critical) {
  RaiseFailure(CriticalErrorNumber(critical));
}

void RethrowAtSite(CallSite site) {
  try {
    // A bare throw needs an exception in flight, so this may be called only from within a catch
    // block.
    throw;
  } catch (const Failure&) {
    RaiseLocated(site, [] { throw; });
  } catch (const CriticalError& critical) {
    RaiseLocated(site, [&] { CriticalErrorHandler(critical); });
  } catch (const std::bad_alloc&) {
    RaiseLocated(site, [] { RaiseFailure(FailureCode::kOutOfMemory); });
  }
}
