#include "rotate/real_conversion.h"

#include <cmath>

#include "failure/failure.h"

long double FloorReal(long double value) { return std::floor(value); }

int16_t RoundToInt16(long double value) {
  // The default rounding mode is to nearest, halves to even.
  const long double rounded = std::nearbyint(value);
  if (!(rounded >= -32768.0L && rounded <= 32767.0L)) RaiseFailure(kOverflow);
  return static_cast<int16_t>(rounded);
}
