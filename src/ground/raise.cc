/*
 * Both ways out are C++ exceptions, so destructors run on the way to the handler.
 */
#include "ground/raise.h"

void Failure::Locate(uint16_t offset) {
  if (located_) return;
  // The segment keeps the value the constructor gave it.
  location_.Offset = offset;
  located_ = true;
}

void RaiseFailure(FailureCode code) { throw Failure(code); }

void EndProgram() { throw ProgramEnd(); }
