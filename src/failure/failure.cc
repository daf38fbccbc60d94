/*
 * Sorts failure codes into classes by range and throws them as Failure objects.
 */
#include "failure/failure.h"

#include "failure/message_catalogue.h"

FailureClass ClassOf(FailureCode code) {
  if (code >= 1 && code <= 255) return FailureClass::kNumbered;
  if (code >= 0x9000 && code < 0x9400) return FailureClass::kFatal;
  // Codes between the ranges, such as 0 or 0x9400, end up unclassed.
  if (code >= 0x9800 && code < 0x9A00) return FailureClass::kStartUp;
  if (code >= 0x9A00 && code <= 0x9AFF) return FailureClass::kLowLevel;
  return FailureClass::kUnclassed;
}

void Failure::Locate(uint16_t offset) {
  if (located_) return;
  location_.Offset = offset;
  located_ = true;
}

// data() carries no length, so the catalogue's texts must stay null-terminated literals.
const char* Failure::what() const noexcept { return FailureText(code_).data(); }

void RaiseFailure(FailureCode code) { throw Failure(code); }
