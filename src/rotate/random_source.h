// The program's only source of chance: a reading of the time of day, a seed
// taken from a real, and a linear congruential generator on a 24-bit state.
//
// The generator's output depends on nothing but its state, so two runs
// seeded with the same value draw the same numbers.  Every result of
// NextRandom is an exact multiple of 2^-24 from 0 to 1 - 2^-24.  A source
// is a value: the run draws from its own, RunRandom, and a replay of a run
// (the checker's, the sweep's) from a copy of its own.
#pragma once

#include <cstdint>

#include "host/clock.h"

/// The state every run starts from, before any seeding.
constexpr uint32_t kInitialRandomState = 327680;  // 0x050000

/// A random source: the generator's state.
struct RandomSource {
  uint32_t RandomState = kInitialRandomState;  ///< 24 bits; the top 8 are always 0
};

/// The run's own source.  Only the operations below change it.
extern RandomSource RunRandom;

/// Puts RunRandom back to its state at program start.
void ResetRandomState();

/// Seconds since local midnight, hundredths included: the host's time of
/// day as DOS's get-system-time service reads it, through SecondsOfDay.
float SecondsSinceMidnight();

/// `time` as seconds since midnight: the whole number of hundredths T,
/// divided by 100 and rounded once to the nearest single-precision value
/// (0 to 86399.9921875).
float SecondsOfDay(const host::SystemTime& time);

/// Puts the top 16 bits of `seed`'s IEEE 754 pattern XOR the next 16 into
/// bits 8 to 23 of `source`'s state; bits 0 to 7 keep their value.
void SeedRandom(RandomSource& source, double seed);

/// The generator, by the sign of `x`'s pattern: positive advances the
/// state of `source` and returns it divided by 2^24; zero (+0 and the
/// smallest positive subnormals) returns the last number again; negative
/// (-0 included) first reseeds from `x`'s own pattern, then advances.
float NextRandom(RandomSource& source, float x);

/// SeedRandom and NextRandom on the run's own source.
void SeedRandom(double seed);
float NextRandom(float x);

/// A fresh source as a run's start leaves it: seeded with `seconds` (the
/// time of day SecondsOfDay gives) and its first number discarded.
RandomSource RandomSourceOfARun(float seconds);
