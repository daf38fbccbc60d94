// Which entry a run draws at a time of day, and how the day's draws are
// shared among the entries: the run's own seeding and draw, replayed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "check/check_options.h"
#include "check/copy_check.h"
#include "host/clock.h"
#include "list/rotation_list.h"
#include "rotate/held_entry.h"

/// The day's hundredths of a second, each a moment a run may start at.
constexpr uint32_t kHundredthsPerDay = 8640000;

/// The slot a run started at `time` draws for count `entryCount`, seeded
/// and drawn as a run does.  CanDrawEntry(`entryCount`) must hold.
int16_t EntryDrawnAt(const host::SystemTime& time, float entryCount);

/// How the day's hundredths are shared among the slots a run draws.
struct DayShares {
  std::array<uint32_t, MaxEntries + 1> shares{};  ///< how many hundredths draw each slot
  std::array<uint32_t, MaxEntries + 1> first{};   ///< the first that draws it, where any does
};

/// The shares of the hundredths in `window` (the whole day from midnight by
/// default) for count `entryCount`, the first that draws a slot being the
/// first in the window's order.  CanDrawEntry(`entryCount`) must hold.
DayShares SharesOfTheDay(float entryCount, const DayWindow& window = {});

/// Hundredth `moment` of the day (0 to kHundredthsPerDay - 1) as a time of day.
host::SystemTime MomentOfTheDay(uint32_t moment);

/// Time of day `time` as the hundredth of the day it starts.
uint32_t HundredthOfTheDay(const host::SystemTime& time);

/// How many hundredths `window` holds: from 1 to kHundredthsPerDay.
uint32_t WindowLength(const DayWindow& window);

/// What --at prints for `time`: the entry drawn, and each copy from where
/// to where, or why nothing is drawn.  Where the draw need not repeat and
/// the targets hold `held` (null: the draw as it is), the entry drawn that
/// is up now and the one a run takes instead.
std::string AtReport(const host::SystemTime& time, const RotationListRecord& list, bool loaded,
                     const EntryPlans& plans, std::string_view listName, const EntrySet* held = nullptr);

/// What --day prints: each entry's share of the day, or of `window` where
/// one is given, and the warning that a run at a fixed time of day always
/// draws the same entry; with `noRepeat`, the note that a run takes the
/// next entry where the clock draws the one up, which the shares do not
/// know.
std::string DayReport(const RotationListRecord& list, bool loaded, int entriesRead, std::string_view listName,
                      const std::optional<DayWindow>& window, bool noRepeat = false);
