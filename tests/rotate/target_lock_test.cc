// The targets' lock resolves each target once, and hands its copy the
// place it locked.
#include "rotate/target_lock.h"

#include <gtest/gtest.h>

#include "support/scratch_dir.h"
#include "support/working_directory.h"

namespace {

TEST(TargetLock, HandsEachCopyThePlaceItLockedButNoneForAFileNamedBefore) {
  test::ScratchDir dir;
  test::ScopedWorkingDirectory cwd(dir.path());
  dir.Write("menu.bbs", "old\r\n");
  dir.Write("menu.scr", "old\r\n");
  const struct {
    const char* what;
    std::vector<std::string> targets;
    const char* first;  // the name there of each place handed out; nullptr: none
    const char* second;
  } cases[] = {
      {"a pair", {"MENU.bbs", "MENU.scr"}, "menu.bbs", "menu.scr"},
      {"one target twice (BBS, SCR)", {"MENU.bbs", "MENU.bbs"}, "menu.bbs", nullptr},
      {"two spellings of one file", {"MENU.bbs", "menu.BBS"}, "menu.bbs", nullptr},
      {"a new target twice", {"NEW.bbs", "NEW.bbs"}, "NEW.bbs", nullptr},
      {"a first that does not resolve", {"NOSUCH\\MENU.bbs", "MENU.scr"}, nullptr, "menu.scr"},
  };
  for (const auto& c : cases) {
    const auto files = host::HostFiles();
    TargetLock lock(*files);
    EXPECT_FALSE(lock.Take(c.targets).has_value()) << c.what;
    for (size_t i = 0; i < 2; ++i) {
      const char* expected = i == 0 ? c.first : c.second;
      const host::Place* place = lock.Resolved(i);
      ASSERT_EQ(place != nullptr, expected != nullptr) << c.what << ", target " << i;
      if (place != nullptr) {
        EXPECT_EQ(place->name, expected) << c.what << ", target " << i;
      }
    }
    EXPECT_EQ(lock.Resolved(2), nullptr) << c.what;
  }
}

}  // namespace
