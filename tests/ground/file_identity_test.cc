// Which links a run follows, judged by their owners and by what they lead to.
#include "ground/file_identity.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kRoot = 0, kBoard = 64001, kOther = 64002;

FileIdentity Owned(uint32_t owner, uint32_t mode) {
  FileIdentity identity;
  identity.owner = owner;
  identity.mode = S_IFDIR | mode;
  identity.directory = true;
  return identity;
}

TEST(MayFollowLink, EachAccountThatCouldHavePlantedTheLinkMustOwnItsEnd) {
  struct {
    const char* what;
    uint32_t follower, link, holder, end;
    uint32_t holderMode;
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
  for (const auto& c : cases)
    EXPECT_EQ(MayFollowLink(c.follower, c.link, Owned(c.holder, c.holderMode), c.end, c.protectedLinks),
              c.follows)
        << c.what;
}

}  // namespace
