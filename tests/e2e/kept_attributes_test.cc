// A rotation keeps each screen's access control list and extended
// attributes, whether the screens' owner or root runs it, on the disk's
// file system and on a tmpfs; a screen whose attribute the stand-in cannot
// be given keeps its file, the attribute and the new bytes.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/private_tmpfs.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

constexpr uid_t kOwner = 64001;
constexpr char kAcl[] = "system.posix_acl_access";
constexpr char kList[] = "1\r\nBOTH\r\nMENU\r\nE1\r\n";

std::string Attribute(const std::string& path, const char* name) {
  char value[256];
  const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? "<none>" : std::string(value, static_cast<size_t>(size));
}

ino_t Inode(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

// Screens of kOwner's in `directory`, menu.bbs readable by the BBS through
// an ACL entry and marked with a user attribute; the list is root's, in
// `lists`, a directory of root's alone that every account may read.
void MakeBoard(const std::string& directory, const test::ScratchDir& lists) {
  chmod(directory.c_str(), 0755);
  ASSERT_EQ(chown(directory.c_str(), kOwner, kOwner), 0);
  for (const char* name : {"e1.bbs", "e1.scr", "menu.bbs", "menu.scr"}) {
    const std::string path = directory + "/" + name;
    const std::string bytes = std::string(name).rfind("e1", 0) == 0 ? "new\r\n" : "old\r\n";
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fputs(bytes.c_str(), file);
    fclose(file);
    ASSERT_EQ(chown(path.c_str(), kOwner, kOwner), 0);
  }
  chmod(lists.path().c_str(), 0755);
  lists.Write("rot.lst", kList);
  const std::string menu = directory + "/menu.bbs";
  ASSERT_EQ(std::system(("setfacl -m u:65534:r " + menu).c_str()), 0) << "needs setfacl (package acl)";
  ASSERT_EQ(setxattr(menu.c_str(), "user.board", "main menu", 9, 0), 0) << "no user attributes here";
}

test::RunResult Rotate(const std::string& directory, const std::string& list, bool asOwner) {
  if (!asOwner) return test::RunProgram({.args = {list}, .workingDirectory = directory});
  return test::RunProgram({.args = {"--reuid=64001", "--regid=64001", "--clear-groups", KESTRUNE_BINARY, list},
                           .workingDirectory = directory,
                           .program = "/usr/bin/setpriv"});
}

void ExpectKept(const std::string& directory, const test::ScratchDir& lists, bool asOwner) {
  const std::string menu = directory + "/menu.bbs";
  const std::string acl = Attribute(menu, kAcl);
  ASSERT_NE(acl, "<none>");
  const ino_t inode = Inode(menu);
  const test::RunResult run = Rotate(directory, lists / "rot.lst", asOwner);
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(test::ReadFile(menu), "new\r\n");
  EXPECT_NE(Inode(menu), inode);  // replaced, not rewritten
  EXPECT_EQ(Attribute(menu, kAcl), acl);
  EXPECT_EQ(Attribute(menu, "user.board"), "main menu");
  struct stat st {};
  stat(menu.c_str(), &st);
  EXPECT_EQ(st.st_uid, kOwner);
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // the ACL's mask is the group's bits
}

class KeptAttributes : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as the screens' owner and as root";
  }
};

TEST_P(KeptAttributes, OnTheDisk) {
  test::ScratchDir dir, lists;
  MakeBoard(dir.path(), lists);
  ExpectKept(dir.path(), lists, GetParam());
}

TEST_P(KeptAttributes, OnATmpfs) {
  test::PrivateTmpfs tmpfs(1 << 22, 1024);
  if (!tmpfs.unavailable().empty()) GTEST_SKIP() << tmpfs.unavailable();
  test::ScratchDir lists;
  MakeBoard(tmpfs.dir().path(), lists);
  ExpectKept(tmpfs.dir().path(), lists, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Runs, KeptAttributes, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& run) { return run.param ? "ByTheOwner" : "ByRoot"; });

// The owner may not set a security.* attribute that root gave the screen:
// the screen keeps its file, the attribute, and gets the new bytes.
TEST(UngivenAttribute, KeepsTheScreensFileTheAttributeAndTheNewBytes) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the attribute";
  test::ScratchDir dir, lists;
  MakeBoard(dir.path(), lists);
  const std::string menu = dir / "menu.bbs";
  ASSERT_EQ(setxattr(menu.c_str(), "security.kestrune", "kept", 4, 0), 0);
  const ino_t inode = Inode(menu);
  const test::RunResult run = Rotate(dir.path(), lists / "rot.lst", true);
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(test::ReadFile(menu), "new\r\n");
  EXPECT_EQ(Inode(menu), inode);
  EXPECT_EQ(Attribute(menu, "security.kestrune"), "kept");
  EXPECT_EQ(Attribute(menu, "user.board"), "main menu");
  EXPECT_EQ(test::ReadFile(dir / "menu.scr"), "new\r\n");
  size_t names = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names += entry.exists();
  EXPECT_EQ(names, 4u) << "a stand-in was left";
}

}  // namespace
