// Paths placed one part at a time: which links a run follows, judged by
// their owners and by what they lead to, and what the walk then holds.
#include "host/safe_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "support/scratch_dir.h"

namespace {

// Bare numbers are enough: lchown takes a uid as it stands, so neither account has to exist on the
// machine.
constexpr uid_t kRoot = 0, kBoard = 64001, kOther = 64002;

// Fills in only the owner and mode and leaves the rest zero. The type is always a directory, so a
// caller that wants a link must overwrite st_mode.
struct stat Owned(uid_t owner, mode_t mode = 0755) {
  struct stat st {};
  st.st_uid = owner;
  st.st_mode = S_IFDIR | mode;
  return st;
}

// The rule is tried on made-up stat records, so unlike the PlacedPaths tests this one does not
// need root.
TEST(MayFollowLink, EachAccountThatCouldHavePlantedTheLinkMustOwnItsEnd) {
  struct {
    const char* what;
    // Uids of the one who walks, of the link, of the directory holding it and of what it leads to.
    // With follower 0, link 0, holder 64001 and end 0 the answer is no: root owns the link, but
    // the directory's owner could have put it there and does not own the end.
    uid_t follower, link, holder, end;
    // 01777 is sticky and writable by everybody, 0755 writable by its owner alone; the bits decide
    // whether the shared-directory cases apply.
    mode_t holderMode;
    bool protectedLinks, follows;
  } cases[] = {
      {"root's link in root's directory, anywhere", kRoot, kRoot, kRoot, kBoard, 0755, true, true},
      {"the board's link among its own files", kRoot, kBoard, kBoard, kBoard, 0755, true, true},
      {"the board's link to root's file", kRoot, kBoard, kBoard, kRoot, 0755, true, false},
      {"the board's link in root's directory, to its own file", kRoot, kBoard, kRoot, kBoard, 0755, true, true},
      {"root's link in the board's directory, to the board's file", kRoot, kRoot, kBoard, kBoard, 0755, true, true},
      {"root's link in the board's directory, to root's file", kRoot, kRoot, kBoard, kRoot, 0755, true, false},
      {"one account's link in another's directory, to its own file", kRoot, kBoard, kOther, kBoard, 0755, true,
       false},
      {"the same, to the directory owner's file", kRoot, kBoard, kOther, kOther, 0755, true, false},
      {"another user follows anything outside shared directories", kBoard, kOther, kOther, kRoot, 0755, true, true},
      {"a shared sticky directory: another's link is refused", kBoard, kOther, kRoot, kOther, 01777, true, false},
      {"a shared sticky directory: the follower's own link", kBoard, kBoard, kRoot, kRoot, 01777, true, true},
      {"a shared sticky directory, the kernel's protection off", kBoard, kOther, kRoot, kOther, 01777, false, true},
      {"root in a shared sticky directory, another's link", kRoot, kBoard, kRoot, kBoard, 01777, true, false},
  };
  for (const auto& c : cases) {
    struct stat link = Owned(c.link);
    // Replaces the directory type that Owned sets; the link's owner stays.
    link.st_mode = S_IFLNK | 0777;
    EXPECT_EQ(host::MayFollowLink(c.follower, link, Owned(c.holder, c.holderMode), c.end, c.protectedLinks),
              c.follows)
        << c.what;
  }
}

// A board of kBoard's beside files of root's: root/secret (0600), root/dir,
// board/screens/own.bbs, board/themes/xmas.bbs; links are added per case.
class PlacedPaths : public ::testing::Test {
 protected:
  // A skip here also skips the test body, so nothing below runs without the right to give files
  // away. The write of root/secret comes before mkdir, which makes one level only and needs root/
  // to be there.
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give files to other accounts";
    chmod(dir_.path().c_str(), 0755);
    dir_.Write("root/secret", "root only");
    chmod((dir_ / "root/secret").c_str(), 0600);
    mkdir((dir_ / "root/dir").c_str(), 0700);
    dir_.Write("board/screens/own.bbs", "board's");
    dir_.Write("board/themes/xmas.bbs", "theme");
    // Directories are given away along with the files, since a link is judged by its directory's
    // owner too. What is not listed stays root's, the account running the test.
    for (const char* part : {"board", "board/screens", "board/themes", "board/screens/own.bbs",
                             "board/themes/xmas.bbs"})
      Give(part, kBoard);
  }

  // lchown changes a link itself. chown would follow it, handing root/secret to the board and
  // leaving the link root's.
  void Give(const std::string& name, uid_t owner) const {
    ASSERT_EQ(lchown((dir_ / name).c_str(), owner, owner), 0) << name;
  }
  // The target is stored as written and need not exist; a relative one counts from the link's own
  // directory. symlink makes the link as root's, so Give has to follow.
  void Link(const std::string& name, const std::string& to, uid_t owner) const {
    ASSERT_EQ(symlink(to.c_str(), (dir_ / name).c_str()), 0) << name;
    Give(name, owner);
  }

  test::ScratchDir dir_;
};

