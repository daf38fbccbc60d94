// The places in the program's own procedures that call an operation which
// can fail, each with the fixed offset a report shows for it, and the one
// path from a hardware failure to a numbered error.
//
// A procedure wraps each such call in AtSite(); a failure raised anywhere
// below it leaves with the location of the innermost wrapped call.  A
// hardware failure thrown by the host layer goes through
// CriticalErrorHandler on the way, so no DOS-style question is ever asked.
#pragma once

#include <cstdint>

#include "host/dos_error.h"
#include "ground/raise.h"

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

/// Raises the numbered error that hardware failure `critical` stands for;
/// never returns.
[[noreturn]] void CriticalErrorHandler(const CriticalError& critical);

/// Rethrows the exception in flight as a failure located at `site`: a
/// Failure keeps an inner location, a CriticalError goes through
/// CriticalErrorHandler, an exhausted heap is 7 "Out of memory".  Anything
/// else (a ProgramEnd) passes unchanged.
[[noreturn]] void RethrowAtSite(CallSite site);

/// Runs `operation` as the call at `site`.
template <class Operation>
decltype(auto) AtSite(CallSite site, Operation&& operation) {
  try {
    return operation();
  } catch (...) {
    RethrowAtSite(site);
  }
}
