/*
 * Turns a time of day into a seed and steps a 24-bit state from it, giving out each state as a
 * fraction. The work is done on the source passed in, and the shorter forms forward to RunRandom.
 * Replaying a run takes the same calls in the same order, since each draw builds on the state
 * before it.
 */
#include "rotate/random_source.h"

#include <bit>

RandomSource RunRandom;

namespace {

constexpr uint32_t kMultiplier = 16598013;  // 0xFD43FD
constexpr uint32_t kIncrement = 12820163;   // 0xC39EC3
constexpr uint32_t kStateMask = 0xFFFFFF;   // the state keeps 24 bits
constexpr float kScale = 16777216.0f;       // 2^24

// A 24-bit state fits a float's significand, so the division is exact and never rounds up to 1.
float StateAsFraction(const RandomSource& source) { return static_cast<float>(source.RandomState) / kScale; }

}  // namespace

void ResetRandomState() { RunRandom = RandomSource{}; }

float SecondsOfDay(const host::SystemTime& time) {
  const uint32_t hundredths =
      ((time.hours * 60u + time.minutes) * 60u + time.seconds) * 100u + time.hundredths;
  // The quotient in double precision, then single: one rounding in effect
  // for every time of day.
  return static_cast<float>(hundredths / 100.0);
}

float SecondsSinceMidnight() { return SecondsOfDay(host::GetSystemTime()); }

void SeedRandom(RandomSource& source, double seed) {
  const uint64_t pattern = std::bit_cast<uint64_t>(seed);
  const uint32_t high = static_cast<uint32_t>(pattern >> 48) & 0xFFFF;
  const uint32_t middle = static_cast<uint32_t>(pattern >> 32) & 0xFFFF;
  // From a fresh source, seed 1.0 (high 0x3FF0, middle 0) gives 0x3FF000.
  source.RandomState = (source.RandomState & 0xFF) | ((high ^ middle) << 8);
}

float NextRandom(RandomSource& source, float x) {
  uint32_t& state = source.RandomState;
  const uint32_t pattern = std::bit_cast<uint32_t>(x);
  const auto top = static_cast<int16_t>(pattern >> 16);
  if (top == 0) return StateAsFraction(source);
  // The old state is dropped here: -1.0f (0xBF800000) gives 0x8000BF before the step.
  if (top < 0) state = ((pattern & kStateMask) + (pattern >> 24)) & kStateMask;
  // The product may wrap at 32 bits, which leaves the low 24 bits right.
  state = (state * kMultiplier + kIncrement) & kStateMask;
  return StateAsFraction(source);
}

void SeedRandom(double seed) { SeedRandom(RunRandom, seed); }

float NextRandom(float x) { return NextRandom(RunRandom, x); }

RandomSource RandomSourceOfARun(float seconds) {
  RandomSource source;
  SeedRandom(source, static_cast<double>(seconds));
  (void)NextRandom(source, 1.0f);  // the number a run discards
  return source;
}
