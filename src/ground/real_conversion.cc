#include "ground/real_conversion.h"

#include <cmath>

#include "ground/raise.h"

long double FloorReal(long double value) { return std::floor(value); }

namespace {

// The nearest whole number, a value exactly halfway going to the even
// neighbour.  The fraction value - floor(value) is exact in extended
// precision, so the comparisons with one half are too.
long double NearestHalvesToEven(long double value) {
  const long double below = std::floor(value);
  const long double fraction = value - below;
  if (fraction > 0.5L) return below + 1;
  if (fraction < 0.5L) return below;
  const bool belowIsEven = std::floor(below / 2) * 2 == below;
  return belowIsEven ? below : below + 1;
}

}  // namespace

int16_t RoundToInt16(long double value) {
  const long double rounded = NearestHalvesToEven(value);
  if (!(rounded >= -32768.0L && rounded <= 32767.0L)) RaiseFailure(FailureCode::kOverflow);
  return static_cast<int16_t>(rounded);
}
