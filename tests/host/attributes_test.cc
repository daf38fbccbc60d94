// Extended attributes and access control lists given from file to file on
// handles, on the disk's file system and on a tmpfs, and who else an ACL
// lets write a file.
#include "host/attributes.h"
#include "host/file_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/private_tmpfs.h"
#include "support/scratch_dir.h"

namespace {

constexpr char kAcl[] = "system.posix_acl_access";

std::string Attribute(const std::string& path, const char* name) {
  char value[256];
  const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? "<none>" : std::string(value, static_cast<size_t>(size));
}

void SetAcl(const std::string& path, const std::string& entries) {
  ASSERT_EQ(std::system(("setfacl -m " + entries + " " + path).c_str()), 0) << "needs setfacl (package acl)";
}

// The old screen with an ACL and a user attribute, the stand-in with an
// attribute of its own: the stand-in ends carrying exactly the old one's.
void ExpectGiven(const std::string& directory) {
  const std::string old = directory + "/old", standIn = directory + "/new";
  ASSERT_EQ(close(open(old.c_str(), O_CREAT | O_WRONLY, 0644)), 0);
  ASSERT_EQ(close(open(standIn.c_str(), O_CREAT | O_WRONLY, 0644)), 0);
  SetAcl(old, "u:64001:r");
  ASSERT_EQ(setxattr(old.c_str(), "user.note", "hello", 5, 0), 0) << "user attributes unsupported here";
  // From a handle that only holds the file, and from the file open.
  for (const bool held : {true, false}) {
    ASSERT_EQ(setxattr(standIn.c_str(), "user.extra", "x", 1, 0), 0);
    const int from = open(old.c_str(), held ? O_PATH : O_RDONLY), to = open(standIn.c_str(), O_WRONLY);
    EXPECT_EQ(host::GiveAttributes(from, held, to), 0);
    close(from);
    close(to);
    EXPECT_EQ(Attribute(standIn, "user.note"), "hello") << held;
    EXPECT_EQ(Attribute(standIn, "user.extra"), "<none>") << held;
    EXPECT_EQ(Attribute(standIn, kAcl), Attribute(old, kAcl)) << held;
  }
  EXPECT_NE(Attribute(old, kAcl), "<none>");
}

TEST(GiveAttributes, TheStandInCarriesWhatTheOldFileCarriesOnDisk) {
  test::ScratchDir dir;
  ExpectGiven(dir.path());
}

TEST(GiveAttributes, TheStandInCarriesWhatTheOldFileCarriesOnTmpfs) {
  test::PrivateTmpfs tmpfs(1 << 22, 1024);
  if (!tmpfs.unavailable().empty()) GTEST_SKIP() << tmpfs.unavailable();
  ExpectGiven(tmpfs.dir().path());
}

// A value that one tmpfs keeps and another has no room for.  A tmpfs takes
// the room for a file's user attributes from its inodes' (1 KiB an inode):
// one of four inodes cannot hold 65 000 bytes, whatever /tmp is.
TEST(GiveAttributes, AnAttributeThatCannotBeGivenIsItsError) {
  test::PrivateTmpfs roomy(1 << 22, 1024);
  if (!roomy.unavailable().empty()) GTEST_SKIP() << roomy.unavailable();
  test::PrivateTmpfs cramped(1 << 16, 4);
  if (!cramped.unavailable().empty()) GTEST_SKIP() << cramped.unavailable();
  const std::string old = roomy / "old", standIn = cramped / "new";
  ASSERT_EQ(close(open(old.c_str(), O_CREAT | O_WRONLY, 0644)), 0);
  ASSERT_EQ(close(open(standIn.c_str(), O_CREAT | O_WRONLY, 0644)), 0);
  const std::string big(65000, 'x');
  ASSERT_EQ(setxattr(old.c_str(), "user.big", big.data(), big.size(), 0), 0);
  const int from = open(old.c_str(), O_PATH), to = open(standIn.c_str(), O_WRONLY);
  EXPECT_EQ(host::GiveAttributes(from, true, to), ENOSPC);
  close(from);
  close(to);
}

// Who else may write a file is told by its bits alone: of a file with an
// access control list the group bits are its mask, so an entry that grants
// write shows there, and one the mask takes write from does not.
TEST(WritableByOthers, AnAclEntryGrantsWriteOnlyThroughTheGroupBits) {
  struct {
    const char* entries;  // empty: no ACL
    bool grants;
  } cases[] = {
      {"", false},
      {"u:64001:r", false},
      {"u:64001:rw", true},
      {"g:64001:w", true},
      {"u:64001:r,g::rw", true},
      {"u:64001:rw,m::r", false},
  };
  for (const auto& c : cases) {
    test::ScratchDir dir;
    const std::string path = dir.Write("list", "1\r\n");
    chmod(path.c_str(), 0644);
    if (*c.entries) SetAcl(path, c.entries);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    FileIdentity identity;
    identity.mode = st.st_mode;
    EXPECT_EQ(WritableByOthers(identity), c.grants) << c.entries;
  }
}

}  // namespace
