// The draw that need not repeat (KESTRUNE_NO_REPEAT) over a month of
// nights under frozen clocks, beside the draw as it is, and kestrune-check
// --now on the screens that real runs left.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

const std::string kNoRepeat = "KESTRUNE_NO_REPEAT=1";
constexpr size_t kBannerBytes = 492;

// screens/e1 ... eN (.bbs and .scr, every one its own), the targets
// screens/menu.*, and a list naming them.
class Board {
 public:
  // Every screen has bytes of its own, in both extensions, because Held can tell which entry is up
  // only by comparing contents.
  explicit Board(int entries, const std::string& keyword = "BOTH") : entries_(entries) {
    for (int n = 1; n <= entries; ++n) {
      dir.Write("screens/e" + std::to_string(n) + ".bbs", "\x1b[1;3" + std::to_string(n) + "mMenu " + std::to_string(n) + "\r\n");
      dir.Write("screens/e" + std::to_string(n) + ".scr", "Menu " + std::to_string(n) + "\r\n");
    }
    // The targets start with text that matches no entry, so Held gives 0 until a run has copied
    // something.
    dir.Write("screens/menu.bbs", "old menu\r\n");
    dir.Write("screens/menu.scr", "old menu\r\n");
    std::string list = std::to_string(entries) + "\r\n" + keyword + "\r\nSCREENS\\MENU\r\n";
    for (int n = 1; n <= entries; ++n) list += "SCREENS\\E" + std::to_string(n) + "\r\n";
    dir.Write("rotate.lst", list + "\x1a");
  }

  // The clock stands still for the whole run, so the entry drawn follows from `clock` alone and
  // can be compared with the checker's replay of the same time.
  test::RunResult Run(const std::string& clock, std::vector<std::string> env = {}) const {
    return test::RunProgram(
        {.args = {"rotate.lst"}, .workingDirectory = dir.path(), .env = std::move(env), .frozenClock = true, .clock = clock});
  }
  test::RunResult Check(std::vector<std::string> args, std::vector<std::string> env = {}) const {
    args.push_back("rotate.lst");
    return test::RunProgram(
        {.args = std::move(args), .workingDirectory = dir.path(), .env = std::move(env), .program = KESTRUNE_CHECK_BINARY});
  }

  std::string Screen(const std::string& name) const { return test::ReadFile(dir / ("screens/" + name)); }
  // The entry whose screen target `ext` holds; 0 for none.
  int Held(const std::string& ext = "bbs") const {
    // Contents differ between entries, so at most one can match. Each extension is asked for
    // separately, since the two targets may hold different entries.
    for (int n = 1; n <= entries_; ++n)
      if (Screen("menu." + ext) == Screen("e" + std::to_string(n) + "." + ext)) return n;
    return 0;
  }
  // When target `ext` last changed, as --now says it.
  std::string Changed(const std::string& ext) const {
    // The change time is used because a rotated target carries its entry's modification date,
    // which does not say when the target was replaced. The kernel sets the change time from the
    // real clock, so the frozen time given to a run does not appear here. Call this after the last
    // write to the target, or the expected text is out of date.
    struct stat st {};
    stat((dir / ("screens/menu." + ext)).c_str(), &st);
    tm local {};
    localtime_r(&st.st_ctime, &local);
    char text[32];
    strftime(text, sizeof text, "%F %T", &local);
    return text;
  }

  test::ScratchDir dir;

 private:
  int entries_;
};

// A month of nights, each at its own time between 04:00 and 05:00.
std::vector<std::string> Nights() {
  // Neither 17 nor 31 shares a factor with 60, so no minute and no second comes twice in the
  // thirty nights. Night 0 gives 04:00:00, night 1 gives 04:17:31 and night 4 gives 04:08:04.
  std::vector<std::string> nights;
  for (int night = 0; night < 30; ++night) {
    char clock[32];
    std::snprintf(clock, sizeof clock, "2026-01-%02d 04:%02d:%02d", night + 1, night * 17 % 60, night * 31 % 60);
    nights.push_back(clock);
  }
  return nights;
}

// The date and the blank after it fill the first eleven characters: "2026-01-02 04:17:31" becomes
// "04:17:31".
std::string TimeOfDay(const std::string& clock) { return clock.substr(11); }

// The entries a run draws at each night's time, as the checker's --at
// replays the clock's draw.
std::vector<int> Drawn(const Board& board, const std::vector<std::string>& nights) {
  std::vector<std::string> args;
  // One checker call takes all the times, and the answers are matched to the nights by position.
  for (const std::string& night : nights) args.insert(args.end(), {"--at", TimeOfDay(night)});
  const test::RunResult check = board.Check(args);
  std::vector<int> drawn;
  const std::string says = " a run draws entry ";
  // A missing answer makes the result shorter than `nights` and would shift all later ones, so
  // callers must compare the sizes before they index it.
  for (size_t at = check.output.find(says); at != std::string::npos; at = check.output.find(says, at + 1))
    drawn.push_back(std::stoi(check.output.substr(at + says.size())));
  return drawn;
}

