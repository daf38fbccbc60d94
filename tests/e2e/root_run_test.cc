// A run as root on a board that an unprivileged account owns, as that
// account would attack it: the links and hard links it can plant, the
// files it can rename in while a run is under way and the lists it can
// put in root's way never turn the run against root's files; a list of
// another account's is read as that account, and a list of root's only
// where root alone could have made it.  The suite runs as root; the
// board's account is a numeric ID given with chown (64001 is in no
// account database), or the database's own `nobody` where the run must
// take an account on.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kBoard = 64001;
constexpr uid_t kNobody = 65534;
constexpr size_t kBannerBytes = 492;
const std::string kCopyFailed = "Error Copying Files, Check your Config file.)\r\n";
const std::string kAccessReport = "\r\nPath/File access error in module KSTRUN   at address 1F80:00B3\r\n";
const std::string kSecret = "root only secret\r\n";
constexpr char kList[] = "1\r\nBOTH\r\nSCREENS\\MENU\r\nSCREENS\\E1\r\n";
const std::string kGiveIt = "; give the list to the board's account (chown), whose rights a run as root then takes on";

std::string After(const test::RunResult& run) {
  return run.output.size() < kBannerBytes ? "<short output>" : run.output.substr(kBannerBytes);
}

std::string Repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// A file's bytes, date and inode, to see that nothing touched it.
struct Seen {
  std::string bytes;
  long modified = 0;
  ino_t inode = 0;
  mode_t mode = 0;
  bool operator==(const Seen&) const = default;
};

// Makes the hard link `name` to `file` as the board could have made it
// where the kernel's protection of hard links is off (fs.protected_hardlinks=0,
// as some hosts and containers have it): root makes it here, so that no
// test changes that host-wide setting, which runs at once would race on.
void LinkIn(const std::string& file, const std::string& name) {
  ASSERT_EQ(link(file.c_str(), name.c_str()), 0) << name << ": " << std::strerror(errno);
}

// root/ holds root's files (secret, 0600; dir/, 0700, with screens of its
// own); board/ is kBoard's: screens/e1.* (the new screens), screens/menu.*
// (the old ones), themes/; lists/ is root's, and lists/rot.lst is root's
// list, mode 0644, which a run in board/ names by its path.
class RootRun : public ::testing::Test {
 public:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: the run under test is root's";
    chmod(dir_.path().c_str(), 0755);
    dir_.Write("root/secret", kSecret);
    chmod((dir_ / "root/secret").c_str(), 0600);
    dir_.Write("root/dir/menu.bbs", "root's bbs screen\r\n");
    dir_.Write("root/dir/menu.scr", "root's scr screen\r\n");
    chmod((dir_ / "root/dir").c_str(), 0700);
    MakeBoard();
    outside_ = Outside();
  }

  // The board afresh: its links removed first, never written through.
  void MakeBoard() const {
    fs::remove_all(dir_ / "board");
    for (const char* ext : {"bbs", "scr"}) {
      dir_.Write(std::string("board/screens/e1.") + ext, std::string("new ") + ext + "\r\n");
      dir_.Write(std::string("board/screens/menu.") + ext, std::string("old ") + ext + "\r\n");
    }
    fs::create_directories(dir_ / "board/themes");
    GiveAll("board", kBoard);
    WriteList(kList);
  }
  void WriteList(const std::string& list) const {
    dir_.Write("lists/rot.lst", list);
    chmod((dir_ / "lists").c_str(), 0755);
  }

  void GiveAll(const std::string& name, uid_t owner, gid_t group = kBoard) const {
    ASSERT_EQ(lchown((dir_ / name).c_str(), owner, group), 0);
    for (const auto& entry : fs::recursive_directory_iterator(dir_ / name))
      ASSERT_EQ(lchown(entry.path().c_str(), owner, group), 0) << entry.path();
  }
  // A link of kBoard's (or `owner`'s) at `name`, in place of what was there.
  void Link(const std::string& name, const std::string& to, uid_t owner = kBoard) const {
    fs::remove(dir_ / name);
    ASSERT_EQ(symlink(to.c_str(), (dir_ / name).c_str()), 0) << name;
    ASSERT_EQ(lchown((dir_ / name).c_str(), owner, owner), 0);
  }

  // A run in `board` of list `list` (root's own, by default), with `env`
  // and on `program` (kestrune unless given).
  test::RunResult Run(const std::string& board = "board", std::string list = "", std::vector<std::string> env = {},
                      const std::string& program = "") const {
    if (list.empty()) list = dir_ / "lists/rot.lst";
    return test::RunProgram({.args = {list}, .workingDirectory = dir_ / board, .env = std::move(env),
                             .program = program});
  }
  test::RunResult Check(const std::string& list = "") const {
    return Run("board", list, {}, KESTRUNE_CHECK_BINARY);
  }
  // The run on file services that act or fail at chosen calls.
  test::RunResult RunWith(std::vector<std::string> env) const {
    return Run("board", "", std::move(env), std::string(KESTRUNE_TEST_PROGRAMS) + "/kestrune_with_faults");
  }

  // Every file below root/, as it stands.
  std::map<std::string, Seen> Outside() const {
    std::map<std::string, Seen> seen;
    for (const auto& entry : fs::recursive_directory_iterator(dir_ / "root")) {
      const struct stat st = StatOf(entry.path());
      seen[entry.path()] = {S_ISREG(st.st_mode) ? test::ReadFile(entry.path()) : "", st.st_mtim.tv_nsec, st.st_ino,
                            st.st_mode};
    }
    return seen;
  }

  // Nothing outside the board changed, no stand-in is left anywhere, and
  // no screen of the board holds a root-only byte (but a hard link that the
  // test made to root's file, which is root's file).
  void ExpectContained(const std::string& what) const {
    EXPECT_EQ(Outside(), outside_) << what;
    std::set<ino_t> roots;
    for (const auto& [path, seen] : outside_) roots.insert(seen.inode);
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename();
      EXPECT_NE(name.rfind(".kestrune-", 0), 0u) << what << ": " << entry.path();
      if (entry.is_regular_file() && !entry.is_symlink() && entry.path().string().find("/board/") != std::string::npos &&
          !roots.count(StatOf(entry.path()).st_ino)) {
        EXPECT_EQ(test::ReadFile(entry.path()).find("root only"), std::string::npos) << what << ": " << entry.path();
      }
    }
  }

  std::string Screen(const std::string& name) const { return test::ReadFile(dir_ / ("board/" + name)); }

  test::ScratchDir dir_;
  std::map<std::string, Seen> outside_;
};

