// The checker's command line, and its replay of a run's draw.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "check/check_options.h"
#include "check/draw_report.h"
#include "rotate/random_source.h"

namespace {

TEST(CheckTimeOfDay, ReadsOnlyWholeTimesOfDay) {
  struct {
    const char* text;
    bool good;
    int hours, minutes, seconds, hundredths;
  } cases[] = {{"04:00:00", true, 4, 0, 0, 0},     {"4:00:00", true, 4, 0, 0, 0},
               {"23:59:59.99", true, 23, 59, 59, 99}, {"12:00:00.05", true, 12, 0, 0, 5},
               {"24:00:00", false},                 {"12:60:00", false},
               {"12:00:60", false},                 {"12:0:00", false},
               {"12:00", false},                    {"12:00:00.5", false},
               {"12:00:00.", false},                {"12:00:00 ", false},
               {"", false},                         {"-1:00:00", false}};
  for (const auto& c : cases) {
    host::SystemTime time;
    ASSERT_EQ(ParseTimeOfDay(c.text, time), c.good) << c.text;
    if (!c.good) continue;
    EXPECT_EQ(ShownTimeOfDay(time), ShownTimeOfDay({static_cast<uint8_t>(c.hours), static_cast<uint8_t>(c.minutes),
                                                    static_cast<uint8_t>(c.seconds),
                                                    static_cast<uint8_t>(c.hundredths)}))
        << c.text;
  }
}

TEST(CheckArguments, OptionsAnywhereAndTheRestIsTheListName) {
  struct {
    std::vector<std::string> args;
    std::string error, tail;
    size_t times;
    bool day;
  } cases[] = {
      {{"rot.lst"}, "", "rot.lst", 0, false},
      {{"--day", "rot.lst", "--at", "04:00:00", "--at=5:00:00.10"}, "", "rot.lst", 2, true},
      {{"list.cfg", "extra"}, "", "list.cfg extra", 0, false},
      {{"--", "--day"}, "", "--day", 0, false},
      {{}, "no list file named", "", 0, false},
      {{"   "}, "no list file named", "   ", 0, false},
      {{"--at"}, "--at needs a time of day, HH:MM:SS[.hh]", "", 0, false},
      {{"--at", "noon", "rot.lst"}, "--at noon: not a time of day HH:MM:SS[.hh]", "", 0, false},
      {{"-", "rot.lst"}, "", "- rot.lst", 0, false},
      {{"--day", "--", "-q", "--at"}, "", "-q --at", 0, true},
      {{"rot.lst", "--at", "-q"}, "--at -q: not a time of day HH:MM:SS[.hh]", "", 0, false},
      {{"--at=", "rot.lst"}, "--at : not a time of day HH:MM:SS[.hh]", "", 0, false},
      {{"--day=1", "rot.lst"}, "option --day takes no value", "", 0, false},
      {{"-d", "rot.lst"}, "unknown option -d", "", 0, false},
      {{"-q\xC3\xA9q", "rot.lst"}, "unknown option -\xC3\xA9", "", 0, false},
  };
  for (const auto& c : cases) {
    CheckOptions options;
    EXPECT_EQ(ParseCheckArguments(c.args, options), c.error) << c.tail;
    if (!c.error.empty()) continue;
    EXPECT_EQ(options.commandTail, c.tail);
    EXPECT_EQ(options.at.size(), c.times) << c.tail;
    EXPECT_EQ(options.day, c.day) << c.tail;
  }
  CheckOptions help;
  EXPECT_EQ(ParseCheckArguments({"--help"}, help), "");
  EXPECT_TRUE(help.help);
}

// The entries that the run's tests know its frozen clock to draw.
TEST(CheckDraw, DrawsWhatARunDraws) {
  struct {
    host::SystemTime time;
    int entry;
  } cases[] = {{{12, 0, 0, 0}, 13}, {{0, 0, 0, 0}, 9}, {{18, 30, 0, 0}, 24}, {{6, 0, 0, 0}, 9}};
  ResetRandomState();
  for (const auto& c : cases) EXPECT_EQ(EntryDrawnAt(c.time, 25), c.entry) << ShownTimeOfDay(c.time);
  EXPECT_EQ(EntryDrawnAt({9, 15, 0, 0}, 2.5f), 3);  // the empty slot of a count that is not whole
  EXPECT_EQ(RunRandom.RandomState, kInitialRandomState);  // the run's own source untouched
}

TEST(CheckDraw, TheDaysSharesCoverTheDay) {
  for (float count : {1.0f, 4.0f, 25.0f, 2.5f}) {
    const auto day = SharesOfTheDay(count);
    const auto& shares = day.shares;
    EXPECT_EQ(std::accumulate(shares.begin(), shares.end(), 0u), kHundredthsPerDay) << count;
    EXPECT_EQ(shares[0], 0u) << count;
    for (size_t slot = 1; slot < shares.size(); ++slot) {
      EXPECT_EQ(shares[slot] > 0, static_cast<double>(slot) < count + 1.0) << count << " slot " << slot;
      // The first moment that draws a slot draws it, and it comes first.
      if (shares[slot] == 0) continue;
      const auto at = static_cast<int16_t>(slot);
      EXPECT_EQ(EntryDrawnAt(MomentOfTheDay(day.first[slot]), count), at) << count << " slot " << slot;
      if (day.first[slot] > 0) {
        EXPECT_NE(EntryDrawnAt(MomentOfTheDay(day.first[slot] - 1), count), at);
      }
    }
  }
  // Each entry of a full list is drawn by about a 25th of the day.
  const auto shares = SharesOfTheDay(25).shares;
  for (size_t slot = 1; slot <= 25; ++slot) EXPECT_NEAR(shares[slot], kHundredthsPerDay / 25.0, 20000) << slot;
}

}  // namespace
