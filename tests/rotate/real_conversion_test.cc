/*
 * Checks the two conversions from long double: RoundToInt16 sends ties to the even neighbour and
 * raises overflow outside the int16_t range, while FloorReal rounds down.
 */
#include "ground/real_conversion.h"

#include <gtest/gtest.h>

#include <limits>

#include "ground/raise.h"

namespace {

struct RoundCase {
  long double value;
  int16_t expected;
};

void PrintTo(const RoundCase& c, std::ostream* out) { *out << c.value << " to " << c.expected; }

class RoundsToNearestEven : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundsToNearestEven, InRange) {
  EXPECT_EQ(RoundToInt16(GetParam().value), GetParam().expected);
}

// -32768.5 lies below the smallest int16_t, yet its tie goes to the even -32768, so it still fits.
INSTANTIATE_TEST_SUITE_P(
    Halves, RoundsToNearestEven,
    ::testing::Values(RoundCase{0.5L, 0}, RoundCase{1.5L, 2}, RoundCase{2.5L, 2},
                      RoundCase{-0.5L, 0}, RoundCase{-1.5L, -2}, RoundCase{0.49999L, 0},
                      RoundCase{static_cast<float>(32767.4), 32767}, RoundCase{-32768.5L, -32768},
                      RoundCase{25.0L, 25}));

TEST(RoundToInt16, OutOfRangeRaisesOverflow) {
  // 32767.5 ties to the even 32768, one past the largest int16_t, and -32768.51 rounds to -32769.
  for (long double value : {32767.5L, -32768.51L, 40000.0L, std::numeric_limits<long double>::quiet_NaN()}) {
    try {
      RoundToInt16(value);
      ADD_FAILURE() << value << " gave no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), FailureCode::kOverflow) << value;
    }
  }
}

TEST(FloorReal, RoundsTowardMinusInfinity) {
  // Held as a float, this value would already be 15.
  EXPECT_EQ(FloorReal(14.99999988L), 14.0L);
  EXPECT_EQ(FloorReal(-0.25L), -1.0L);
  EXPECT_EQ(FloorReal(25.0L), 25.0L);
}

}  // namespace