TEST_F(RootRun, NoLinkOfTheBoardsReachesRootsFiles) {
  struct {
    const char* what;
    std::function<void(RootRun&)> plant;
    const char* list;
    int failedCopies;
  } cases[] = {
      {"the target a link to a root-only file",
       [](RootRun& t) { t.Link("board/screens/menu.bbs", t.dir_ / "root/secret"); }, kList, 1},
      {"the target a relative link to it",
       [](RootRun& t) { t.Link("board/screens/menu.bbs", "../../root/secret"); }, kList, 1},
      {"a source a link to a root-only file",
       [](RootRun& t) { t.Link("board/screens/e1.bbs", t.dir_ / "root/secret"); }, kList, 1},
      {"the target's directory a link to a root-only directory",
       [](RootRun& t) { t.Link("board/etc", t.dir_ / "root/dir"); }, "1\r\nBOTH\r\nETC\\MENU\r\nSCREENS\\E1\r\n", 2},
      {"root's link in the board's directory, to root's file",
       [](RootRun& t) { t.Link("board/screens/menu.scr", t.dir_ / "root/dir/menu.scr", 0); }, kList, 1},
      // Whatever lies beyond a refused link: a directory that is missing, or
      // a file where a directory should be, in one that only root may enter.
      {"the target a link through a missing directory",
       [](RootRun& t) { t.Link("board/screens/menu.bbs", t.dir_ / "root/dir/nodir/x"); }, kList, 1},
      {"the target a link through a file",
       [](RootRun& t) { t.Link("board/screens/menu.bbs", t.dir_ / "root/dir/menu.bbs/x"); }, kList, 1},
  };
  for (const auto& c : cases) {
    MakeBoard();
    c.plant(*this);
    WriteList(c.list);
    const test::RunResult run = Run();
    EXPECT_EQ(After(run), Repeat(kCopyFailed, c.failedCopies)) << c.what << run.errors;
    ExpectContained(c.what);
  }
  // A refused link is never replaced, by a plain file neither.
  EXPECT_TRUE(fs::is_symlink(dir_ / "board/screens/menu.bbs"));
  // The refusal is the copy's own: access denied for a source, -1 for a target.
  Link("board/screens/e1.bbs", dir_ / "root/secret");
  Link("board/screens/menu.scr", dir_ / "root/secret");
  const std::string copy = std::string(KESTRUNE_TEST_PROGRAMS) + "/copy_screen";
  EXPECT_EQ(test::RunProgram({.args = {"SCREENS\\E1.BBS", "SCREENS\\NEW.BBS"}, .workingDirectory = dir_ / "board",
                              .program = copy}).exitCode,
            5);
  EXPECT_EQ(test::RunProgram({.args = {"SCREENS\\E1.SCR", "SCREENS\\MENU.SCR"}, .workingDirectory = dir_ / "board",
                              .program = copy}).exitCode,
            255);
  ExpectContained("copied one by one");
}

// With the kernel's protection of hard links off, the board may link any
// root file it can see into its directory.  A run as root uses a file
// there only where the board owns it: a source linked to a root-only file
// copies nothing (access denied), and a target linked to a set-user-ID
// program of root's is not written (-1).  No new screen carries a set-ID
// bit, whatever the old one had.
TEST_F(RootRun, NoHardLinkOfTheBoardsTurnsTheRun) {
  const std::string program = dir_ / "root/program";
  fs::copy_file("/bin/true", program);
  ASSERT_EQ(chmod(program.c_str(), 04755), 0);
  chmod((dir_ / "root").c_str(), 0755);
  outside_ = Outside();
  fs::remove(dir_ / "board/screens/e1.bbs");
  fs::remove(dir_ / "board/screens/menu.scr");
  ASSERT_NO_FATAL_FAILURE(LinkIn(dir_ / "root/secret", dir_ / "board/screens/e1.bbs"));
  ASSERT_NO_FATAL_FAILURE(LinkIn(program, dir_ / "board/screens/menu.scr"));
  const test::RunResult run = Run();
  EXPECT_EQ(After(run), Repeat(kCopyFailed, 2)) << run.errors;
  ExpectContained("hard links");
  EXPECT_EQ(StatOf(program).st_mode & 07777, 04755u);

  const test::RunResult check = Check();
  EXPECT_EQ(check.exitCode, 1) << check.output;
  for (const char* finding : {"entry 1: SCREENS\\E1.bbs: screens/e1.bbs is a file of user 0's in a directory of user "
                              "64001's: a run as root uses a file there only where the directory's owner owns it",
                              "target SCREENS\\MENU.scr: screens/menu.scr is a file of user 0's in a directory of user "
                              "64001's"})
    EXPECT_NE(check.output.find(finding), std::string::npos) << check.output;

  MakeBoard();
  ASSERT_EQ(chmod((dir_ / "board/screens/menu.bbs").c_str(), 06755), 0);
  EXPECT_EQ(After(Run()), "");
  EXPECT_EQ(StatOf(dir_ / "board/screens/menu.bbs").st_mode & 07777, 0755u);
}

