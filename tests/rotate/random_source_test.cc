#include "rotate/random_source.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "ground/real_conversion.h"

namespace {

constexpr uint32_t kPeriod = 1u << 24;

float Fraction(uint32_t state) { return static_cast<float>(state) / 16777216.0f; }

class RunRandomSource : public ::testing::Test {
 protected:
  void SetUp() override { ResetRandomState(); }
};

TEST_F(RunRandomSource, UnseededSequence) {
  EXPECT_EQ(RunRandom.RandomState, 327680u);
  EXPECT_EQ(NextRandom(0.0f), 0.01953125f);
  EXPECT_EQ(NextRandom(1.0f), Fraction(11837123));
  EXPECT_EQ(NextRandom(0.0f), Fraction(11837123));  // the last number again
  EXPECT_EQ(NextRandom(1.0f), Fraction(8949370));
  EXPECT_EQ(NextRandom(1.0f), Fraction(9722709));
}

struct SeedCase {
  double seed;
  uint32_t state;
  uint32_t first, second;
};

void PrintTo(const SeedCase& c, std::ostream* out) { *out << "seed " << c.seed; }

class SeededSequence : public RunRandomSource, public ::testing::WithParamInterface<SeedCase> {};

TEST_P(SeededSequence, StartsFromTheSeedsPattern) {
  SeedRandom(GetParam().seed);
  EXPECT_EQ(RunRandom.RandomState, GetParam().state);
  EXPECT_EQ(NextRandom(1.0f), Fraction(GetParam().first));
  EXPECT_EQ(NextRandom(1.0f), Fraction(GetParam().second));
}

INSTANTIATE_TEST_SUITE_P(WorkedSeeds, SeededSequence,
                         ::testing::Values(SeedCase{0.0, 0, 12820163, 6000250},
                                           SeedCase{43200.0, 5825792, 9236419, 8625018},
                                           SeedCase{37815.25, 3541504, 13205699, 5367930}));

TEST_F(RunRandomSource, SeedingKeepsTheLowEightBits) {
  NextRandom(1.0f);  // state 11837123 = 0xB49EC3
  SeedRandom(43200.0);
  EXPECT_EQ(RunRandom.RandomState, 0x58E5C3u);
}

TEST_F(RunRandomSource, NegativeArgumentReseedsFromItsOwnPattern) {
  for (int draws : {0, 1, 7}) {
    for (int i = 0; i < draws; ++i) NextRandom(1.0f);
    EXPECT_EQ(NextRandom(-1.0f), Fraction(3758214));
    EXPECT_EQ(RunRandom.RandomState, 3758214u);
  }
  // -0 counts as negative: state 0x80, then one step.
  NextRandom(-0.0f);
  EXPECT_EQ(RunRandom.RandomState, (0x80u * 16598013u + 12820163u) & 0xFFFFFFu);
}

// A source is a value: a copy draws the run's next numbers without moving
// the run's own state.
TEST_F(RunRandomSource, ACopyDrawsOnItsOwn) {
  NextRandom(1.0f);
  RandomSource copy = RunRandom;
  const float next = NextRandom(copy, 1.0f);
  EXPECT_EQ(RunRandom.RandomState, 11837123u);
  EXPECT_EQ(NextRandom(1.0f), next);
  EXPECT_EQ(RunRandom.RandomState, copy.RandomState);
}

TEST(RandomSourceOfARun, IsSeededWithItsFirstNumberDiscarded) {
  RandomSource source = RandomSourceOfARun(43200.0f);
  EXPECT_EQ(source.RandomState, 9236419u);  // noon's first number, 0x58E500 advanced once
  EXPECT_EQ(NextRandom(source, 1.0f), Fraction(8625018));
}

TEST_F(RunRandomSource, TinyPositiveArgumentsCountAsZero) {
  NextRandom(1.0f);
  const uint32_t before = RunRandom.RandomState;
  EXPECT_EQ(NextRandom(std::numeric_limits<float>::denorm_min()), Fraction(before));
  EXPECT_EQ(RunRandom.RandomState, before);
  NextRandom(std::ldexp(1.0f, -133));  // top 16 bits 0x0001: a positive argument
  EXPECT_NE(RunRandom.RandomState, before);
}

// One whole period: every state once, zero included, and the random choice's
// scaling by 26 spreads the states over 0 to 25, never 26, each value within
// one state of every other.
TEST_F(RunRandomSource, FullPeriodScaledBy26StaysBelow26) {
  std::vector<bool> seen(kPeriod);
  std::array<uint32_t, 27> counts{};
  for (uint32_t i = 0; i < kPeriod; ++i) {
    const float x = NextRandom(1.0f);
    ASSERT_FALSE(seen[RunRandom.RandomState]) << "state repeated after " << i << " steps";
    seen[RunRandom.RandomState] = true;
    const long double r = FloorReal(static_cast<long double>(x) * 26);
    ASSERT_TRUE(r >= 0 && r <= 25) << "state " << RunRandom.RandomState << " gives " << r;
    ++counts[static_cast<size_t>(r)];
  }
  EXPECT_EQ(RunRandom.RandomState, 327680u);
  for (size_t r = 0; r < 26; ++r) EXPECT_TRUE(counts[r] == 645277 || counts[r] == 645278) << r;
}

TEST(ScaledDraw, FloorsTheExactProductNotTheRoundedOne) {
  const float x = Fraction(9679163);
  EXPECT_EQ(FloorReal(static_cast<long double>(x) * 26), 14.0L);
  EXPECT_EQ(static_cast<float>(x * 26.0), 15.0f);  // what a single-precision product gives
  EXPECT_EQ(FloorReal(static_cast<long double>(Fraction(kPeriod - 1)) * 26), 25.0L);
}

TEST(SecondsOfDay, WorkedTimes) {
  EXPECT_EQ(SecondsOfDay({10, 30, 15, 25}), 37815.25f);
  EXPECT_EQ(SecondsOfDay({23, 59, 59, 99}), 86399.9921875f);
  EXPECT_EQ(SecondsOfDay({0, 0, 0, 0}), 0.0f);
  EXPECT_EQ(SecondsOfDay({12, 0, 0, 0}), 43200.0f);
}

// Every time of day is T / 100 rounded once to the nearest single (ties to
// the even significand), checked exactly: f * 100 - T is exact in double.
TEST(SecondsOfDay, EveryHundredthIsRoundedOnce) {
  for (uint32_t t = 0; t < 8640000; ++t) {
    const host::SystemTime time{static_cast<uint8_t>(t / 360000), static_cast<uint8_t>(t / 6000 % 60),
                               static_cast<uint8_t>(t / 100 % 60), static_cast<uint8_t>(t % 100)};
    const float f = SecondsOfDay(time);
    const auto error = [t](float g) { return std::fabs(static_cast<double>(g) * 100 - t); };
    const double here = error(f);
    for (float neighbour : {std::nextafter(f, -1.0f), std::nextafter(f, 1e6f)}) {
      const double there = error(neighbour);
      ASSERT_LE(here, there) << t;
      if (here == there) {
        ASSERT_EQ(std::bit_cast<uint32_t>(f) & 1, 0u) << t;
      }
    }
  }
}

}  // namespace
