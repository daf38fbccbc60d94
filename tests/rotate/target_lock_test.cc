// The targets' lock resolves each target once, and hands its copy the
// place it locked.
#include "rotate/target_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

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

// Whether directory `path` is locked by another open of it.
bool Locked(const std::filesystem::path& path) {
  const int directory = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool locked = flock(directory, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(directory);
  return locked;
}

// Two links of one file in two directories: the second copy resolves its
// target again, but both directories are locked for both copies.
TEST(TargetLock, LocksTheDirectoryOfATargetNamedBefore) {
  test::ScratchDir dir;
  test::ScopedWorkingDirectory cwd(dir.path());
  dir.Write("menu.bbs", "old\r\n");
  std::filesystem::create_directory(dir / "other");
  std::filesystem::create_hard_link(dir / "menu.bbs", dir / "other/menu.bbs");
  const auto files = host::HostFiles();
  {
    TargetLock lock(*files);
    ASSERT_FALSE(lock.Take({"MENU.bbs", "OTHER\\MENU.bbs"}).has_value());
    EXPECT_NE(lock.Resolved(0), nullptr);
    EXPECT_EQ(lock.Resolved(1), nullptr);
    EXPECT_TRUE(Locked(dir.path()));
    EXPECT_TRUE(Locked(dir / "other"));
  }
  EXPECT_FALSE(Locked(dir.path()));
  EXPECT_FALSE(Locked(dir / "other"));
}

}  // namespace
