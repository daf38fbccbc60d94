// Where the host's walk stands with the links it meets: followed, refused
// whatever lies beyond, or standing for themselves.
#include "ground/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "host/file_services.h"

#include "support/scratch_dir.h"

namespace {

constexpr uid_t kRoot = 0, kBoard = 64001, kOther = 64002;


// A board of kBoard's beside files of root's: root/secret (0600), root/dir,
// board/screens/own.bbs, board/themes/xmas.bbs; links are added per case.
class PlacedPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give files to other accounts";
    chmod(dir_.path().c_str(), 0755);
    dir_.Write("root/secret", "root only");
    chmod((dir_ / "root/secret").c_str(), 0600);
    mkdir((dir_ / "root/dir").c_str(), 0700);
    dir_.Write("board/screens/own.bbs", "board's");
    dir_.Write("board/themes/xmas.bbs", "theme");
    for (const char* part : {"board", "board/screens", "board/themes", "board/screens/own.bbs",
                             "board/themes/xmas.bbs"})
      Give(part, kBoard);
  }

  void Give(const std::string& name, uid_t owner) const {
    ASSERT_EQ(lchown((dir_ / name).c_str(), owner, owner), 0) << name;
  }
  void Link(const std::string& name, const std::string& to, uid_t owner) const {
    ASSERT_EQ(symlink(to.c_str(), (dir_ / name).c_str()), 0) << name;
    Give(name, owner);
  }

  test::ScratchDir dir_;
};

TEST_F(PlacedPaths, ARootRunFollowsOnlyLinksWhosePlantersOwnTheirEnds) {
  const std::string top = dir_.path();
  dir_.Write("root/file", "root's");
  Link("board/screens/menu.bbs", top + "/root/secret", kBoard);
  Link("board/screens/rel.bbs", "../../root/secret", kBoard);
  Link("board/screens/theme.bbs", "../themes/xmas.bbs", kBoard);
  Link("board/etc", top + "/root/dir", kBoard);
  Link("board/new.bbs", top + "/root/dir/made.bbs", kBoard);
  Link("board/nodir.bbs", top + "/root/nodir/x", kBoard);
  Link("board/notdir.bbs", top + "/root/file/x", kBoard);
  Link("board/mine.bbs", top + "/board/brand-new.bbs", kBoard);
  Link("board/rootlink.bbs", top + "/root/secret", kRoot);
  Link("root/alias", top + "/root/secret", kRoot);
  Link("root/through", top + "/board/screens/menu.bbs", kRoot);
  struct {
    const char* name;
    bool refused;
    const char* link;  // the link refused, below the scratch directory
  } cases[] = {
      {"board/screens/menu.bbs", true, "/board/screens/menu.bbs"},
      {"board/screens/rel.bbs", true, "/board/screens/rel.bbs"},
      {"board/etc/anything", true, "/board/etc"},
      {"board/new.bbs", true, "/board/new.bbs"},  // a new file judged by its directory
      {"board/nodir.bbs", true, "/board/nodir.bbs"},  // whatever lies beyond: a missing directory
      {"board/notdir.bbs", true, "/board/notdir.bbs"},  // or a file where a directory should be
      {"board/rootlink.bbs", true, "/board/rootlink.bbs"},
      {"root/through", true, "/board/screens/menu.bbs"},  // judged at every link of the way
      {"board/screens/theme.bbs", false, ""},
      {"board/mine.bbs", false, ""},
      {"root/alias", false, ""},
  };
  for (const auto& c : cases) {
    const auto files = host::HostFiles();
    host::Place place;
    const DosStatus status = files->Resolve(nullptr, top + "/" + c.name, place);
    EXPECT_EQ(status.code, c.refused ? kAccessDenied : kNoError) << c.name;
    EXPECT_EQ(place.refused ? place.refused->path : "", c.refused ? top + c.link : "") << c.name;
  }
  host::Place place;
  ASSERT_EQ(host::HostFiles()->Resolve(nullptr, top + "/board/screens/menu.bbs", place).code, kAccessDenied);
  EXPECT_EQ(place.refused->owner, kBoard);
  EXPECT_EQ(place.refused->holder, kBoard);
  EXPECT_EQ(place.refused->pointsTo, top + "/root/secret");
}

TEST_F(PlacedPaths, AFollowedLinkLeavesTheResolvedFileAndItsPath) {
  const std::string top = dir_.path();
  Link("board/screens/theme.bbs", "../themes/xmas.bbs", kBoard);
  Link("board/mine.bbs", "brand-new.bbs", kBoard);
  Link("board/away.bbs", "gone/x", kBoard);
  const auto files = host::HostFiles();
  host::Place place;
  ASSERT_TRUE(files->Resolve(nullptr, top + "/board/screens/theme.bbs", place).ok());
  EXPECT_TRUE(place.present);
  EXPECT_EQ(place.path, top + "/board/themes/xmas.bbs");
  EXPECT_EQ(place.name, "xmas.bbs");
  // A link that leads nowhere stands for itself: what is made in its name replaces it.
  for (const char* dangling : {"board/mine.bbs", "board/away.bbs"}) {
    ASSERT_TRUE(files->Resolve(nullptr, top + "/" + dangling, place).ok()) << dangling;
    EXPECT_FALSE(place.present) << dangling;
    EXPECT_EQ(place.path, top + "/" + dangling);
  }
  // A missing part on the way is a path not found, as a loop of links is.
  EXPECT_EQ(files->Resolve(nullptr, top + "/board/none/x", place).code, kPathNotFound);
  EXPECT_EQ(files->Resolve(nullptr, top + "/board/screens/own.bbs/x", place).code, kPathNotFound);
  Link("board/loop", "loop", kBoard);
  EXPECT_EQ(files->Resolve(nullptr, top + "/board/loop", place).code, kPathNotFound);
}

TEST_F(PlacedPaths, APlaceOpensOnlyAsTheFileItWasResolvedTo) {
  const std::string top = dir_.path();
  const auto files = host::HostFiles();
  host::Place own, none;
  ASSERT_TRUE(files->Resolve(nullptr, top + "/board/screens/own.bbs", own).ok());
  ASSERT_TRUE(files->Resolve(nullptr, top + "/board/screens/none.bbs", none).ok());
  host::Handle handle = host::kNoHandle;
  FileIdentity opened;
  EXPECT_EQ(files->Open(none, host::Access::kRead, handle, opened).code, kFileNotFound);
  ASSERT_TRUE(files->Open(own, host::Access::kRead, handle, opened).ok());
  char bytes[16] = {};
  size_t got = 0;
  EXPECT_TRUE(files->Read(handle, bytes, sizeof bytes, got).ok());
  EXPECT_EQ(got, 7u);
  EXPECT_TRUE(files->Close(handle).ok());
  // Another file put in its name meanwhile is refused, and left as it is.
  ASSERT_EQ(rename((dir_ / "root/secret").c_str(), (dir_ / "board/screens/own.bbs").c_str()), 0);
  for (const host::Access access : {host::Access::kRead, host::Access::kWrite})
    EXPECT_EQ(files->Open(own, access, handle, opened), (DosStatus{kAccessDenied, kOtherRefusal}));
  EXPECT_EQ(test::ReadFile(top + "/board/screens/own.bbs"), "root only");
}

}  // namespace
