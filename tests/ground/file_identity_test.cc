// Which links a run follows and which files it uses, judged by their owners, their names and by what they
// lead to.
#include "ground/file_identity.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// Two different ids that are not root's. No such accounts need exist, since the identities are
// built in memory and no file is touched.
constexpr uint32_t kRoot = 0, kBoard = 64001, kOther = 64002;

// The type goes into the mode as stat gives it, and the directory flag is drawn from the same
// value so that the two agree: Owned(kBoard, 0755) has mode 040755 and is a directory. The
// defaults suit the holding directory.
FileIdentity Owned(uint32_t owner, uint32_t mode, uint32_t type = S_IFDIR, uint32_t links = 1) {
  FileIdentity identity;
  identity.owner = owner;
  identity.mode = type | mode;
  identity.directory = type == S_IFDIR;
  identity.links = links;
  return identity;
}

// For root, the owner of the link and the owner of its directory each count unless they are root,
// and each that counts must own the end. With the board's link in kOther's directory no end can
// satisfy both, so both such rows are refused. A second name matters where the directory's group
// may write: an account there could have hard-linked root's own link into place.
TEST(MayFollowLink, EachAccountThatCouldHavePlantedTheLinkMustOwnItsEnd) {
  struct {
    const char* what;
    uint32_t follower, link, holder, end;
    uint32_t holderMode;
    bool protectedLinks, follows;
    uint32_t links = 1;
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
      {"root's link in root's directory that the board's group may write", kRoot, kRoot, kRoot, kRoot, 02775, true,
       true},
      {"the same link with a second name: one the board may have given it", kRoot, kRoot, kRoot, kRoot, 02775, true,
       false, 2},
      {"root's link with two names in root's own directory", kRoot, kRoot, kRoot, kRoot, 0755, true, true, 2},
      {"another user follows a link of two names", kBoard, kRoot, kRoot, kRoot, 02775, true, true, 2},
  };
  // The end is passed as a bare owner, while the link count belongs to the link and not to its
  // directory. The text names the failing row, as all rows share one assertion.
  for (const auto& c : cases)
    EXPECT_EQ(MayFollowLink(c.follower, Owned(c.link, 0777, S_IFLNK, c.links), Owned(c.holder, c.holderMode), c.end,
                            c.protectedLinks),
              c.follows)
        << c.what;
}

// Which files a run as root uses, judged on the file and its directory.
TEST(MayUseFile, RootUsesAFileOnlyWhereNoOtherAccountCouldHavePutItThere) {
  // In a directory that only its owner writes, root takes a file of that owner, or any owner's
  // file where root holds the directory. Root's file in the board's directory is refused because a
  // hard link keeps its owner: the board could have linked it there without owning it. A directory
  // cannot be hard-linked, so that row passes. In mode 02775 or 01777 others can add names, so a
  // count of 2 turns the answer to no.
  struct {
    const char* what;
    uint32_t user, file, holder;
    bool directory, uses;
    uint32_t holderMode = 0755, links = 1;
  } cases[] = {
      {"the board's file in its directory", kRoot, kBoard, kBoard, false, true},
      {"root's file in the board's directory: a hard link, perhaps", kRoot, kRoot, kBoard, false, false},
      {"a third account's file in the board's directory", kRoot, kOther, kBoard, false, false},
      {"the board's file in root's directory", kRoot, kBoard, kRoot, false, true},
      {"root's directory in the board's", kRoot, kRoot, kBoard, true, true},
      {"another user uses anything", kBoard, kRoot, kOther, false, true},
      {"the board's file of two names in its own directory", kRoot, kBoard, kBoard, false, true, 0755, 2},
      {"root's file of two names in root's own directory", kRoot, kRoot, kRoot, false, true, 0755, 2},
      {"root's file in root's directory that the board's group may write", kRoot, kRoot, kRoot, false, true, 02775},
      {"the same file with a second name: a hard link the board may have made", kRoot, kRoot, kRoot, false, false,
       02775, 2},
      {"the board's file of two names there", kRoot, kBoard, kRoot, false, false, 02775, 2},
      {"a file of two names in a shared sticky directory", kRoot, kRoot, kRoot, false, false, 01777, 2},
      {"another user uses a file of two names", kBoard, kRoot, kRoot, false, true, 02775, 2},
  };
  // The file's permission bits stay 0644 throughout, so the answers turn on owners, type, link
  // count and the directory's mode. Rows that stop early get a 0755 directory and one link.
  for (const auto& c : cases)
    EXPECT_EQ(MayUseFile(c.user, Owned(c.file, 0644, c.directory ? S_IFDIR : S_IFREG, c.links),
                         Owned(c.holder, c.holderMode)),
              c.uses)
        << c.what;
}

}  // namespace
