#include "rotate/random_source.h"

#include <bit>

uint32_t RandomState = kInitialRandomState;

namespace {

constexpr uint32_t kMultiplier = 16598013;  // 0xFD43FD
constexpr uint32_t kIncrement = 12820163;   // 0xC39EC3
constexpr uint32_t kStateMask = 0xFFFFFF;   // the state keeps 24 bits
constexpr float kScale = 16777216.0f;       // 2^24

float StateAsFraction() { return static_cast<float>(RandomState) / kScale; }

}  // namespace

void ResetRandomState() { RandomState = kInitialRandomState; }

float SecondsOfDay(const host::SystemTime& time) {
  const uint32_t hundredths =
      ((time.hours * 60u + time.minutes) * 60u + time.seconds) * 100u + time.hundredths;
  // The quotient in double precision, then single: one rounding in effect
  // for every time of day.
  return static_cast<float>(hundredths / 100.0);
}

float SecondsSinceMidnight() { return SecondsOfDay(host::GetSystemTime()); }

void SeedRandom(double seed) {
  const uint64_t pattern = std::bit_cast<uint64_t>(seed);
  const uint32_t high = static_cast<uint32_t>(pattern >> 48) & 0xFFFF;
  const uint32_t middle = static_cast<uint32_t>(pattern >> 32) & 0xFFFF;
  RandomState = (RandomState & 0xFF) | ((high ^ middle) << 8);
}

float NextRandom(float x) {
  const uint32_t pattern = std::bit_cast<uint32_t>(x);
  const auto top = static_cast<int16_t>(pattern >> 16);
  if (top == 0) return StateAsFraction();
  if (top < 0) RandomState = ((pattern & kStateMask) + (pattern >> 24)) & kStateMask;
  RandomState = (RandomState * kMultiplier + kIncrement) & kStateMask;
  return StateAsFraction();
}
