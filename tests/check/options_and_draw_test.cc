// The checker's command line, and its replay of a run's draw.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "check/check_options.h"
#include "check/draw_report.h"
#include "rotate/random_source.h"

namespace {

// Hours may have one digit, but minutes, seconds and hundredths need two. Seconds may be left out,
// and hundredths may only follow seconds, so 4:00.25 is refused. Nothing may follow the time, not
// even a blank.
TEST(CheckTimeOfDay, ReadsOnlyWholeTimesOfDay) {
  struct {
    const char* text;
    bool good;
    // Rows with a refused text leave these out; they are then zero and never compared.
    int hours, minutes, seconds, hundredths;
  } cases[] = {{"04:00:00", true, 4, 0, 0, 0},     {"4:00:00", true, 4, 0, 0, 0},
               {"23:59:59.99", true, 23, 59, 59, 99}, {"12:00:00.05", true, 12, 0, 0, 5},
               {"4:00", true, 4, 0, 0, 0},           {"04:00", true, 4, 0, 0, 0},
               {"04:00:30", true, 4, 0, 30, 0},      {"4:00:30.25", true, 4, 0, 30, 25},
               {"12:00", true, 12, 0, 0, 0},         {"0:00", true, 0, 0, 0, 0},
               {"24:00:00", false},                 {"12:60:00", false},
               {"12:00:60", false},                 {"12:0:00", false},
               {"4:0", false},                      {"4:00:", false},
               {"4:00.25", false},                  {"24:00", false},
               {"4", false},                        {"now", false},
               {"12:00:00.5", false},               {"12:00:00.", false},
               {"12:00:00 ", false},                {"", false},
               {"-1:00:00", false}};
  for (const auto& c : cases) {
    host::SystemTime time;
    // Ends the test at the first wrong answer, as the time would mean nothing after it.
    ASSERT_EQ(ParseTimeOfDay(c.text, time), c.good) << c.text;
    if (!c.good) continue;
    // Comparing the shown texts covers all four parts at once and prints readable times on a
    // failure. The casts are needed because braces do not allow narrowing an int to uint8_t.
    EXPECT_EQ(ShownTimeOfDay(time), ShownTimeOfDay({static_cast<uint8_t>(c.hours), static_cast<uint8_t>(c.minutes),
                                                    static_cast<uint8_t>(c.seconds),
                                                    static_cast<uint8_t>(c.hundredths)}))
        << c.text;
  }
}

// The function returns the error's text, empty for success. A word after --day is taken as its
// window only if it looks like one: 4:00-25:00 is refused as a window, while 2024-menu.lst is the
// list's name. After "--" everything belongs to the name, even -q.
TEST(CheckArguments, OptionsAnywhereAndTheRestIsTheListName) {
  struct {
    std::vector<std::string> args;
    std::string error, tail;
    // Counts each --at given, with "now" as one like the others.
    size_t times;
    bool day;
  } cases[] = {
      {{"rot.lst"}, "", "rot.lst", 0, false},
      {{"--day", "rot.lst", "--at", "04:00:00", "--at=5:00:00.10"}, "", "rot.lst", 2, true},
      {{"list.cfg", "extra"}, "", "list.cfg extra", 0, false},
      {{"--", "--day"}, "", "--day", 0, false},
      {{}, "no list file named", "", 0, false},
      {{"   "}, "no list file named", "   ", 0, false},
      {{"--at"}, "--at needs a time of day, H:MM[:SS[.hh]], or now", "", 0, false},
      {{"--at", "noon", "rot.lst"}, "--at noon: not a time of day H:MM[:SS[.hh]], nor now", "", 0, false},
      {{"--at", "4:00", "--at=now", "--at", "now", "rot.lst"}, "", "rot.lst", 3, false},
      {{"-", "rot.lst"}, "", "- rot.lst", 0, false},
      {{"--day", "--", "-q", "--at"}, "", "-q --at", 0, true},
      {{"rot.lst", "--at", "-q"}, "--at -q: not a time of day H:MM[:SS[.hh]], nor now", "", 0, false},
      {{"--at=", "rot.lst"}, "--at : not a time of day H:MM[:SS[.hh]], nor now", "", 0, false},
      {{"--at", "NOW", "rot.lst"}, "--at NOW: not a time of day H:MM[:SS[.hh]], nor now", "", 0, false},
      {{"--day=1", "rot.lst"}, "--day 1: not a window FROM-TO of times H:MM[:SS[.hh]]", "", 0, false},
      {{"--day", "4:00-25:00", "rot.lst"}, "--day 4:00-25:00: not a window FROM-TO of times H:MM[:SS[.hh]]", "",
       0, false},
      {{"--day", "2024-menu.lst"}, "", "2024-menu.lst", 0, true},
      {{"--quiet=yes", "rot.lst"}, "option --quiet takes no value", "", 0, false},
      {{"-d", "rot.lst"}, "unknown option -d", "", 0, false},
      {{"-q\xC3\xA9q", "rot.lst"}, "unknown option -\xC3\xA9", "", 0, false},
  };
  for (const auto& c : cases) {
    CheckOptions options;
    EXPECT_EQ(ParseCheckArguments(c.args, options), c.error) << c.tail;
    // After an error the options are not looked at, so those rows leave the tail empty and the
    // other values at zero.
    if (!c.error.empty()) continue;
    EXPECT_EQ(options.commandTail, c.tail);
    EXPECT_EQ(options.at.size(), c.times) << c.tail;
    EXPECT_EQ(options.day, c.day) << c.tail;
  }
  CheckOptions help;
  // Help asks for no list name, where an empty command line is an error.
  EXPECT_EQ(ParseCheckArguments({"--help"}, help), "");
  EXPECT_TRUE(help.help);
}

// --day alone is the whole day; with a window, in either form, that part.
TEST(CheckArguments, DayTakesAWindow) {
  struct {
    // An empty tail marks a row that must be refused, here for hundredths of one digit. "--" after
    // --day keeps 4:00-5:00 from being taken as the window.
    std::vector<std::string> args;
    bool window;
    std::string from, to, tail;
  } cases[] = {
      {{"--day", "rot.lst"}, false, "", "", "rot.lst"},
      {{"--day", "04:00-05:00", "rot.lst"}, true, "04:00:00.00", "05:00:00.00", "rot.lst"},
      {{"rot.lst", "--day=23:00-1:00:30.5"}, false, "", "", ""},
      {{"rot.lst", "--day=23:00-1:00:30.50"}, true, "23:00:00.00", "01:00:30.50", "rot.lst"},
      {{"--day", "--", "4:00-5:00"}, false, "", "", "4:00-5:00"},
  };
  for (const auto& c : cases) {
    CheckOptions options;
    const std::string error = ParseCheckArguments(c.args, options);
    if (c.tail.empty()) {
      EXPECT_NE(error, "") << c.args.back();
      continue;
    }
    EXPECT_EQ(error, "") << c.tail;
    EXPECT_TRUE(options.day);
    EXPECT_EQ(options.commandTail, c.tail);
    // Must end the test on a mismatch, since the window is dereferenced below.
    ASSERT_EQ(options.window.has_value(), c.window) << c.tail;
    if (!c.window) continue;
    EXPECT_EQ(ShownTimeOfDay(options.window->from), c.from);
    EXPECT_EQ(ShownTimeOfDay(options.window->to), c.to);
  }
  struct {
    const char* text;
    bool good;
  } windows[] = {{"04:00-05:00", true}, {"23:00-01:00", true}, {"4:00:30.25-4:00:31", true}, {"4:00-4:00", true},
                 {"04:00", false},      {"04:00-", false},     {"-05:00", false},            {"4:00-5:00-6:00", false},
                 {"4:00 - 5:00", false}, {"4:00-now", false},  {"4:00--5:00", false}};
  for (const auto& w : windows) {
    DayWindow window;
    EXPECT_EQ(ParseDayWindow(w.text, window), w.good) << w.text;
  }
}

// The entries that the run's tests know its frozen clock to draw.
TEST(CheckDraw, DrawsWhatARunDraws) {
  struct {
    host::SystemTime time;
    int entry;
  } cases[] = {{{12, 0, 0, 0}, 13}, {{0, 0, 0, 0}, 9}, {{18, 30, 0, 0}, 24}, {{6, 0, 0, 0}, 9}};
  // Puts the run's source at its known start, so that the last line can tell whether a replayed
  // draw moved it.
  ResetRandomState();
  // Each draw follows from the time and the count alone, so the order of the cases does not
  // matter.
  for (const auto& c : cases) EXPECT_EQ(EntryDrawnAt(c.time, 25), c.entry) << ShownTimeOfDay(c.time);
  EXPECT_EQ(EntryDrawnAt({9, 15, 0, 0}, 2.5f), 3);  // the empty slot of a count that is not whole
  EXPECT_EQ(RunRandom.RandomState, kInitialRandomState);  // the run's own source untouched
}

TEST(CheckDraw, TheDaysSharesCoverTheDay) {
  // The smallest list, a middling one, the full 25 and a count that is not whole.
  for (float count : {1.0f, 4.0f, 25.0f, 2.5f}) {
    const auto day = SharesOfTheDay(count);
    const auto& shares = day.shares;
    // The sum is the whole day, 24 * 3600 * 100 = 8640000 hundredths, so no moment is lost or
    // counted twice.
    EXPECT_EQ(std::accumulate(shares.begin(), shares.end(), 0u), kHundredthsPerDay) << count;
    // Slots are entry numbers, which begin at 1.
    EXPECT_EQ(shares[0], 0u) << count;
    for (size_t slot = 1; slot < shares.size(); ++slot) {
      // A count of 2.5 reaches slot 3, as 3 < 3.5, but not slot 4; a count of 4 stops at slot 4,
      // as 5 is not below 5.
      EXPECT_EQ(shares[slot] > 0, static_cast<double>(slot) < count + 1.0) << count << " slot " << slot;
      // The first moment that draws a slot draws it, and it comes first.
      if (shares[slot] == 0) continue;
      const auto at = static_cast<int16_t>(slot);
      EXPECT_EQ(EntryDrawnAt(MomentOfTheDay(day.first[slot]), count), at) << count << " slot " << slot;
      // Moment 0 has none before it. Only the one just before is tried here; the windows below are
      // compared moment by moment.
      if (day.first[slot] > 0) {
        EXPECT_NE(EntryDrawnAt(MomentOfTheDay(day.first[slot] - 1), count), at);
      }
    }
  }
  // Each entry of a full list is drawn by about a 25th of the day.
  const auto shares = SharesOfTheDay(25).shares;
  // A 25th of the day is 345600 hundredths, and each share may differ from it by 20000, about 6
  // percent.
  for (size_t slot = 1; slot <= 25; ++slot) EXPECT_NEAR(shares[slot], kHundredthsPerDay / 25.0, 20000) << slot;
}

// A window's shares are those of its own hundredths, and its first
// instants the first in its order, also past midnight.
TEST(CheckDraw, AWindowSharesItsOwnHundredths) {
  // The end is not part of the window: from .50 to .51 is one hundredth, and a minute is 6000.
  struct {
    DayWindow window;
    uint32_t length;
  } cases[] = {{{{4, 0, 0, 0}, {4, 1, 0, 0}}, 6000},
               {{{23, 59, 30, 0}, {0, 0, 30, 0}}, 6000},
               {{{12, 0, 0, 50}, {12, 0, 0, 51}}, 1},
               {{{23, 0, 0, 0}, {0, 0, 0, 0}}, 360000}};
  for (const auto& c : cases) {
    const std::string shown = ShownTimeOfDay(c.window.from) + "-" + ShownTimeOfDay(c.window.to);
    ASSERT_EQ(WindowLength(c.window), c.length) << shown;
    // The hour before midnight is there for its length alone; replaying its 360000 draws one by
    // one would be slow.
    if (c.length > 6000) continue;
    const auto day = SharesOfTheDay(4, c.window);
    std::array<uint32_t, MaxEntries + 1> shares{};
    std::array<int64_t, MaxEntries + 1> first{};
    // Marks a slot as not drawn. The type is signed and 64 bits wide to hold -1 beside any moment.
    first.fill(-1);
    const uint32_t from = HundredthOfTheDay(c.window.from);
    for (uint32_t step = 0; step < c.length; ++step) {
      // Goes on past midnight: 23:59:30 is moment 8637000, and 3000 steps later the remainder is
      // 0.
      const uint32_t moment = (from + step) % kHundredthsPerDay;
      const auto slot = static_cast<size_t>(EntryDrawnAt(MomentOfTheDay(moment), 4));
      // The old count is tested before it grows, so only a slot's first draw is recorded.
      if (shares[slot]++ == 0) first[slot] = moment;
    }
    for (size_t slot = 0; slot < shares.size(); ++slot) {
      EXPECT_EQ(day.shares[slot], shares[slot]) << shown << " slot " << slot;
      // The first moment means something only for a slot that was drawn.
      if (shares[slot] != 0) {
        EXPECT_EQ(day.first[slot], first[slot]) << shown << " slot " << slot;
      }
    }
  }
  // Equal ends mean the whole day, not an empty window.
  EXPECT_EQ(WindowLength({{4, 0, 0, 0}, {4, 0, 0, 0}}), kHundredthsPerDay);
  // There and back must give the same moment; 1234567 is 03:25:45.67, which fills all four parts.
  EXPECT_EQ(HundredthOfTheDay(MomentOfTheDay(1234567)), 1234567u);
}

}  // namespace
