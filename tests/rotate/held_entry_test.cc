// Which entry the targets hold, told by their bytes, and the entry a run
// that need not repeat takes for a draw.
#include "rotate/held_entry.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/faulty_file_services.h"
#include "support/scratch_dir.h"
#include "support/working_directory.h"

namespace {

constexpr EntrySet Set(std::initializer_list<int> slots) {
  EntrySet set = 0;
  for (const int slot : slots) set |= EntrySet{1} << slot;
  return set;
}

TEST(EntryTaken, TheNextEntryThatIsNotUpWrappingPastTheLast) {
  struct {
    const char* what;
    int16_t drawn;
    EntrySet held;
    float count;
    int16_t taken;
  } cases[] = {
      {"not up: the draw stands", 2, Set({3}), 5, 2},
      {"nothing known to be up", 4, 0, 5, 4},
      {"up: the next", 3, Set({3}), 5, 4},
      {"the last, up: entry 1", 5, Set({5}), 5, 1},
      {"of two, the other", 1, Set({1}), 2, 2},
      {"of two, the other, wrapping", 2, Set({2}), 2, 1},
      {"one entry: itself", 1, Set({1}), 1, 1},
      {"entries with the same screens are passed over", 1, Set({1, 2}), 3, 3},
      {"passed over past the last", 3, Set({1, 3}), 3, 2},
      {"every entry holds the same screens: the draw stands", 2, Set({1, 2, 3}), 3, 2},
      {"a count of 2.5 draws slot 3 too", 2, Set({2}), 2.5f, 3},
      {"25 entries wrap at 25", 25, Set({25}), 25, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(EntryTaken(c.drawn, c.held, c.count), c.taken) << c.what;
}

// A list of three entries in a scratch directory, named as a run names
// them, whose targets hold what each test writes.
class HeldEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    list_.EntryCount = 3;
    list_.ModeKeyword = "BOTH";
    list_.FirstTarget = "MENU.bbs";
    list_.SecondTarget = "MENU.scr";
    for (size_t slot = 1; slot <= 3; ++slot) {
      list_.FirstSources[slot] = "E" + std::to_string(slot) + ".bbs";
      list_.SecondSources[slot] = "E" + std::to_string(slot) + ".scr";
      dir_.Write("e" + std::to_string(slot) + ".bbs", Screen('b', slot));
      dir_.Write("e" + std::to_string(slot) + ".scr", Screen('s', slot));
    }
  }

  // A screen of two blocks and a bit, told apart from the others by its last byte alone.
  static std::string Screen(char kind, size_t slot) {
    return std::string(8200, kind) + static_cast<char>('0' + slot);
  }

  HeldEntries Find(host::FileServices& files) { return FindHeldEntries(files, list_); }
  HeldEntries Find() { return Find(*files_); }

  test::ScratchDir dir_;
  test::ScopedWorkingDirectory cwd_{dir_.path()};
  std::unique_ptr<host::FileServices> files_ = host::HostFiles();
  RotationListRecord list_;
};

TEST_F(HeldEntry, APairHoldsTheEntryBothItsScreensHold) {
  dir_.Write("menu.bbs", Screen('b', 2));
  dir_.Write("menu.scr", Screen('s', 2));
  const HeldEntries held = Find();
  EXPECT_TRUE(held.pair);
  EXPECT_EQ(held.first.look, HeldLook::kRead);
  EXPECT_EQ(held.first.entries, Set({2}));
  EXPECT_EQ(held.second.entries, Set({2}));
  EXPECT_EQ(held.Held(), Set({2}));
  EXPECT_FALSE(held.Mixed());
  EXPECT_EQ(held.first.plan.place.path, dir_ / "menu.bbs");
}

TEST_F(HeldEntry, AMixedPairHoldsNoEntry) {
  dir_.Write("menu.bbs", Screen('b', 1));
  dir_.Write("menu.scr", Screen('s', 3));
  const HeldEntries held = Find();
  EXPECT_EQ(held.first.entries, Set({1}));
  EXPECT_EQ(held.second.entries, Set({3}));
  EXPECT_EQ(held.Held(), 0u);
  EXPECT_TRUE(held.Mixed());

  // One screen changed by hand: not mixed, but no entry is up either.
  dir_.Write("menu.scr", Screen('s', 1) + "edited");
  const HeldEntries edited = Find(*host::HostFiles());
  EXPECT_EQ(edited.second.entries, 0u);
  EXPECT_EQ(edited.second.look, HeldLook::kRead);
  EXPECT_EQ(edited.Held(), 0u);
  EXPECT_FALSE(edited.Mixed());
}

TEST_F(HeldEntry, TheSameSizeIsNotTheSameScreenAndAHardLinkIs) {
  dir_.Write("menu.bbs", Screen('b', 4));  // the size of every entry's, its last byte none of theirs
  ASSERT_EQ(link((dir_ / "e3.scr").c_str(), (dir_ / "menu.scr").c_str()), 0);
  const HeldEntries held = Find();
  EXPECT_EQ(held.first.entries, 0u);
  EXPECT_EQ(held.second.entries, Set({3}));
}

TEST_F(HeldEntry, EntriesWithTheSameBytesAreAllHeld) {
  dir_.Write("e3.bbs", Screen('b', 1));
  dir_.Write("e3.scr", Screen('s', 1));
  dir_.Write("menu.bbs", Screen('b', 1));
  dir_.Write("menu.scr", Screen('s', 1));
  EXPECT_EQ(Find().Held(), Set({1, 3}));
}

// Sizes first: a target no source matches in size is never opened, nor is
// a source of another size.
TEST_F(HeldEntry, OnlyFilesOfTheTargetsSizeAreRead) {
  dir_.Write("menu.bbs", "a screen of its own\r\n");
  dir_.Write("menu.scr", "another\r\n");
  test::FaultyFileServices files;
  const HeldEntries held = Find(files);
  EXPECT_EQ(held.Held(), 0u);
  EXPECT_EQ(held.first.look, HeldLook::kRead);
  EXPECT_EQ(files.Count(test::FileCall::kOpenRead), 0);
}

// The target's first block is read once for every source of its size: a
// source that differs there costs its own open alone.
TEST_F(HeldEntry, TheTargetIsOpenedOnceForSourcesThatDifferInTheirFirstBlock) {
  for (const char slot : {'1', '2', '3'}) dir_.Write(std::string("e") + slot + ".bbs", slot + Screen('b', 1));
  dir_.Write("menu.bbs", "9" + Screen('b', 1));  // their size, and none of them
  dir_.Write("menu.scr", "another\r\n");
  test::FaultyFileServices files;
  EXPECT_EQ(Find(files).first.entries, 0u);
  EXPECT_EQ(files.Count(test::FileCall::kOpenRead), 1 + 3);
}

// A file system that hands out reads in pieces is read on until a block is whole.
TEST_F(HeldEntry, ReadsInPiecesStillCompareWhole) {
  dir_.Write("menu.bbs", Screen('b', 2));
  dir_.Write("menu.scr", Screen('s', 3));
  test::FaultyFileServices files;
  files.FailFrom(test::FileCall::kRead, 1, test::Fault::ShortTransfer());
  const HeldEntries held = Find(files);
  EXPECT_EQ(held.first.entries, Set({2}));
  EXPECT_EQ(held.second.entries, Set({3}));
}

TEST_F(HeldEntry, WhatCannotBeComparedHoldsNoEntry) {
  const HeldEntries missing = Find();
  EXPECT_EQ(missing.first.look, HeldLook::kMissing);
  EXPECT_EQ(missing.Held(), 0u);

  std::filesystem::create_directory(dir_ / "menu.bbs");
  dir_.Write("menu.scr", Screen('s', 1));
  const HeldEntries directory = Find(*host::HostFiles());
  EXPECT_EQ(directory.first.look, HeldLook::kNotAFile);
  EXPECT_EQ(directory.second.entries, Set({1}));
  EXPECT_EQ(directory.Held(), 0u);

  // A hardware failure while the screens are read: not known, and nothing raised.
  std::filesystem::remove(dir_ / "menu.bbs");
  dir_.Write("menu.bbs", Screen('b', 1));
  test::FaultyFileServices failing;
  failing.FailFrom(test::FileCall::kRead, 1, test::Fault::Hardware(kDriveNotReady));
  const HeldEntries failed = Find(failing);
  EXPECT_EQ(failed.first.look, HeldLook::kUnreadable);
  EXPECT_EQ(failed.Held(), 0u);
}

// SCR, BBS or any other keyword: one target, one copy made twice.
TEST_F(HeldEntry, OneTargetIsNoPair) {
  list_.ModeKeyword = "SCR";
  list_.FirstTarget = list_.SecondTarget = "MENU.scr";
  list_.FirstSources = list_.SecondSources;
  dir_.Write("menu.scr", Screen('s', 3));
  const HeldEntries held = Find();
  EXPECT_FALSE(held.pair);
  EXPECT_EQ(held.Held(), Set({3}));
}

TEST_F(HeldEntry, AnEntryIsShownAsTheRecordLineShowsIt) {
  list_.Places[static_cast<size_t>(EntryField(2))].line = 5;
  EXPECT_EQ(ShownEntry(list_, 2), "entry 2, E2 (line 5)");
  list_.ModeKeyword = "ALL";
  EXPECT_EQ(ShownEntry(list_, 2), "entry 2, E2.bbs (line 5)");
}

}  // namespace