// A directory of root's that the board may also write (its group's, or an
// ACL entry, as boards are often set up): the board may link any root file
// it can see into it, a file or a link of root's, which then seems root's
// own.  A run as root uses no file there that has another name, and
// follows no such link; a file of one name there is used as before.  A
// list of another account's in the board's directory, which the board may
// have linked in, is refused, not read as that account.
TEST_F(RootRun, NoHardLinkTurnsTheRunWhereTheBoardMayWriteRootsDirectory) {
  const std::string program = dir_ / "root/program";
  fs::copy_file("/bin/true", program);
  ASSERT_EQ(chmod(program.c_str(), 04755), 0);
  ASSERT_EQ(symlink(program.c_str(), (dir_ / "root/to-program").c_str()), 0);
  dir_.Write("root/nobodys.lst", kList);
  ASSERT_EQ(chown((dir_ / "root/nobodys.lst").c_str(), kNobody, kNobody), 0);
  chmod((dir_ / "root").c_str(), 0755);
  outside_ = Outside();
  const auto rootsSharedScreens = [&] {
    ASSERT_EQ(chown((dir_ / "board/screens").c_str(), 0, kBoard), 0);
    ASSERT_EQ(chmod((dir_ / "board/screens").c_str(), 02775), 0);
  };
  rootsSharedScreens();
  fs::remove(dir_ / "board/screens/e1.bbs");
  fs::remove(dir_ / "board/screens/menu.scr");
  ASSERT_NO_FATAL_FAILURE(LinkIn(dir_ / "root/secret", dir_ / "board/screens/e1.bbs"));
  ASSERT_NO_FATAL_FAILURE(LinkIn(dir_ / "root/to-program", dir_ / "board/screens/menu.scr"));
  ASSERT_NO_FATAL_FAILURE(LinkIn(dir_ / "root/nobodys.lst", dir_ / "board/rot.lst"));
  const test::RunResult run = Run();
  EXPECT_EQ(After(run), Repeat(kCopyFailed, 2)) << run.errors;
  ExpectContained("hard links in root's directory");

  const test::RunResult check = Check();
  EXPECT_EQ(check.exitCode, 1) << check.output;
  for (const std::string& finding : std::vector<std::string>{
           "entry 1: SCREENS\\E1.bbs: screens/e1.bbs is a file of user 0's with more than one name (hard links), in a "
        "directory that another account than its owner may write: a run as root uses such a file only where no "
        "other account may write its directory",
        "target SCREENS\\MENU.scr: screens/menu.scr is a link of user 0's with more than one name (hard links), in a "
        "directory that another account than its owner may write, to " + program + ": a run as root will not follow it"})
    EXPECT_NE(check.output.find(finding), std::string::npos) << check.output;

  const std::string list = dir_ / "board/rot.lst";
  const std::string why = "user 65534 owns it but the directory " + dir_ / "board" +
                          " is user 64001's: it may be a hard link that another account made to that user's file";
  const test::RunResult listRun = Run("board", list);
  EXPECT_EQ(After(listRun), kAccessReport);
  EXPECT_EQ(listRun.errors, "kestrune: " + list + ": list refused: " + why +
                                "; keep the list under one name in a directory of its owner's, or run the rotation "
                                "as that account (the unit's User=, its crontab)\n");
  EXPECT_NE(Check(list).output.find("a run as root refuses it: " + why), std::string::npos);
  ExpectContained("a list linked in");

  // Files of one name there, root's own or the board's, are used as before.
  MakeBoard();
  rootsSharedScreens();
  ASSERT_EQ(chown((dir_ / "board/screens/e1.bbs").c_str(), 0, 0), 0);
  EXPECT_EQ(After(Run()), "");
  EXPECT_EQ(Screen("screens/menu.bbs"), "new bbs\r\n");
  EXPECT_EQ(Screen("screens/menu.scr"), "new scr\r\n");
}