TEST(NoRepeat, NeverTheSameEntryTwiceRunningAndTheDrawAsItIsWithout) {
  ASSERT_FALSE(test::FakeTimeLibrary().empty()) << "libfaketime is needed";
  const std::vector<std::string> nights = Nights();
  for (const int entries : {2, 3, 5}) {
    SCOPED_TRACE(std::to_string(entries) + " entries");
    // Two boards go through the same nights, because what the variable does depends on the entry
    // left up by the run before, and a plain run in between would change that.
    Board plain(entries), chosen(entries);
    const std::vector<int> drawn = Drawn(plain, nights);
    ASSERT_EQ(drawn.size(), nights.size());
    // `previous` is the entry the chosen board took last, not the one last drawn. With three
    // entries and draws 2, 2, 3 it takes 2, then 3 in place of 2, then 1, since entry 3 is already
    // up. The last entry wraps round to the first. Zero means none is up yet.
    int repeats = 0, skips = 0, previous = 0;
    for (size_t night = 0; night < nights.size(); ++night) {
      SCOPED_TRACE(nights[night]);
      // Without the variable: the clock's draw, repeats and all, and the
      // output as ever, the banner alone.
      const test::RunResult run = plain.Run(nights[night]);
      EXPECT_EQ(run.output.size(), kBannerBytes);
      EXPECT_EQ(plain.Held("bbs"), drawn[night]);
      EXPECT_EQ(plain.Held("scr"), drawn[night]);
      if (night > 0 && drawn[night] == drawn[night - 1]) ++repeats;

      // With it: the checker says beforehand what the run then does.
      const int taken = drawn[night] == previous ? drawn[night] % entries + 1 : drawn[night];
      // The checker has to be asked before the run: its answer depends on the screens now up, and
      // the run replaces them.
      const test::RunResult at = chosen.Check({"--at", TimeOfDay(nights[night])}, {kNoRepeat});
      const std::string takes = "it takes entry " + std::to_string(taken) + " (rotate.lst:" + std::to_string(taken + 3) + ")";
      // This checks both directions: the announcement must appear when another entry is taken, and
      // must be absent when the draw stands.
      EXPECT_EQ(at.output.find(takes) != std::string::npos, taken != drawn[night]) << at.output;
      const test::RunResult record = chosen.Run(nights[night], {kNoRepeat, "KESTRUNE_UNATTENDED=1"});
      EXPECT_EQ(chosen.Held("bbs"), taken);
      EXPECT_EQ(chosen.Held("scr"), taken);
      EXPECT_NE(taken, previous);
      const std::string entry = "entry " + std::to_string(taken) + ", SCREENS\\E" + std::to_string(taken) + " (line " +
                                std::to_string(taken + 3) + ")" +
                                (taken != drawn[night] ? ", taken for entry " + std::to_string(drawn[night]) + ", which was up: "
                                                       : ": ");
      EXPECT_NE(record.output.find(entry), std::string::npos) << record.output;
      // Skips are not the same as repeats: a draw can equal the entry that was taken in place of
      // another the night before. Both counts must end above zero, or the nights would have proved
      // nothing.
      if (taken != drawn[night]) ++skips;
      previous = taken;
    }
    // Both rules were met, not only the draws that change anyway.
    EXPECT_GT(repeats, 0);
    EXPECT_GT(skips, 0);
  }
}

TEST(NoRepeat, OneEntryIsTakenEveryTime) {
  // With one entry the next one round is the same again (1 % 1 + 1 = 1), so there is nothing to
  // change to, and the run must still copy it without any message.
  Board board(1);
  for (const char* clock : {"2026-01-01 04:00:00", "2026-01-02 04:10:00", "2026-01-03 04:20:00"}) {
    const test::RunResult run = board.Run(clock, {kNoRepeat});
    EXPECT_EQ(run.output.size(), kBannerBytes) << clock;
    EXPECT_EQ(board.Held("bbs"), 1) << clock;
    EXPECT_EQ(board.Held("scr"), 1) << clock;
  }
}

// A pair half changed by hand is no entry up: the clock's draw stands.
TEST(NoRepeat, AMixedPairIsNoRepeat) {
  const std::vector<std::string> nights = Nights();
  Board board(3);
  const std::vector<int> drawn = Drawn(board, nights);
  ASSERT_EQ(drawn.size(), nights.size());
  // The search starts at the second night, so it finds the first later night that draws the same
  // entry. If there is none the index equals the size, which the next assertion catches before it
  // is used.
  const size_t night = std::find(drawn.begin() + 1, drawn.end(), drawn[0]) - drawn.begin();
  ASSERT_LT(night, drawn.size()) << "no night draws the first night's entry again";
  board.Run(nights[0], {kNoRepeat});
  ASSERT_EQ(board.Held(), drawn[0]);
  const int other = drawn[0] % 3 + 1;
  board.dir.Write("screens/menu.scr", board.Screen("e" + std::to_string(other) + ".scr"));
  // Were the .bbs alone enough to count as up, this run would move on to the next entry. If entry
  // 2 was drawn first, `other` is 3 and both targets would then show 3; with the pair mixed, both
  // must go back to 2.
  board.Run(nights[night], {kNoRepeat});
  EXPECT_EQ(board.Held("bbs"), drawn[0]);
  EXPECT_EQ(board.Held("scr"), drawn[0]);
}

