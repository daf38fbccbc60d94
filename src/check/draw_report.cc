/*
 * Replays the seeding and draw of a run for one moment or for each hundredth of a window, and puts
 * the outcome into words. A time becomes seconds of the day, those seed a fresh source, and one
 * draw gives a slot that picks the entry and its planned copies. Both reports ask NothingDrawn
 * first, because the draw needs a list that was read and a count that allows one. Moments are
 * counted in hundredths from midnight, and windows may run past it.
 */
#include "check/draw_report.h"

#include <cstdio>
#include <unordered_map>

#include "check/check_options.h"
#include "check/findings.h"
#include "rotate/random_source.h"
#include "rotate/rotate_screens.h"

namespace {

std::string EntryAt(const RotationListRecord& list, int16_t slot, std::string_view listName) {
  return "entry " + std::to_string(slot) + " (" + ShownHostText(listName) + ":" +
         std::to_string(list.Places[static_cast<size_t>(EntryField(slot))].line) + ")";
}

std::string CopyLine(const CopyPlan& plan, bool twice) {
  return "  copies " + ShownDosName(plan.source) + " over " + ShownDosName(plan.target) + ": " + plan.sourceFile +
         " -> " + plan.targetFile + (twice ? " (twice)" : "") + (plan.fails ? "; this copy fails" : "") + "\n";
}

// Why no entry can be drawn or copied, if so.
std::string NothingDrawn(const RotationListRecord& list, bool loaded) {
  // Tested before the count, so that EntryCount is judged only for a list that was loaded. An
  // empty answer is what lets the callers go on to draw.
  if (!loaded) return "a run fails or stops while it reads the list";
  if (!CanDrawEntry(list.EntryCount)) return "a run draws no entry: the count lets none be drawn";
  return {};
}

}  // namespace

int16_t EntryDrawnAt(const host::SystemTime& time, float entryCount) {
  // The source is made anew on each call, so equal times and counts give equal slots and no call
  // affects the next.
  RandomSource source = RandomSourceOfARun(SecondsOfDay(time));
  return DrawEntry(source, entryCount);
}

host::SystemTime MomentOfTheDay(uint32_t moment) {
  host::SystemTime time;
  // Moment 5430099 gives 15 hours, 905 % 60 = 5 minutes, 54300 % 60 = 0 seconds and 99 hundredths:
  // 15:05:00.99. Below kHundredthsPerDay the hours stay at 23 or less, so the casts lose nothing.
  time.hours = static_cast<uint8_t>(moment / 360000);
  time.minutes = static_cast<uint8_t>(moment / 6000 % 60);
  time.seconds = static_cast<uint8_t>(moment / 100 % 60);
  time.hundredths = static_cast<uint8_t>(moment % 100);
  return time;
}

uint32_t HundredthOfTheDay(const host::SystemTime& time) {
  return ((time.hours * 60u + time.minutes) * 60u + time.seconds) * 100u + time.hundredths;
}

uint32_t WindowLength(const DayWindow& window) {
  const uint32_t from = HundredthOfTheDay(window.from);
  const uint32_t to = HundredthOfTheDay(window.to);
  // Equal ends mean a whole day, not an empty window, so the length is never 0 and DayReport can
  // divide by it. From 23:00 to 01:00 it is 8640000 - 8280000 + 360000 = 720000, two hours.
  return to > from ? to - from : kHundredthsPerDay - from + to;
}

DayShares SharesOfTheDay(float entryCount, const DayWindow& window) {
  // The draw depends on nothing but the state a run's start leaves, and the day's
  // moments seed far fewer states than there are moments.
  std::unordered_map<uint32_t, int16_t> drawnFrom;
  DayShares day;
  const uint32_t from = HundredthOfTheDay(window.from);
  const uint32_t length = WindowLength(window);
  for (uint32_t step = 0; step < length; ++step) {
    // Wraps at midnight, so a window that ends the next day goes on from moment 0.
    const uint32_t moment = (from + step) % kHundredthsPerDay;
    RandomSource source = RandomSourceOfARun(SecondsOfDay(MomentOfTheDay(moment)));
    // The key is the state before the draw. A state met for the first time gets a placeholder 0,
    // which the next line replaces with its slot; later moments with that state reuse it without
    // drawing.
    auto [known, fresh] = drawnFrom.try_emplace(source.RandomState, int16_t{0});
    if (fresh) known->second = DrawEntry(source, entryCount);
    const auto slot = static_cast<size_t>(known->second);
    // The old count is 0 only at a slot's first draw, so `first` follows the window's order: from
    // 23:00 to 01:00, a slot drawn at 23:30 and 00:10 keeps 23:30. An undrawn slot keeps 0, which
    // looks like midnight, so check its share before using `first`.
    if (day.shares[slot]++ == 0) day.first[slot] = moment;
  }
  return day;
}