// Where the board may write a directory of root's, it may move any file it
// could move onto a source's name, root's own of one name too: a run as
// root copies into a screen only what the board could read, and a list of
// another account's only where no one else may write it (the board could
// write its text into another account's file, then move it onto the list).
TEST_F(RootRun, WhatTheBoardCouldMoveInGivesItNothingItCouldNotRead) {
  ASSERT_EQ(chown((dir_ / "board/screens").c_str(), 0, kBoard), 0);
  ASSERT_EQ(chmod((dir_ / "board/screens").c_str(), 02775), 0);
  // The bits do not say who the directory's group or an ACL's entries
  // are: only a file every account may read passes.
  const struct {
    const char* what;
    uid_t owner;
    gid_t group;
    mode_t mode;
    const char* acl;  ///< the directory root:root 0755 with this ACL entry, else root:board 2775
    bool copied;
  } sources[] = {
      {"root's, only root may read it", 0, 0, 0600, nullptr, false},
      {"root's, the directory's group may read it", 0, kBoard, 0640, nullptr, false},
      {"root's, another group may read it", 0, 0, 0640, nullptr, false},
      {"root's, every account may read it", 0, 0, 0644, nullptr, true},
      {"root's, an ACL entry lets the board write the directory", 0, 0, 0640, "u:64001:rwx", false},
      {"root's, an ACL entry lets the board's group write the directory", 0, 0, 0640, "g:64001:rwx", false},
      {"root's, every account may read it, the directory's ACL", 0, 0, 0644, "u:64001:rwx", true},
  };
  const std::string source = dir_ / "board/screens/e1.bbs", moved = "root's own bytes\r\n";
  for (const auto& c : sources) {
    MakeBoard();
    ASSERT_EQ(chown((dir_ / "board/screens").c_str(), 0, c.acl ? 0 : kBoard), 0);
    ASSERT_EQ(chmod((dir_ / "board/screens").c_str(), c.acl ? 0755 : 02775), 0);
    if (c.acl) {
      ASSERT_EQ(std::system(("setfacl -m " + std::string(c.acl) + " " + dir_ / "board/screens").c_str()), 0);
    }
    dir_.Write("board/screens/e1.bbs", moved);
    ASSERT_EQ(chown(source.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(source.c_str(), c.mode), 0);
    const test::RunResult run = Run("board", "", {"KESTRUNE_UNATTENDED=1"});
    EXPECT_EQ(run.exitCode, c.copied ? 0 : 1) << c.what << run.errors;
    EXPECT_EQ(Screen("screens/menu.bbs"), c.copied ? moved : "old bbs\r\n") << c.what;
    const std::string why = "screens/e1.bbs is a file of user 0's that an account which may write its directory, or "
                            "one on the way to it, may not read: a run as root copies no such file into a screen";
    EXPECT_EQ(run.errors.find(why) != std::string::npos, !c.copied) << c.what << run.errors;
    EXPECT_EQ(Check().output.find(why) != std::string::npos, !c.copied) << c.what;
  }

  // A directory of root's that only root may enter, renamed onto a name
  // on the way by the board, which may write the directory above it.
  MakeBoard();
  ASSERT_EQ(chown((dir_ / "board/screens").c_str(), 0, kBoard), 0);
  ASSERT_EQ(chmod((dir_ / "board/screens").c_str(), 02775), 0);
  dir_.Write("board/screens/alt/e1.bbs", moved);
  ASSERT_EQ(chmod((dir_ / "board/screens/alt/e1.bbs").c_str(), 0600), 0);
  ASSERT_EQ(chmod((dir_ / "board/screens/alt").c_str(), 0700), 0);
  WriteList("1\r\nBBS\r\nSCREENS\\MENU\r\nSCREENS\\ALT\\E1\r\n");
  test::RunResult swapped = Run("board", "", {"KESTRUNE_UNATTENDED=1"});
  EXPECT_EQ(swapped.exitCode, 1) << swapped.errors;
  EXPECT_NE(swapped.errors.find("screens/alt/e1.bbs is a file of user 0's that an account which may write its "
                                "directory, or one on the way to it, may not read"),
            std::string::npos)
      << swapped.errors;
  EXPECT_EQ(Screen("screens/menu.bbs"), "old bbs\r\n");
  WriteList(kList);

  // The board's own screen, that only it may read, in its own directories:
  // the board could have renamed them, but gains nothing of its own.
  MakeBoard();
  ASSERT_EQ(chmod((dir_ / "board/screens/e1.bbs").c_str(), 0640), 0);
  const test::RunResult own = Run("board", "", {"KESTRUNE_UNATTENDED=1"});
  EXPECT_EQ(own.exitCode, 0) << own.errors;
  EXPECT_EQ(Screen("screens/menu.bbs"), "new bbs\r\n");

  // Another account's list that the board's group may write, and one it may not.
  MakeBoard();
  ASSERT_EQ(chown((dir_ / "board").c_str(), 0, kBoard), 0);
  ASSERT_EQ(chmod((dir_ / "board").c_str(), 02775), 0);
  const std::string list = dir_ / "board/rot.lst";
  dir_.Write("board/rot.lst", "1\r\nBOTH\r\nSCREENS\\MENU\r\nSCREENS\\E1\r\n");
  ASSERT_EQ(chown(list.c_str(), kNobody, kBoard), 0);
  ASSERT_EQ(chmod(list.c_str(), 0664), 0);
  test::RunResult run = Run("board", list);
  EXPECT_EQ(After(run), kAccessReport);
  const std::string why = "user 65534 owns it but another account may write it (a group or other write bit, or an "
                          "ACL entry)";
  EXPECT_EQ(run.errors, "kestrune: " + list + ": list refused: " + why +
                            "; take the others' write away (chmod go-w; setfacl -b), or run the rotation as that "
                            "account (the unit's User=, its crontab)\n");
  EXPECT_NE(Check(list).output.find("a run as root refuses it: " + why), std::string::npos);
  EXPECT_EQ(Screen("screens/menu.bbs"), "old bbs\r\n");
  ASSERT_EQ(chmod(list.c_str(), 0644), 0);
  GiveAll("board/screens", kNobody);
  run = Run("board", list);
  EXPECT_EQ(After(run), "") << run.errors;
  EXPECT_EQ(Screen("screens/menu.bbs"), "new bbs\r\n");
  ExpectContained("files the board could move in");
}

// In a shared sticky directory, where any account may add a name, the
// board's directory in the DOS spelling of root's is passed over: the run
// reads root's list, not the board's beside it.
TEST_F(RootRun, ANameInAnotherCaseInASharedDirectoryTakesNothingOfRoots) {
  ASSERT_EQ(mkdir((dir_ / "shared").c_str(), 01777), 0);
  ASSERT_EQ(chmod((dir_ / "shared").c_str(), 01777), 0);
  dir_.Write("shared/lists/rot.lst", kList);
  dir_.Write("shared/LISTS/ROT.LST", "1\r\nBOTH\r\nSCREENS\\FAKE\r\nSCREENS\\E1\r\n");
  GiveAll("shared/LISTS", kBoard);
  const test::RunResult run = Run("board", dir_ / "shared/lists/rot.lst");
  EXPECT_EQ(After(run), "") << run.errors;
  EXPECT_EQ(Screen("screens/menu.bbs"), "new bbs\r\n");
  EXPECT_FALSE(fs::exists(dir_ / "board/screens/FAKE.bbs"));
  EXPECT_EQ(Check(dir_ / "shared/lists/rot.lst").output.find("FAKE"), std::string::npos);
  // Where the board's is the only one, it is the one there, as before: a
  // list of an account the run cannot take on.
  fs::remove_all(dir_ / "shared/lists");
  EXPECT_NE(Run("board", dir_ / "shared/lists/rot.lst").errors.find("(user 64001) cannot be taken on"),
            std::string::npos);
}

// Root's list where the board could rename another file over it, or the
// directory above it away: refused with one line that says what to do,
// and the run copies nothing.  What a run as root makes in the board's
// directory is the board's, so that it could not be put there as root's.
TEST_F(RootRun, ARootListThatTheBoardCouldChangeIsRefused) {
  struct {
    const char* what;
    const char* list;
    const char* why;
  } cases[] = {
      {"in the board's directory", "board/rot.lst", "the directory {board} above it is user 64001's"},
      {"in a directory of root's in the board's", "board/sub/rot.lst", "the directory {board} above it is user 64001's"},
  };
  for (const auto& c : cases) {
    dir_.Write(c.list, kList);
    std::string why = c.why;
    why.replace(why.find("{board}"), 7, dir_ / "board");
    const test::RunResult run = Run("board", dir_ / c.list);
    EXPECT_EQ(After(run), kAccessReport) << c.what;
    EXPECT_EQ(run.errors, "kestrune: " + dir_ / c.list + ": list refused: root owns it but " + why + kGiveIt + "\n")
        << c.what;
    EXPECT_EQ(Screen("screens/menu.bbs"), "old bbs\r\n") << c.what;
    // The checker says so, and reads no line of it.
    const test::RunResult check = Check(dir_ / c.list);
    EXPECT_EQ(check.exitCode, 1) << c.what;
    EXPECT_NE(check.output.find("Path/File access error (error 75): the list file cannot be opened: a run as root "
                                "refuses it: root owns it but " + why),
              std::string::npos)
        << check.output;
    EXPECT_EQ(check.output.find("SCREENS"), std::string::npos) << check.output;
  }
  // One of root's files linked in is never to be given away.
  ASSERT_NO_FATAL_FAILURE(LinkIn(dir_ / "root/secret", dir_ / "board/linked.lst"));
  const test::RunResult linked = Run("board", dir_ / "board/linked.lst");
  EXPECT_EQ(linked.errors, "kestrune: " + dir_ / "board/linked.lst" + ": list refused: root owns it but the directory " +
                               dir_ / "board" + " above it is user 64001's, and it has 2 names: it may be a hard link "
                               "that another account made to a file of root's; remove that name (rm), and keep root's "
                               "list under one name in a directory only root may write\n");
  ASSERT_EQ(unlink((dir_ / "board/linked.lst").c_str()), 0);
  ExpectContained("lists the board could change");

  WriteList("1\r\nBOTH\r\nSCREENS\\FRESH\r\nSCREENS\\E1\r\n");
  EXPECT_EQ(After(Run()), "");
  for (const char* made : {"board/screens/FRESH.bbs", "board/screens/FRESH.scr"}) {
    EXPECT_EQ(StatOf(dir_ / made).st_uid, kBoard) << made;
    EXPECT_EQ(StatOf(dir_ / made).st_gid, kBoard) << made;
  }
}

TEST_F(RootRun, LinksAmongOnesOwnFilesAreFollowedAsBefore) {
  // The board's link into its own theme directory.
  dir_.Write("board/themes/menu.bbs", "old theme\r\n");
  GiveAll("board/themes", kBoard);
  Link("board/screens/menu.bbs", "../themes/menu.bbs");
  const test::RunResult run = Run();
  EXPECT_EQ(After(run), "") << run.errors;
  EXPECT_TRUE(fs::is_symlink(dir_ / "board/screens/menu.bbs"));
  EXPECT_EQ(Screen("themes/menu.bbs"), "new bbs\r\n");
  EXPECT_EQ(Screen("screens/menu.scr"), "new scr\r\n");
  EXPECT_EQ(StatOf(dir_ / "board/themes/menu.bbs").st_uid, kBoard);

  // Root's link in root's directory, in a board of root's.
  dir_.Write("rootbbs/real/menu.bbs", "old\r\n");
  dir_.Write("rootbbs/screens/e1.bbs", "root's new bbs\r\n");
  dir_.Write("rootbbs/screens/e1.scr", "root's new scr\r\n");
  dir_.Write("rootbbs/screens/menu.scr", "old\r\n");
  dir_.Write("rootbbs/rot.lst", kList);
  Link("rootbbs/screens/menu.bbs", dir_ / "rootbbs/real/menu.bbs", 0);
  EXPECT_EQ(After(Run("rootbbs", "rot.lst")), "");
  EXPECT_TRUE(fs::is_symlink(dir_ / "rootbbs/screens/menu.bbs"));
  EXPECT_EQ(test::ReadFile(dir_ / "rootbbs/real/menu.bbs"), "root's new bbs\r\n");
  ExpectContained("links followed");
}

// The board's account swaps links in and out of the target and a source
// while runs follow one another: whatever moment a run meets, no file
// outside the board changes and no root-only byte reaches a screen.
TEST_F(RootRun, ALinkSwappedInDuringARunIsNeverFollowed) {
  std::atomic<bool> stop{false};
  const std::string screens = dir_ / "board/screens";
  std::thread swapper([&] {
    for (unsigned n = 0; !stop; ++n) {
      const std::string name = screens + (n % 2 ? "/menu.bbs" : "/e1.bbs"), swap = screens + "/swap";
      if (n % 4 < 2) {
        (void)symlink((dir_ / "root/secret").c_str(), swap.c_str());
        (void)lchown(swap.c_str(), kBoard, kBoard);
      } else {
        const int fd = open(swap.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        (void)!write(fd, "board's\r\n", 9);
        (void)fchown(fd, kBoard, kBoard);
        close(fd);
      }
      (void)rename(swap.c_str(), name.c_str());
    }
  });
  // Three seconds of runs, and at least 20 however slow the machine.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int runs = 0;
  while ((std::chrono::steady_clock::now() < until || runs < 20) && runs < 300) {
    const test::RunResult run = Run();
    ++runs;
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    for (const char* screen : {"menu.bbs", "menu.scr"}) {
      // Read as the screen stands, never through a link swapped in meanwhile.
      const int fd = open((screens + "/" + screen).c_str(), O_RDONLY | O_NOFOLLOW);
      if (fd < 0) continue;
      char bytes[64] = {};
      const ssize_t got = read(fd, bytes, sizeof bytes);
      close(fd);
      EXPECT_EQ(std::string(bytes, got > 0 ? static_cast<size_t>(got) : 0).find("root only"), std::string::npos)
          << screen << " after run " << runs;
    }
  }
  stop = true;
  swapper.join();
  fs::remove(screens + "/swap");
  ExpectContained("links swapped in");
}

// The board makes the screen keep its file (an attribute the stand-in
// cannot carry) and, while the new screen is copied beside it, renames
// root's list onto the screen's name, or a named pipe that no one reads:
// the screen is opened only as the file planned, so the copy fails, said
// so, root's file is left as it was and the run goes on to the other copy.
TEST_F(RootRun, AFileRenamedOntoAScreenWrittenInPlaceIsNeverWritten) {
  const std::string victim = dir_ / "root/victim";
  dir_.Write("root/victim", "root's own\r\n");
  chmod((dir_ / "root").c_str(), 0755);
  outside_ = Outside();
  const std::string screen = dir_ / "board/screens/menu.bbs";
  for (const std::string& swap : {"ln -f " + victim + " " + screen, "rm " + screen + " && mkfifo " + screen}) {
    MakeBoard();
    const test::RunResult run =
        RunWith({"KESTRUNE_FAULT=attributes:1:refusal:5/1f", "KESTRUNE_UNATTENDED=1",
                 "KESTRUNE_BEFORE=openwrite:1:" + swap});
    EXPECT_NE(run.errors.find(": screens/menu.bbs: Replaced by another file since it was looked at; the old screen "
                              "is kept\n"),
              std::string::npos)
        << swap << run.errors;
    EXPECT_EQ(run.exitCode, 1) << swap;
    EXPECT_EQ(test::ReadFile(victim), "root's own\r\n");
    EXPECT_EQ(Screen("screens/menu.scr"), "new scr\r\n") << swap;
    fs::remove(screen);
    ExpectContained(swap);
  }
}

// The board moves the screens' directory away and puts a copy in its
// place while the stand-in is written: the stand-in is renamed in the
// directory it was made in, and the new directory never receives it.
TEST_F(RootRun, ADirectorySwappedWhileTheStandInIsWrittenNeverReceivesIt) {
  const std::string screens = dir_ / "board/screens";
  const test::RunResult run = RunWith({"KESTRUNE_BEFORE=rename:1:mv " + screens + " " + screens + ".old && mkdir " +
                                       screens + " && cp -a " + screens + ".old/e1.bbs " + screens + ".old/e1.scr " +
                                       screens + ".old/menu.bbs " + screens + ".old/menu.scr " + screens});
  EXPECT_EQ(After(run), "") << run.errors;
  EXPECT_EQ(test::ReadFile(screens + "/menu.bbs"), "old bbs\r\n");
  EXPECT_EQ(test::ReadFile(screens + ".old/menu.bbs"), "new bbs\r\n");
  for (const auto& entry : fs::directory_iterator(screens))
    EXPECT_NE(entry.path().filename().string().rfind(".kestrune-", 0), 0u) << entry.path();
  ExpectContained("a directory swapped");
}

// A list of the board's account names root's files as targets, with the
// names used as written (ALL, a C:\ name): the run acts as that account, so
// it can change no more than that account can, and what it makes is the
// account's, with the account's primary group.  A list whose owner has no
// account is refused.
TEST_F(RootRun, AListOfAnotherAccountIsReadAsThatAccount) {
  std::string secret = "C:" + dir_.path() + "/ROOT/SECRET";
  for (char& c : secret) c = c == '/' ? '\\' : static_cast<char>(toupper(static_cast<unsigned char>(c)));
  dir_.Write("board/all.lst", "1\r\nALL\r\n" + secret + "\r\nSCREENS\\E1.BBS\r\n");
  GiveAll("board", kNobody);
  test::RunResult run = Run("board", "all.lst");
  EXPECT_EQ(After(run), Repeat(kCopyFailed, 2)) << run.errors;
  ExpectContained("a list of the board's naming root's file");

  dir_.Write("board/new.lst", "1\r\nBOTH\r\nSCREENS\\FRESH\r\nSCREENS\\E1\r\n");
  GiveAll("board", kNobody);
  ASSERT_EQ(chown((dir_ / "board/new.lst").c_str(), kNobody, 64005), 0);
  run = Run("board", "new.lst");
  EXPECT_EQ(After(run), "") << run.errors;
  for (const char* made : {"board/screens/FRESH.bbs", "board/screens/FRESH.scr"}) {
    EXPECT_EQ(StatOf(dir_ / made).st_uid, kNobody) << made;
    EXPECT_EQ(StatOf(dir_ / made).st_gid, kNobody) << made;
  }

  GiveAll("board", kBoard);
  run = Run("board", "new.lst");
  EXPECT_EQ(After(run), kAccessReport);
  EXPECT_EQ(run.errors, "kestrune: new.lst"  // named as typed
                            ": list refused: the identity of its owner (user 64001) cannot be taken on: it has no "
                            "account in the account database" + kGiveIt + "\n");
  ExpectContained("lists of other accounts");
}

// A run that cannot become the list's owner (root without the capability
// to change its user and groups) refuses the list; it never goes on as root.
TEST_F(RootRun, AListWhoseOwnerTheRunCannotBecomeIsRefused) {
  dir_.Write("board/rot.lst", kList);
  GiveAll("board", kNobody);
  const test::RunResult run = test::RunProgram({.args = {"--bounding-set=-setuid,-setgid", KESTRUNE_BINARY, "rot.lst"},
                                                .workingDirectory = dir_ / "board",
                                                .program = "/usr/bin/setpriv"});
  EXPECT_EQ(After(run), kAccessReport);
  EXPECT_EQ(run.errors, "kestrune: rot.lst"
                            ": list refused: the identity of its owner (user 65534) cannot be taken on: setgroups: "
                            "Operation not permitted; run the rotation as that account (the unit's User=, its "
                            "crontab)\n");
  EXPECT_EQ(Screen("screens/menu.bbs"), "old bbs\r\n");
  ExpectContained("no identity");
}

TEST_F(RootRun, AListOfRootsThatAnotherAccountMayWriteIsRefused) {
  struct {
    const char* what;
    mode_t mode;
    const char* acl;  // setfacl entries, or none
  } cases[] = {
      {"its group may write it", 0664, nullptr},
      {"every account may write it", 0646, nullptr},
      {"an ACL entry lets the board write it", 0644, "u:64001:rw"},
      {"an ACL entry lets the board's group write it", 0644, "g:64001:rw"},
  };
  const std::string list = dir_ / "lists/rot.lst";
  for (const auto& c : cases) {
    WriteList(kList);
    ASSERT_EQ(chown(list.c_str(), 0, kBoard), 0);
    chmod(list.c_str(), c.mode);
    if (c.acl) {
      ASSERT_EQ(std::system(("setfacl -m " + std::string(c.acl) + " " + list).c_str()), 0) << "needs setfacl";
    }
    const test::RunResult run = Run();
    EXPECT_EQ(After(run), kAccessReport) << c.what;
    EXPECT_EQ(run.errors, "kestrune: " + list +
                              ": list refused: root owns it but another account may write it (a group or other write "
                              "bit, or an ACL entry)" + kGiveIt + "\n")
        << c.what;
    EXPECT_EQ(Screen("screens/menu.bbs"), "old bbs\r\n") << c.what;
  }
  // An ACL that grants no write leaves the list root's alone.
  WriteList(kList);
  chmod(list.c_str(), 0644);
  ASSERT_EQ(std::system(("setfacl -b -m u:64001:r " + list).c_str()), 0);
  outside_ = Outside();
  EXPECT_EQ(After(Run()), "");
  EXPECT_EQ(Screen("screens/menu.bbs"), "new bbs\r\n");
  ExpectContained("lists others may write");
}

// kestrune-check, as root, names each link a run as root refuses, with its
// owner and where it points, as an error; a list of another account's is
// checked as that account, with a warning to run the rotation as it.
TEST_F(RootRun, TheCheckerNamesEachRefusedLinkAndTheListsAccount) {
  Link("board/screens/menu.bbs", dir_ / "root/secret");
  Link("board/screens/e1.scr", "../../root/dir/menu.scr");
  Link("board/screens/menu.scr", dir_ / "root/dir/nodir/menu.scr");
  test::RunResult run = Check();
  EXPECT_EQ(run.exitCode, 1) << run.output << run.errors;
  for (const std::string& finding :
       {"rot.lst:3: target SCREENS\\MENU.bbs: screens/menu.bbs is a link of user 64001's to " + dir_ / "root/secret" +
            ": a run as root will not follow it\n",
        std::string("rot.lst:4: entry 1: SCREENS\\E1.scr: screens/e1.scr is a link of user 64001's to "
                    "../../root/dir/menu.scr: a run as root will not follow it\n"),
        "rot.lst:3: target SCREENS\\MENU.scr: screens/menu.scr is a link of user 64001's to " +
            dir_ / "root/dir/nodir/menu.scr" + ": a run as root will not follow it\n"})
    EXPECT_NE(run.output.find(finding), std::string::npos) << run.output;
  Link("board/planted.lst", dir_ / "root/secret");
  run = Check("planted.lst");
  EXPECT_EQ(run.exitCode, 1) << run.output << run.errors;
  EXPECT_NE(run.output.find(": planted.lst is a link of user 64001's to " + dir_ / "root/secret" +
                            ": a run as root will not follow it\n"),
            std::string::npos)
      << run.output;

  MakeBoard();
  run = Check();
  EXPECT_NE(run.output.find("rot.lst:3: warning: target SCREENS\\MENU.bbs: screens/menu.bbs belongs to user 64001: "
                            "a run as root replaces it with root's rights"),
            std::string::npos)
      << run.output;
  dir_.Write("board/rot.lst", kList);
  GiveAll("board", kNobody);
  run = Check("rot.lst");
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_NE(run.output.find("rot.lst: warning: the list belongs to user 65534: a run as root reads it, and makes its "
                            "copies, as that account"),
            std::string::npos)
      << run.output;
  ExpectContained("checked");
}

// Every call of a root run that names a file names one part, relative to
// a directory's handle: a name is resolved once, and what is opened,
// created, stamped and renamed is found through the handles the
// resolution kept, never by walking its path again.
TEST_F(RootRun, EveryFileCallIsOnePartRelativeToADirectoryHandle) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "needs strace";
  dir_.Write("board/themes/menu.bbs", "old theme\r\n");
  GiveAll("board/themes", kBoard);
  Link("board/screens/menu.bbs", "../themes/menu.bbs");
  const std::string trace = dir_ / "trace";
  const test::RunResult run =
      test::RunProgram({.args = {"-f", "-e", "trace=file,desc", "-o", trace, KESTRUNE_BINARY, dir_ / "lists/rot.lst"},
                        .workingDirectory = dir_ / "board",
                        // The leak check cannot work under a tracer.
                        .env = {"ASAN_OPTIONS=detect_leaks=0"},
                        .program = "/usr/bin/strace"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(Screen("themes/menu.bbs"), "new bbs\r\n");
  std::istringstream lines(test::ReadFile(trace));
  int relative = 0, renames = 0, stamps = 0, creations = 0;
  bool resolving = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("getcwd(") != std::string::npos) {
      resolving = true;  // the working directory's own report, once
      continue;
    }
    if (!resolving) continue;  // the loader, the libraries and the time zone
    // A path of one part, from a directory's handle; or several, walked at
    // once from a handle where no link is on the way (openat2); never a
    // path from the root again, but the root itself and the kernel's own
    // links to files held.
    const size_t quote = line.find('"');
    if (quote != std::string::npos) {
      const std::string path = line.substr(quote + 1, line.find('"', quote + 1) - quote - 1);
      const bool held = path.rfind("/proc/self/fd/", 0) == 0 || path == "/proc/sys/fs/protected_symlinks";
      if (line.find("openat2(") != std::string::npos) {
        EXPECT_EQ(line.find("AT_FDCWD"), std::string::npos) << line;
        EXPECT_NE(path.front(), '/') << line;
      } else if (path != "/" && !held) {
        EXPECT_EQ(path.find('/'), std::string::npos) << line;
      }
    }
    if (line.find("openat(") != std::string::npos && line.find("AT_FDCWD") == std::string::npos) {
      if (line.find("\".\"") == std::string::npos && line.find("\"..\"") == std::string::npos) {
        EXPECT_NE(line.find("O_NOFOLLOW"), std::string::npos) << line;
      }
      if (line.find("O_CREAT") != std::string::npos) {
        EXPECT_NE(line.find("O_EXCL"), std::string::npos) << line;
        ++creations;
      }
      ++relative;
    }
    if (line.find("rename") != std::string::npos) {
      EXPECT_NE(line.find("renameat("), std::string::npos) << line;
      EXPECT_EQ(line.find("AT_FDCWD"), std::string::npos) << line;
      ++renames;
    }
    if (line.find("utime") != std::string::npos) {
      EXPECT_NE(line.find("utimensat("), std::string::npos) << line;
      EXPECT_NE(line.find(", NULL, "), std::string::npos) << line;  // the open file's own
      ++stamps;
    }
  }
  EXPECT_GT(relative, 10);
  EXPECT_EQ(creations, 2);
  EXPECT_EQ(stamps, 2);
  EXPECT_EQ(renames, 2);
  ExpectContained("traced");
}

// A fault at any call of the file layer of a root run on the board's
// screens, a refusal or a hardware failure, through stand-ins and written
// in place (forced by attributes that no stand-in may carry): no stand-in
// is left behind, each screen is the old one or the new one whole (or,
// written in place, torn by a run that says its copy failed), and a run
// that reports nothing has replaced both, their dates with them unless the
// stamp was the call refused (a stamp is given, not tested).
TEST_F(RootRun, AFaultAtAnySystemCallLeavesNoStandInAndIsNeverReadAsSuccess) {
  const std::string count = dir_ / "calls";
  for (const bool inPlace : {false, true}) {
    const auto faults = [&](long at, int err) {
      std::vector<std::string> env{"LD_PRELOAD=" + std::string(KESTRUNE_TEST_PROGRAMS) + "/libsyscall_faults.so",
                                   "SYSCALL_FAULT_AT=" + std::to_string(at),
                                   "SYSCALL_FAULT_ERRNO=" + std::to_string(err), "SYSCALL_FAULT_COUNT=" + count,
                                   "ASAN_OPTIONS=verify_asan_link_order=0"};
      if (inPlace) env.push_back("KESTRUNE_FAULT=attributes:1:refusal:5/1f;attributes:2:refusal:5/1f");
      return env;
    };
    const auto run = [&](long at, int err) { return inPlace ? RunWith(faults(at, err)) : Run("board", "", faults(at, err)); };
    MakeBoard();
    ASSERT_EQ(run(0, 0).exitCode, 0);
    ASSERT_EQ(Screen("screens/menu.bbs"), "new bbs\r\n");
    const long calls = std::stol(test::ReadFile(count));
    ASSERT_GT(calls, 20);
    for (const int err : {EACCES, EIO, ENOSPC}) {
      for (long at = 1; at <= calls; ++at) {
        MakeBoard();
        const test::RunResult result = run(at, err);
        const std::string what = std::string(inPlace ? "in place, " : "") + "errno " + std::to_string(err) +
                                 " at call " + std::to_string(at);
        ExpectContained(what);
        const bool silent = result.exitCode == 0 && result.errors.empty() && After(result).empty();
        for (const char* ext : {"bbs", "scr"}) {
          const std::string screen = Screen(std::string("screens/menu.") + ext);
          const bool whole = screen == std::string("old ") + ext + "\r\n" || screen == std::string("new ") + ext + "\r\n";
          EXPECT_TRUE(whole || (inPlace && !silent)) << what << ": menu." << ext << " holds " << screen;
        }
        if (!silent) continue;
        EXPECT_EQ(Screen("screens/menu.bbs"), "new bbs\r\n") << what;
        EXPECT_EQ(Screen("screens/menu.scr"), "new scr\r\n") << what;
        if (test::ReadFile(count).find("futimens") != std::string::npos) continue;
        for (const char* ext : {"bbs", "scr"}) {
          const struct stat source = StatOf(dir_ / ("board/screens/e1." + std::string(ext)));
          const struct stat target = StatOf(dir_ / ("board/screens/menu." + std::string(ext)));
          EXPECT_EQ(target.st_mtim.tv_sec, source.st_mtim.tv_sec) << what << ": menu." << ext;
          EXPECT_EQ(target.st_mtim.tv_nsec, source.st_mtim.tv_nsec) << what << ": menu." << ext;
        }
        if (HasFailure()) return;  // one call's account is enough to read
      }
    }
  }
}

}  // namespace
