#include "failure/call_site.h"

#include <new>

namespace {

FailureCode CriticalErrorNumber(const dos::CriticalError& critical) {
  switch (critical.code) {
    case dos::kWriteProtected:
      return kPermissionDenied;
    case dos::kUnknownUnit:
      return kDeviceUnavailable;
    case dos::kDriveNotReady:
      return critical.disk ? kDiskNotReady : kDeviceTimeout;
    case dos::kUnknownMedia:
      return critical.disk ? kDiskMediaError : kDeviceIoError;
    case dos::kWriteFault:
      return kDeviceFault;
    default:
      return kDeviceIoError;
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

void CriticalErrorHandler(const dos::CriticalError& critical) {
  RaiseFailure(CriticalErrorNumber(critical));
}

void RethrowAtSite(CallSite site) {
  try {
    throw;
  } catch (const Failure&) {
    RaiseLocated(site, [] { throw; });
  } catch (const dos::CriticalError& critical) {
    RaiseLocated(site, [&] { CriticalErrorHandler(critical); });
  } catch (const std::bad_alloc&) {
    RaiseLocated(site, [] { RaiseFailure(kOutOfMemory); });
  }
}
