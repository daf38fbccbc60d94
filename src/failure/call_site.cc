#include "failure/call_site.h"

#include <new>

namespace {

FailureCode CriticalErrorNumber(const host::CriticalError& critical) {
  switch (critical.code) {
    case host::kWriteProtected:
      return FailureCode::kPermissionDenied;
    case host::kUnknownUnit:
      return FailureCode::kDeviceUnavailable;
    case host::kDriveNotReady:
      return critical.disk ? FailureCode::kDiskNotReady : FailureCode::kDeviceTimeout;
    case host::kUnknownMedia:
      return critical.disk ? FailureCode::kDiskMediaError : FailureCode::kDeviceIoError;
    case host::kWriteFault:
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
    failure.Locate(static_cast<uint16_t>(site));
    throw;
  }
  __builtin_unreachable();
}

}  // namespace

void CriticalErrorHandler(const host::CriticalError& critical) {
  RaiseFailure(CriticalErrorNumber(critical));
}

void RethrowAtSite(CallSite site) {
  try {
    throw;
  } catch (const Failure&) {
    RaiseLocated(site, [] { throw; });
  } catch (const host::CriticalError& critical) {
    RaiseLocated(site, [&] { CriticalErrorHandler(critical); });
  } catch (const std::bad_alloc&) {
    RaiseLocated(site, [] { RaiseFailure(FailureCode::kOutOfMemory); });
  }
}