TEST(Now, WhatEachTargetHoldsAfterRealRuns) {
  Board board(3);
  const test::RunResult before = board.Check({"--now"});
  EXPECT_EQ(before.exitCode, 0);
  EXPECT_EQ(before.output, "now screens/menu.bbs holds none of the entries, since " + board.Changed("bbs") +
                               "\nnow screens/menu.scr holds none of the entries, since " + board.Changed("scr") + "\n");

  board.Run("2026-01-01 04:00:00");
  // The entry is read back from the screens, so the expected texts hold whichever one this clock
  // draws.
  const int up = board.Held();
  ASSERT_NE(up, 0);
  const std::string entry = "entry " + std::to_string(up) + ", SCREENS\\E" + std::to_string(up) + " (line " +
                            std::to_string(up + 3) + ")";
  // This line is built once and used in every later comparison, which works only as long as
  // nothing below touches menu.bbs. Changed("scr") is asked again each time, because the .scr is
  // rewritten between the checks.
  const std::string bbsLine = "now screens/menu.bbs holds " + entry + ", since " + board.Changed("bbs") + "\n";
  EXPECT_EQ(board.Check({"--now"}).output,
            bbsLine + "now screens/menu.scr holds " + entry + ", since " + board.Changed("scr") + "\n");
  EXPECT_EQ(board.Check({"--now"}, {kNoRepeat}).output,
            bbsLine + "now screens/menu.scr holds " + entry + ", since " + board.Changed("scr") + "\n" +
                "now with KESTRUNE_NO_REPEAT set, a run that draws entry " + std::to_string(up) + " takes entry " +
                std::to_string(up % 3 + 1) + " instead\n");

  // The .scr of another entry put in by hand: a mixed pair.
  const int other = up % 3 + 1;
  board.dir.Write("screens/menu.scr", board.Screen("e" + std::to_string(other) + ".scr"));
  const std::string otherEntry = "entry " + std::to_string(other) + ", SCREENS\\E" + std::to_string(other) +
                                 " (line " + std::to_string(other + 3) + ")";
  // A mixed pair adds its own line, and the closing line about the variable changes too: with no
  // entry up on both screens there is none to avoid.
  EXPECT_EQ(board.Check({"--now"}, {kNoRepeat}).output,
            bbsLine + "now screens/menu.scr holds " + otherEntry + ", since " + board.Changed("scr") + "\n" +
                "now the pair is mixed: its two screens hold different entries, so no entry is up on both\n"
                "now with KESTRUNE_NO_REPEAT set, a run takes the entry it draws: no entry is up on both screens\n");

  // Edited by hand: none of the entries.
  board.dir.Write("screens/menu.scr", board.Screen("menu.scr") + "Closed on Sundays\r\n");
  // Only the two target lines are expected: a .scr that matches no entry does not make the pair
  // mixed.
  EXPECT_EQ(board.Check({"--now"}).output,
            bbsLine + "now screens/menu.scr holds none of the entries, since " + board.Changed("scr") + "\n");

  // Gone: nothing up.
  std::remove((board.dir / "screens/menu.scr").c_str());
  // With the file gone, the target is named as the list spells it and without a time, where an
  // existing one appears under its path on the host.
  EXPECT_EQ(board.Check({"-q", "--now"}).output, bbsLine + "now SCREENS\\MENU.scr is not there: it holds no entry\n");
}

TEST(Now, OneTargetAndOneEntry) {
  // Under SCR only the .scr target is reported, although menu.bbs exists as well.
  Board board(1, "SCR");
  board.Run("2026-01-01 04:00:00");
  const test::RunResult now = board.Check({"--now"}, {kNoRepeat});
  EXPECT_EQ(now.output, "now screens/menu.scr holds entry 1, SCREENS\\E1 (line 4), since " + board.Changed("scr") +
                            "\nnow with KESTRUNE_NO_REPEAT set, a run that draws entry 1 keeps it, as no other entry "
                            "has other screens\n");
}

TEST(Now, AListThatDoesNotLoadLooksAtNoTarget) {
  Board board(2);
  // The list now promises three entries and names one, so it ends too early although the screens
  // themselves are all in place.
  board.dir.Write("rotate.lst", "3\r\nBOTH\r\nSCREENS\\MENU\r\nSCREENS\\E1\r\n");
  const test::RunResult now = board.Check({"-q", "--now"});
  EXPECT_EQ(now.exitCode, 1);
  // The line is searched for, not compared whole, because the output may also hold findings about
  // the broken list.
  EXPECT_NE(now.output.find("now no target is looked at: a run fails or stops while it reads the list\n"),
            std::string::npos)
      << now.output;
}

}  // namespace
