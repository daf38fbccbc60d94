// Whole runs on a real disk that fails the way a sysop's can: full in its
// blocks or in its inodes, write-protected, or with a screen that is a
// mount point.  Each runs on a small tmpfs in a private mount namespace.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "rotate/copy_fixture.h"
#include "support/private_tmpfs.h"
#include "support/run_program.h"

namespace test {
namespace {

const std::string kCopyFailed = "Error Copying Files, Check your Config file.)\r\n";
constexpr size_t kBannerBytes = 492;

std::string After(const RunResult& run) {
  return run.output.size() < kBannerBytes ? "<short output>" : run.output.substr(kBannerBytes);
}

std::string Report(const char* offset) {
  return "\r\nPermission denied in module KSTRUN   at address 1F80:" + std::string(offset) + "\r\n";
}

// A BBS directory on its own tmpfs: the one entry screens/e1.bbs and
// .scr, the targets screens/menu.bbs and .scr (all of `size` bytes, each
// with its own content and date), and a list for BOTH that names them.
class MountedKit {
 public:
  explicit MountedKit(size_t size) : disk(4u << 20, 64) {
    if (!disk.unavailable().empty()) return;
    unsigned seed = 1;
    for (const char* name : {"e1.bbs", "e1.scr", "menu.bbs", "menu.scr"}) {
      const std::string path = disk.dir().Write(std::string("screens/") + name, Pattern(size, seed));
      SetModified(path, kOldTime + seed, kOldNanos);
      ++seed;
    }
    disk.dir().Write("rotate.lst", "1\r\nBOTH\r\nSCREENS\\MENU\r\nSCREENS\\E1\r\n\x1a");
  }

  RunResult Run() const {
    return RunProgram({.args = {"rotate.lst"}, .workingDirectory = disk.dir().path()});
  }
  std::string Screen(const std::string& name) const { return disk / ("screens/" + name); }
  // True when the target `ext` holds entry 1's screen with its date.
  bool Rotated(const std::string& ext) const { return Take(Screen("menu." + ext)) == Take(Screen("e1." + ext)); }

  PrivateTmpfs disk;
};

#define KESTRUNE_NEED_MOUNTS(kit)        \
  if (!(kit).disk.unavailable().empty()) \
  GTEST_SKIP() << "no private tmpfs (" << (kit).disk.unavailable() << ")"

// However full the disk, the old screens keep their bytes and dates, and
// nothing is left beside them: each copy only prints its message.
TEST(HostFaults, AFullDiskLeavesTheOldScreensAsTheyWere) {
  enum Full { kBlocks, kInodes, kBoth };
  for (size_t size : {20000u, 200000u}) {
    for (Full full : {kBlocks, kInodes, kBoth}) {
      SCOPED_TRACE(std::to_string(size) + " bytes, full in " +
                   (full == kBlocks ? "blocks" : full == kInodes ? "inodes" : "blocks and inodes"));
      MountedKit kit(size);
      KESTRUNE_NEED_MOUNTS(kit);
      if (full != kInodes) kit.disk.FillBlocks();
      if (full != kBlocks) kit.disk.FillInodes();
      const Snapshot bbs = Take(kit.Screen("menu.bbs"));
      const Snapshot scr = Take(kit.Screen("menu.scr"));
      const RunResult run = kit.Run();
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(After(run), kCopyFailed + kCopyFailed);
      EXPECT_EQ(Take(kit.Screen("menu.bbs")), bbs);
      EXPECT_EQ(Take(kit.Screen("menu.scr")), scr);
      EXPECT_EQ(Names(kit.disk / "screens"),
                (std::vector<std::string>{"e1.bbs", "e1.scr", "menu.bbs", "menu.scr"}));
    }
  }
}

// A disk with room for one screen more replaces both: the space of the
// screen put out of its name is free for the next copy, not held till the
// run ends (which left a .bbs of the new entry beside the old .scr).
TEST(HostFaults, ADiskWithRoomForOneScreenMoreReplacesBoth) {
  constexpr size_t kScreen = 20480;  // five pages of tmpfs
  MountedKit kit(kScreen);
  KESTRUNE_NEED_MOUNTS(kit);
  kit.disk.FillBlocks();
  const std::string filler = kit.disk / "fill/blocks";
  struct stat filled {};
  ASSERT_EQ(stat(filler.c_str(), &filled), 0);
  ASSERT_EQ(truncate(filler.c_str(), filled.st_size - static_cast<off_t>(kScreen)), 0);
  const RunResult run = kit.Run();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(After(run), "");
  EXPECT_TRUE(kit.Rotated("bbs"));
  EXPECT_TRUE(kit.Rotated("scr"));
  EXPECT_EQ(Names(kit.disk / "screens"),
            (std::vector<std::string>{"e1.bbs", "e1.scr", "menu.bbs", "menu.scr"}));
}

// A write-protected target is the critical error at the copy that meets
// it: the whole disk at the first copy, only the .scr target at the second.
TEST(HostFaults, AWriteProtectedTargetEndsTheRunAtItsCopy) {
  {
    MountedKit kit(20000);
    KESTRUNE_NEED_MOUNTS(kit);
    const Snapshot bbs = Take(kit.Screen("menu.bbs"));
    const Snapshot scr = Take(kit.Screen("menu.scr"));
    kit.disk.RemountReadOnly();
    const RunResult run = kit.Run();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(After(run), Report("026F"));
    EXPECT_EQ(Take(kit.Screen("menu.bbs")), bbs);
    EXPECT_EQ(Take(kit.Screen("menu.scr")), scr);
  }
  {
    MountedKit kit(20000);
    KESTRUNE_NEED_MOUNTS(kit);
    const Snapshot scr = Take(kit.Screen("menu.scr"));
    kit.disk.Bind(kit.Screen("menu.scr"), kit.Screen("menu.scr"), true);
    const RunResult run = kit.Run();
    EXPECT_EQ(After(run), Report("02B4"));
    EXPECT_TRUE(kit.Rotated("bbs"));
    EXPECT_EQ(Take(kit.Screen("menu.scr")), scr);
    EXPECT_EQ(Names(kit.disk / "screens"),
              (std::vector<std::string>{"e1.bbs", "e1.scr", "menu.bbs", "menu.scr"}));
  }
}

// A screen mounted over another file cannot be renamed over: it is written
// in place, through the mount, and the stand-in goes.
TEST(HostFaults, AScreenThatIsAMountPointIsRotatedInPlace) {
  MountedKit kit(200000);
  KESTRUNE_NEED_MOUNTS(kit);
  const std::string shown = kit.disk.dir().Write("shared/menu.bbs", "the file mounted over the screen\r\n");
  kit.disk.Bind(shown, kit.Screen("menu.bbs"));
  const RunResult run = kit.Run();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(After(run), "");
  EXPECT_TRUE(kit.Rotated("bbs"));
  EXPECT_TRUE(kit.Rotated("scr"));
  EXPECT_EQ(Take(shown), Take(kit.Screen("e1.bbs")));
  EXPECT_EQ(Names(kit.disk / "screens"),
            (std::vector<std::string>{"e1.bbs", "e1.scr", "menu.bbs", "menu.scr"}));
}

}  // namespace
}  // namespace test