std::string AtReport(const host::SystemTime& time, const RotationListRecord& list, bool loaded,
                     const EntryPlans& plans, std::string_view listName, const EntrySet* held) {
  const std::string when = "at " + ShownTimeOfDay(time) + " ";
  if (const std::string why = NothingDrawn(list, loaded); !why.empty()) return when + why + "\n";
  const int16_t drawn = EntryDrawnAt(time, list.EntryCount);
  const int16_t slot = held ? EntryTaken(drawn, *held, list.EntryCount) : drawn;
  std::string report = when + "a run draws ";
  if (slot != drawn) report += EntryAt(list, drawn, listName) + ", which is up now: it takes ";
  // The draw goes by EntryCount, which can exceed the entries read, so this is settled before the
  // slot's plan and line are looked up.
  if (!EntryRead(list, slot))
    return report + "entry " + std::to_string(slot) + ", which the list does not have: both copies fail\n";
  const EntryPlan& plan = plans[static_cast<size_t>(slot)];
  report += EntryAt(list, slot, listName) + "\n";
  report += CopyLine(plan.first, plan.sameCopy);
  if (!plan.sameCopy) report += CopyLine(plan.second, false);
  return report;
}

std::string DayReport(const RotationListRecord& list, bool loaded, int entriesRead, std::string_view listName,
                      const std::optional<DayWindow>& window, bool noRepeat) {
  const DayWindow asked = window.value_or(DayWindow{});
  const uint32_t length = WindowLength(asked);
  // Equality counts too: a window from 04:00 up to 04:00 ends the next day.
  const bool pastMidnight = window && HundredthOfTheDay(window->to) <= HundredthOfTheDay(window->from);
  const std::string part = window ? "from " + ShownTimeOfDay(window->from) + " up to " + ShownTimeOfDay(window->to) +
                                        (pastMidnight ? " the next day" : "")
                                  : "";
  if (const std::string why = NothingDrawn(list, loaded); !why.empty())
    return (window ? part : "over the day") + " " + why + "\n";
  const DayShares day = SharesOfTheDay(list.EntryCount, asked);
  const std::string asItIs = window ? "the " + Quantity(length, "hundredth") + " of a second " + part
                                    : "the day's 8640000 hundredths of a second";
  std::string report = asItIs + ", by the entry that a run started in " + (length == 1 ? "it" : "them") + " draws:\n";
  for (int16_t slot = 1; slot <= MaxEntries; ++slot) {
    const uint32_t share = day.shares[static_cast<size_t>(slot)];
    // Slots beyond the entries read appear only if drawn, while an entry that was read is listed
    // even with a share of 0, showing that no moment in the window draws it.
    if (share == 0 && slot > entriesRead) continue;
    report += "  ";
    report += slot <= entriesRead ? EntryAt(list, slot, listName) + " " +
                                        ShownDosName(list.FirstSources[static_cast<size_t>(slot)])
                                  : "entry " + std::to_string(slot) + ", which the list does not have";
    char line[64];
    // The double 100.0 keeps the fraction: 2880000 of 8640000 prints as 33.33%.
    std::snprintf(line, sizeof line, ": %u (%.2f%%)", share, 100.0 * share / length);
    report += line;
    if (share != 0) report += ", first at " + ShownTimeOfDay(MomentOfTheDay(day.first[static_cast<size_t>(slot)]));
    report += "\n";
  }
  if (entriesRead > 1)
    report += ShownHostText(listName) +
              ": warning: a run started at the same time each day (cron at 04:00:00) always draws the same entry, "
              "or one of the few drawn within that second: start it after a random delay, RandomizedDelaySec= in "
              "the systemd timer (kestrune@.timer, as the package has it) or sleep $(shuf -i 0-3599 -n 1) before "
              "it in the crontab (as examples/cron/crontab has it)\n";
  if (noRepeat)
    report += ShownHostText(listName) + ": note: with " + std::string(kNoRepeatVariable) +
              " set, a run whose draw gives the entry that is up takes the next entry instead, so each night's "
              "share moves from the entry up that night to the one after it: the shares above are the clock's "
              "draws, and --now says which entry is up\n";
  return report;
}
