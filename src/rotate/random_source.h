// The program's only source of chance: a reading of the time of day, a seed
// taken from a real, and a linear congruential generator on a 24-bit state.
//
// The generator's output depends on nothing but RandomState, so two runs
// seeded with the same value draw the same numbers.  Every result of
// NextRandom is an exact multiple of 2^-24 from 0 to 1 - 2^-24.
#pragma once

#include <cstdint>

#include "host/clock.h"

/// The state every run starts from, before any seeding.
constexpr uint32_t kInitialRandomState = 327680;  // 0x050000

/// The generator's 24-bit state (the top 8 bits are always 0).  Only the
/// operations below change it.
extern uint32_t RandomState;

/// Puts RandomState back to kInitialRandomState, as at program start.
void ResetRandomState();

/// Seconds since local midnight, hundredths included: the host's time of
/// day as DOS's get-system-time service reads it, through SecondsOfDay.
float SecondsSinceMidnight();

/// `time` as seconds since midnight: the whole number of hundredths T,
/// divided by 100 and rounded once to the nearest single-precision value
/// (0 to 86399.9921875).
float SecondsOfDay(const host::SystemTime& time);

/// Puts the top 16 bits of `seed`'s IEEE 754 pattern XOR the next 16 into
/// bits 8 to 23 of RandomState; bits 0 to 7 keep their value.
void SeedRandom(double seed);

/// The generator, by the sign of `x`'s pattern: positive advances the
/// state and returns it divided by 2^24; zero (+0 and the smallest positive
/// subnormals) returns the last number again; negative (-0 included) first
/// reseeds from `x`'s own pattern, then advances.
float NextRandom(float x);