// Root passes the 0600 and 0700 modes, so EACCES here comes from the ownership rule and not from
// ordinary permissions.
TEST_F(PlacedPaths, ARootRunFollowsOnlyLinksWhosePlantersOwnTheirEnds) {
  const std::string top = dir_.path();
  Link("board/screens/menu.bbs", top + "/root/secret", kBoard);
  Link("board/screens/rel.bbs", "../../root/secret", kBoard);
  Link("board/screens/theme.bbs", "../themes/xmas.bbs", kBoard);
  Link("board/etc", top + "/root/dir", kBoard);
  Link("board/new.bbs", top + "/root/dir/made.bbs", kBoard);
  // The file is missing, as made.bbs is, but its directory belongs to 64001, the link's owner, so
  // this one is followed.
  Link("board/mine.bbs", top + "/board/brand-new.bbs", kBoard);
  Link("board/rootlink.bbs", top + "/root/secret", kRoot);
  Link("root/alias", top + "/root/secret", kRoot);
  Link("root/through", top + "/board/screens/menu.bbs", kRoot);
  struct {
    const char* name;
    int err;
    const char* refused;  // the link refused, below the scratch directory
  } cases[] = {
      {"board/screens/menu.bbs", EACCES, "/board/screens/menu.bbs"},
      {"board/screens/rel.bbs", EACCES, "/board/screens/rel.bbs"},
      {"board/etc/anything", EACCES, "/board/etc"},
      {"board/new.bbs", EACCES, "/board/new.bbs"},  // a new file judged by its directory
      {"board/rootlink.bbs", EACCES, "/board/rootlink.bbs"},
      {"root/through", EACCES, "/board/screens/menu.bbs"},  // judged at every link of the way
      {"board/screens/theme.bbs", 0, ""},
      {"board/mine.bbs", 0, ""},
      {"root/alias", 0, ""},
  };
  for (const auto& c : cases) {
    // A new place for each case, so a refusal left from an earlier one cannot pass for this one's.
    host::PathPlace place;
    EXPECT_EQ(host::PlacePath(top + "/" + c.name, host::LastPart::kFollow, place), c.err) << c.name;
    EXPECT_EQ(place.refused.path, c.err == 0 ? "" : top + c.refused) << c.name;
  }
  host::PathPlace place;
  ASSERT_EQ(host::PlacePath(top + "/board/screens/menu.bbs", host::LastPart::kFollow, place), EACCES);
  EXPECT_EQ(place.refused.owner, kBoard);
  EXPECT_EQ(place.refused.holder, kBoard);
  EXPECT_EQ(place.refused.pointsTo, top + "/root/secret");
  // Kept at the last part, a link is the name itself: renamed over, never followed.
  ASSERT_EQ(host::PlacePath(top + "/board/screens/menu.bbs", host::LastPart::kKeep, place), 0);
  // The status is the link's own, where following would have ended in EACCES as above.
  EXPECT_TRUE(S_ISLNK(place.status.st_mode));
}

TEST_F(PlacedPaths, AFollowedLinkLeavesTheResolvedFileAndItsPath) {
  const std::string top = dir_.path();
  Link("board/screens/theme.bbs", "../themes/xmas.bbs", kBoard);
  Link("board/mine.bbs", "brand-new.bbs", kBoard);
  host::PathPlace place;
  ASSERT_EQ(host::PlacePath(top + "/board/screens/theme.bbs", host::LastPart::kFollow, place), 0);
  // The link flag stays set after following, though path and name already describe the end.
  EXPECT_TRUE(place.exists && place.link);
  // The ".." is folded away: board/screens plus ../themes/xmas.bbs gives board/themes/xmas.bbs.
  EXPECT_EQ(place.path, top + "/board/themes/xmas.bbs");
  EXPECT_EQ(place.name, "xmas.bbs");
  ASSERT_EQ(host::PlacePath(top + "/board/mine.bbs", host::LastPart::kFollow, place), 0);
  // A missing last part is no error: the call returns 0, and path names the link's end, not the
  // link. A missing part earlier on the way gives ENOENT below.
  EXPECT_FALSE(place.exists);
  EXPECT_EQ(place.path, top + "/board/brand-new.bbs");
  // The walk's errors are the kernel's.
  EXPECT_EQ(host::PlacePath(top + "/board/none/x", host::LastPart::kFollow, place), ENOENT);
  EXPECT_EQ(host::PlacePath(top + "/board/screens/own.bbs/x", host::LastPart::kFollow, place), ENOTDIR);
  // Read from board/, the link names itself, so following it never reaches an end.
  Link("board/loop", "loop", kBoard);
  EXPECT_EQ(host::PlacePath(top + "/board/loop", host::LastPart::kFollow, place), ELOOP);
}

// OpenPath returns a descriptor, or -1 with the reason in errno, where PlacePath returns the error
// itself. Each errno is checked right after its call, before another can change it.
TEST_F(PlacedPaths, OpeningNeverFollowsARefusedLinkAndCreatesOnlyWhatItPlaced) {
  const std::string top = dir_.path();
  Link("board/screens/menu.bbs", top + "/root/secret", kBoard);
  host::RefusedLink refused;
  EXPECT_EQ(host::OpenPath(top + "/board/screens/menu.bbs", host::LastPart::kFollow, O_RDONLY, 0, refused), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(refused.path, top + "/board/screens/menu.bbs");
  // Kept, the link counts as an existing name, so O_EXCL fails with EEXIST and nothing is created
  // at its end.
  EXPECT_EQ(host::OpenPath(top + "/board/screens/menu.bbs", host::LastPart::kKeep, O_WRONLY | O_CREAT | O_EXCL, 0600,
                           refused),
            -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(host::OpenPath(top + "/board/screens/none.bbs", host::LastPart::kFollow, O_RDONLY, 0, refused), -1);
  EXPECT_EQ(errno, ENOENT);
  const int fd = host::OpenPath(top + "/board/screens/own.bbs", host::LastPart::kFollow, O_RDONLY, 0, refused);
  ASSERT_GE(fd, 0);
  char bytes[16] = {};
  // "board's" is seven bytes; the larger buffer would show any extra ones.
  EXPECT_EQ(read(fd, bytes, sizeof bytes), 7);
  close(fd);
  // Neither the refused read nor the exclusive create has changed the file behind the link.
  EXPECT_EQ(test::ReadFile(top + "/root/secret"), "root only");
}

}  // namespace
