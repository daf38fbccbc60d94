// A run as root on a board that an unprivileged account owns: the links
// that account can plant never turn the run against root's files, a list
// of that account's is read as that account, and a list of root's that it
// may write is refused.  The suite runs as root; the board's accounts are
// numeric IDs given with chown (64001 is in no account database) and the
// database's own `nobody`.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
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

std::string After(const test::RunResult& run) {
  return run.output.size() < kBannerBytes ? "<short output>" : run.output.substr(kBannerBytes);
}

std::string Repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// A file's bytes, date and inode, to see that nothing touched it.
struct Seen {
  std::string bytes;
  long modified = 0;
  ino_t inode = 0;
  bool operator==(const Seen&) const = default;
};

// root/ holds root's files (secret, 0600; dir/, 0700, with screens of its
// own); board/ is kBoard's: screens/e1.* (the new screens), screens/menu.*
// (the old ones), themes/; board/rot.lst is root's list, mode 0644.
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
    dir_.Write("board/rot.lst", kList);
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

  test::RunResult Run(const std::string& board = "board", const std::string& list = "rot.lst") const {
    return test::RunProgram({.args = {list}, .workingDirectory = dir_ / board});
  }

  // Every file below root/, as it stands.
  std::map<std::string, Seen> Outside() const {
    std::map<std::string, Seen> seen;
    for (const auto& entry : fs::recursive_directory_iterator(dir_ / "root")) {
      struct stat st {};
      lstat(entry.path().c_str(), &st);
      seen[entry.path()] = {S_ISREG(st.st_mode) ? test::ReadFile(entry.path()) : "", st.st_mtim.tv_nsec, st.st_ino};
    }
    return seen;
  }

  // Nothing outside the board changed, no stand-in is left anywhere, and
  // no screen of the board holds a root-only byte.
  void ExpectContained(const std::string& what) const {
    EXPECT_EQ(Outside(), outside_) << what;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename();
      EXPECT_NE(name.rfind(".kestrune-", 0), 0u) << what << ": " << entry.path();
      if (entry.is_regular_file() && !entry.is_symlink() && entry.path().string().find("/board/") != std::string::npos) {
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
  };
  for (const auto& c : cases) {
    MakeBoard();
    c.plant(*this);
    dir_.Write("board/rot.lst", c.list);
    const test::RunResult run = Run();
    EXPECT_EQ(After(run), Repeat(kCopyFailed, c.failedCopies)) << c.what << run.errors;
    ExpectContained(c.what);
  }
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
  struct stat st {};
  lstat((dir_ / "board/themes/menu.bbs").c_str(), &st);
  EXPECT_EQ(st.st_uid, kBoard);

  // Root's link in root's directory, in a board of root's.
  dir_.Write("rootbbs/real/menu.bbs", "old\r\n");
  dir_.Write("rootbbs/screens/e1.bbs", "root's new bbs\r\n");
  dir_.Write("rootbbs/screens/e1.scr", "root's new scr\r\n");
  dir_.Write("rootbbs/screens/menu.scr", "old\r\n");
  dir_.Write("rootbbs/rot.lst", kList);
  Link("rootbbs/screens/menu.bbs", dir_ / "rootbbs/real/menu.bbs", 0);
  EXPECT_EQ(After(Run("rootbbs")), "");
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
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int runs = 0;
  while (std::chrono::steady_clock::now() < until && runs < 300) {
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
  EXPECT_GT(runs, 10);
  ExpectContained("links swapped in");
}

// A list of the board's account names root's files as targets, with the
// names used as written (ALL, a C:\ name): the run acts as that account, so
// it can change no more than that account can, and what it makes is the
// account's, its groups from the account database where it has an entry.
TEST_F(RootRun, AListOfAnotherAccountIsReadAsThatAccount) {
  std::string secret = "C:" + dir_.path() + "/ROOT/SECRET";
  for (char& c : secret) c = c == '/' ? '\\' : static_cast<char>(toupper(static_cast<unsigned char>(c)));
  dir_.Write("board/all.lst", "1\r\nALL\r\n" + secret + "\r\nSCREENS\\E1.BBS\r\n");
  GiveAll("board", kBoard);
  test::RunResult run = Run("board", "all.lst");
  EXPECT_EQ(After(run), Repeat(kCopyFailed, 2)) << run.errors;
  ExpectContained("a list of the board's naming root's file");

  struct {
    uid_t owner;
    gid_t listGroup, madeGroup;  // the list's group, and the group a new screen gets
  } cases[] = {
      {kBoard, 64004, 64004},    // no account entry: the list's own user and group
      {kNobody, 64005, kNobody}, // nobody's entry: its own primary group
  };
  for (const auto& c : cases) {
    dir_.Write("board/new.lst", "1\r\nBOTH\r\nSCREENS\\FRESH\r\nSCREENS\\E1\r\n");
    GiveAll("board", c.owner);
    ASSERT_EQ(chown((dir_ / "board/new.lst").c_str(), c.owner, c.listGroup), 0);
    run = Run("board", "new.lst");
    EXPECT_EQ(After(run), "") << c.owner << run.errors;
    for (const char* made : {"board/screens/FRESH.bbs", "board/screens/FRESH.scr"}) {
      struct stat st {};
      ASSERT_EQ(stat((dir_ / made).c_str(), &st), 0) << made;
      EXPECT_EQ(st.st_uid, c.owner) << made;
      EXPECT_EQ(st.st_gid, c.madeGroup) << made;
      fs::remove(dir_ / made);
    }
  }
  ExpectContained("lists of other accounts");
}

// A run that cannot become the list's owner (root without the capability
// to change its user and groups) refuses the list; it never goes on as root.
TEST_F(RootRun, AListWhoseOwnerTheRunCannotBecomeIsRefused) {
  GiveAll("board", kBoard);
  const test::RunResult run = test::RunProgram({.args = {"--bounding-set=-setuid,-setgid", KESTRUNE_BINARY, "rot.lst"},
                                                .workingDirectory = dir_ / "board",
                                                .program = "/usr/bin/setpriv"});
  EXPECT_EQ(After(run), kAccessReport);
  EXPECT_EQ(run.errors, "kestrune: " + dir_ / "board/rot.lst" +
                            ": list refused: the identity of its owner (user 64001) cannot be taken on (setgroups: "
                            "Operation not permitted)\n");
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
  const std::string list = dir_ / "board/rot.lst";
  for (const auto& c : cases) {
    dir_.Write("board/rot.lst", kList);
    ASSERT_EQ(chown(list.c_str(), 0, kBoard), 0);
    chmod(list.c_str(), c.mode);
    if (c.acl) {
      ASSERT_EQ(std::system(("setfacl -m " + std::string(c.acl) + " " + list).c_str()), 0) << "needs setfacl";
    }
    const test::RunResult run = Run();
    EXPECT_EQ(After(run), kAccessReport) << c.what;
    EXPECT_EQ(run.errors, "kestrune: " + list +
                              ": list refused: root owns it but another account may write it (a group or other write "
                              "bit, or an entry of its access control list); a run as root reads only a list that "
                              "root alone may change\n")
        << c.what;
    EXPECT_EQ(Screen("screens/menu.bbs"), "old bbs\r\n") << c.what;
    ExpectContained(c.what);
  }
  // An ACL that grants no write leaves the list root's alone.
  dir_.Write("board/rot.lst", kList);
  chmod(list.c_str(), 0644);
  ASSERT_EQ(std::system(("setfacl -b -m u:64001:r " + list).c_str()), 0);
  EXPECT_EQ(After(Run()), "");
  EXPECT_EQ(Screen("screens/menu.bbs"), "new bbs\r\n");
}

// kestrune-check, as root, names each link a run as root refuses, with its
// owner and where it points, as an error; a list of another account's is
// checked as that account, with a warning to run the rotation as it.
TEST_F(RootRun, TheCheckerNamesEachRefusedLinkAndTheListsAccount) {
  const auto check = [&](const std::string& list) {
    return test::RunProgram({.args = {list}, .workingDirectory = dir_ / "board", .program = KESTRUNE_CHECK_BINARY});
  };
  Link("board/screens/menu.bbs", dir_ / "root/secret");
  Link("board/screens/e1.scr", "../../root/dir/menu.scr");
  test::RunResult run = check("rot.lst");
  EXPECT_EQ(run.exitCode, 1) << run.output << run.errors;
  EXPECT_NE(run.output.find("rot.lst:3: target SCREENS\\MENU.bbs: screens/menu.bbs is a link of user 64001's to " +
                            dir_ / "root/secret" + ": a run as root will not follow it\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("rot.lst:4: entry 1: SCREENS\\E1.scr: screens/e1.scr is a link of user 64001's to "
                            "../../root/dir/menu.scr: a run as root will not follow it\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("rot.lst:3: warning: target SCREENS\\MENU.scr: screens/menu.scr belongs to user 64001: "
                            "a run as root replaces it with root's rights"),
            std::string::npos)
      << run.output;
  Link("board/planted.lst", dir_ / "root/secret");
  run = check("planted.lst");
  EXPECT_EQ(run.exitCode, 1) << run.output << run.errors;
  EXPECT_NE(run.output.find(": planted.lst is a link of user 64001's to " + dir_ / "root/secret" +
                            ": a run as root will not follow it\n"),
            std::string::npos)
      << run.output;

  MakeBoard();
  GiveAll("board", kBoard);
  run = check("rot.lst");
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_NE(run.output.find("rot.lst: warning: the list belongs to user 64001: a run as root reads it, and makes its "
                            "copies, as that account"),
            std::string::npos)
      << run.output;
  ExpectContained("checked");
}

// Every open, creation, stamp and rename of a root run is made relative to
// a directory's handle, without following a link at the last part.
TEST_F(RootRun, EveryFileCallIsRelativeToADirectoryHandle) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "needs strace";
  dir_.Write("board/themes/menu.bbs", "old theme\r\n");
  GiveAll("board/themes", kBoard);
  Link("board/screens/menu.bbs", "../themes/menu.bbs");
  const std::string trace = dir_ / "trace";
  const test::RunResult run = test::RunProgram({.args = {"-f", "-e", "trace=file,desc", "-o", trace, KESTRUNE_BINARY,
                                                         "rot.lst"},
                                                .workingDirectory = dir_ / "board",
                                                // The leak check cannot work under a tracer.
                                                .env = {"ASAN_OPTIONS=detect_leaks=0"},
                                                .program = "/usr/bin/strace"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(Screen("themes/menu.bbs"), "new bbs\r\n");
  std::istringstream lines(test::ReadFile(trace));
  int relative = 0, renames = 0, stamps = 0, creations = 0;
  for (std::string line; std::getline(lines, line);) {
    // Only the working directory's own report names the board by its path.
    if (line.find(dir_.path()) != std::string::npos) {
      EXPECT_NE(line.find("getcwd("), std::string::npos) << line;
    }
    const size_t call = line.find("openat(");
    if (call != std::string::npos && line.find("openat(AT_FDCWD") == std::string::npos) {
      const size_t name = line.find('"', call);
      const std::string part = line.substr(name + 1, line.find('"', name + 1) - name - 1);
      EXPECT_EQ(part.find('/'), std::string::npos) << line;
      if (part != "." && part != "..") {
        EXPECT_NE(line.find("O_NOFOLLOW"), std::string::npos) << line;
      }
      if (line.find("O_CREAT") != std::string::npos) {
        EXPECT_NE(line.find("O_EXCL"), std::string::npos) << line;
        ++creations;
      }
      ++relative;
    }
    if (line.find("rename") != std::string::npos) {
      EXPECT_NE(line.find("renameat"), std::string::npos) << line;
      EXPECT_EQ(line.find("AT_FDCWD"), std::string::npos) << line;
      ++renames;
    }
    if (line.find("utime") != std::string::npos) {
      EXPECT_NE(line.find("utimensat("), std::string::npos) << line;
      EXPECT_NE(line.find(", NULL, "), std::string::npos) << line;  // the open file's own
      ++stamps;
    }
    // A call by name alone names an absolute path, never one below the board
    // (above): the system's own files (libraries, /proc for the sanitizers).
    for (const char* byName : {" open(\"", " stat(\"", " lstat(\"", " access(\"", " chmod(\"", " chown(\"",
                               " unlink(\"", " rename(\"", "(AT_FDCWD, \""}) {
      const size_t at = line.find(byName);
      if (at != std::string::npos) {
        EXPECT_EQ(line[at + std::string_view(byName).size()], '/') << line;
      }
    }
  }
  EXPECT_GT(relative, 10);
  EXPECT_EQ(creations, 2);
  EXPECT_EQ(stamps, 2);
  EXPECT_EQ(renames, 2);
  ExpectContained("traced");
}

}  // namespace
