// The places in the program's own procedures that call an operation which
// can fail, each with the fixed offset a report shows for it.
//
// A procedure wraps each such call in AtSite(); a failure raised anywhere
// below it, a hardware failure from the host layer included, leaves with the
// location of the innermost wrapped call.
#pragma once

#include <cstdint>
#include <new>

#include "dos/dos_error.h"
#include "failure/critical_error_handler.h"
#include "failure/failure.h"

enum class CallSite : uint16_t {
  kStartUp = 0x0010,
  // The driver.
  kDriverSeed = 0x0031,
  kDriverDiscard = 0x003D,
  kDriverShowBanner = 0x0042,
  kDriverLoadList = 0x0047,
  kDriverRotate = 0x004C,
  // LoadRotationList.
  kLoadOpen = 0x00B3,
  kLoadCount = 0x00BB,
  kLoadLimitLine = 0x00D5,
  kLoadKeyword = 0x00E6,
  kLoadTarget = 0x0140,
  kLoadEntry = 0x0182,
  kLoadIndex = 0x0190,
  kLoadClose = 0x01E1,
  // RotateScreens.
  kRotateNoFiles = 0x020A,
  kRotateDraw = 0x021C,
  kRotateIndex = 0x0245,
  kRotateFirstCopy = 0x026F,
  kRotateFirstMessage = 0x0281,
  kRotateSecondCopy = 0x02B4,
  kRotateSecondMessage = 0x02C6,
};

/// Runs `operation` as the call at `site`.
template <class Operation>
decltype(auto) AtSite(CallSite site, Operation&& operation) {
  const auto offset = static_cast<uint16_t>(site);
  try {
    return operation();
  } catch (Failure& failure) {
    failure.Locate(offset);
    throw;
  } catch (const dos::CriticalError& critical) {
    Failure failure(CriticalErrorNumber(critical));
    failure.Locate(offset);
    throw failure;
  } catch (const std::bad_alloc&) {
    Failure failure(kOutOfMemory);
    failure.Locate(offset);
    throw failure;
  }
}
