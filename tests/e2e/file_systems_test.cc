// Whole runs, and kestrune-check, on file systems that sysops have and that
// act otherwise than a plain disk: a board in the lower layer of an overlay
// (a container's image), a board directory or screen made append-only or
// immutable (chattr), and a FUSE mount (bindfs).  Each is mounted in a
// private mount namespace, and skipped with the reason where the kernel or
// the host cannot give it.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "rotate/copy_fixture.h"
#include "support/private_tmpfs.h"
#include "support/run_program.h"

namespace test {
namespace {

constexpr uid_t kNobody = 65534;

// A run (or, `check`, kestrune-check) of rot.lst in `directory`, unattended, as root or as nobody.
RunResult RunOn(const std::string& directory, bool asNobody, bool check = false) {
  RunOptions options{.args = {"rot.lst"}, .workingDirectory = directory, .env = {"KESTRUNE_UNATTENDED=1"}};
  if (check) options.program = KESTRUNE_CHECK_BINARY;
  return asNobody ? RunAsNobody(options) : RunProgram(options);
}

// True when `output` holds `line` as a whole line.
bool HasLine(const std::string& output, const std::string& line) {
  return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

// A board in an overlay's lower layer, as a container's image holds it:
// root's directory, which the board's account may not write, with the
// board's screens in it, so that a run as that account writes them in
// place.  menu.bbs grows from one block to three, menu.scr keeps one.  The
// upper layer is a tmpfs with `free` bytes left.
class OverlayBoard {
 public:
  explicit OverlayBoard(size_t free) : upper(free + kFiller, 64) {
    if (!upper.unavailable().empty()) return;
    chmod(lower.path().c_str(), 0755);
    chmod(merged.path().c_str(), 0755);
    lower.Write("board/rot.lst", "1\r\nBOTH\r\nMENU\r\nE1\r\n");
    for (const auto& [name, bytes] : {std::pair{"e1.bbs", Pattern(9000, 1)}, std::pair{"e1.scr", Pattern(100, 2)},
                                      std::pair{"menu.bbs", std::string("old menu bbs\r\n")},
                                      std::pair{"menu.scr", std::string("old menu scr\r\n")}}) {
      const std::string path = lower.Write(std::string("board/") + name, bytes);
      chown(path.c_str(), kNobody, kNobody);
      SetModified(path, kSourceTime + static_cast<time_t>(bytes.size()), kSourceNanos);
    }
    upper.dir().Write("filler", std::string(kFiller, 'f'));
    unavailable = upper.MountOverlay(lower.path(), merged.path());
  }

  std::string Board() const { return merged / "board"; }
  bool Rotated(const std::string& ext) const { return Take(Board() + "/menu." + ext) == Take(Board() + "/e1." + ext); }

  static constexpr size_t kFiller = 8192;
  ScratchDir lower, merged;
  PrivateTmpfs upper;
  std::string unavailable;
};

// Written in place, a screen of the lower layer is first copied up whole
// onto the upper one, and then needs the room of the new screen whole: the
// old screen's blocks lie below and serve nothing.  Where that room is
// missing, the run keeps the old screen whole (it tore it, counting the old
// screen's blocks as reused), and kestrune-check says so beforehand.
TEST(FileSystems, AScreenInAnOverlaysLowerLayerNeedsRoomForTheNewScreenWhole) {
  if (const std::string why = CannotRunAsNobody(); !why.empty()) GTEST_SKIP() << why;
  for (const size_t free : {8192u, 16384u}) {
    SCOPED_TRACE(std::to_string(free) + " bytes free on the upper layer");
    OverlayBoard board(free);
    if (!board.upper.unavailable().empty()) GTEST_SKIP() << "no private tmpfs (" << board.upper.unavailable() << ")";
    if (!board.unavailable.empty()) GTEST_SKIP() << "no overlay (" << board.unavailable << ")";
    const Snapshot bbs = Take(board.Board() + "/menu.bbs");
    const RunResult check = RunOn(board.Board(), true, true);
    const RunResult run = RunOn(board.Board(), true);
    EXPECT_TRUE(board.Rotated("scr"));
    EXPECT_EQ(Names(board.Board()),
              (std::vector<std::string>{"e1.bbs", "e1.scr", "menu.bbs", "menu.scr", "rot.lst"}));
    if (free == 16384) {  // room for both, to the block
      EXPECT_EQ(check.exitCode, 0) << check.output;
      EXPECT_EQ(run.exitCode, 0) << run.errors;
      EXPECT_TRUE(board.Rotated("bbs"));
      continue;
    }
    EXPECT_EQ(check.exitCode, 1) << check.output;
    EXPECT_TRUE(HasLine(check.output,
                        "rot.lst:4: entry 1: e1.bbs is 9000 bytes, and a run writes 12288 into menu.bbs, in place "
                        "(the larger of the old screen, which the overlay copies up whole first, and the new one, in "
                        "blocks of 4096) where its file system has 8192 bytes free for this user: the copy fails (No "
                        "space left on device) and the old screen is kept; free space there"))
        << check.output;
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, "kestrune: menu.bbs: No space left on device; the old screen is kept\n");
    EXPECT_EQ(Take(board.Board() + "/menu.bbs"), bbs);
  }
}

// Sets or clears chattr flag `flag` of `path`; false where its file system keeps no such flag.
bool SetFlag(const std::string& path, int flag, bool on) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  int flags = 0;
  const bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                    (flags = on ? flags | flag : flags & ~flag, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  if (fd >= 0) close(fd);
  return done;
}

struct AttributeCase {
  const char* what;
  const char* file;  ///< the one given the attribute
  int flag;
  const char* removed;       ///< a screen not there yet, or nullptr
  const char* left;          ///< a stand-in left there before, or nullptr
  std::string checkLine;     ///< a whole line of kestrune-check's output
  int checkStatus;
  std::string errors;        ///< the run's standard error
  bool bbsRotated, scrRotated;
};

void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.what; }

const std::string kTorn =
    " in place: the screen is no longer always whole, old or new; a crash, a kill or a full disk in the middle of "
    "the copy leaves it torn, and a caller shown it meanwhile sees a half-written screen; take the attribute off "
    "that directory (chattr ";

const AttributeCase kAttributeCases[] = {
    {"an append-only directory", "board", FS_APPEND_FL, nullptr, nullptr,
     "rot.lst:3: warning: target BOARD\\MENU.bbs: the directory of board/menu.bbs is append-only (chattr +a), where a "
     "run may neither rename a new screen over it nor remove one it leaves, so it writes it into board/menu.bbs" +
         kTorn + "-a) to have it replaced whole again",
     0, "", true, true},
    {"an immutable directory", "board", FS_IMMUTABLE_FL, nullptr, nullptr,
     "rot.lst:3: warning: target BOARD\\MENU.scr: the directory of board/menu.scr is immutable (chattr +i), where a "
     "run may neither rename a new screen over it nor remove one it leaves, so it writes it into board/menu.scr" +
         kTorn + "-i) to have it replaced whole again",
     0, "", true, true},
    {"an immutable screen", "board/menu.bbs", FS_IMMUTABLE_FL, nullptr, nullptr,
     "rot.lst:3: target BOARD\\MENU.bbs: board/menu.bbs is immutable (chattr +i), which no account may empty, not "
     "even root: the copy fails; take it off (chattr -i) to have the screen rotated",
     1,
     "kestrune: board/menu.bbs: Immutable (chattr +i): no account may empty it, root neither; chattr -i lets a run "
     "replace it; the old screen is kept\n",
     false, true},
    {"an append-only screen", "board/menu.scr", FS_APPEND_FL, nullptr, nullptr,
     "rot.lst:3: target BOARD\\MENU.scr: board/menu.scr is append-only (chattr +a), which no account may empty, not "
     "even root: the copy fails; take it off (chattr -a) to have the screen rotated",
     1,
     "kestrune: board/menu.scr: Append-only (chattr +a): no account may empty it, root neither; chattr -a lets a run "
     "replace it; the old screen is kept\n",
     true, false},
    {"a new screen in an append-only directory", "board", FS_APPEND_FL, "board/menu.scr", nullptr,
     "rot.lst:3: target BOARD\\MENU.scr: a run does not create board/MENU.scr: its directory is append-only (chattr "
     "+a), where a new screen could be neither renamed into place nor removed; take it off the directory (chattr -a) "
     "to have the screen made",
     1,
     "kestrune: board/MENU.scr: Its directory is append-only (chattr +a), where a new screen could be neither "
     "renamed into place nor removed; chattr -a on the directory lets a run make it; no screen is made\n",
     true, false},
    {"a stand-in left in an append-only directory", "board", FS_APPEND_FL, nullptr, "board/.kestrune-abcdefghijkl",
     "rot.lst:3: warning: board/.kestrune-abcdefghijkl is a stand-in that no run could remove: board is append-only "
     "(chattr +a), where no name may be renamed over or removed; no run reads it; take the attribute off (chattr -a "
     "board), delete it, and put the attribute back",
     0, "", true, true},
};

class FileAttributes : public ::testing::TestWithParam<AttributeCase> {};

// A directory where no name may be renamed over or removed takes no
// stand-in, which it would keep for ever: its screens are written in place
// (before, each run left two stand-ins and failed), and a new screen is not
// made there.  A screen that may not be emptied is refused before anything
// is made.  Both programs name the attribute and what takes it off.
TEST_P(FileAttributes, AreForeseenAndNamed) {
  const AttributeCase& c = GetParam();
  PrivateTmpfs disk(1 << 20, 64);
  if (!disk.unavailable().empty()) GTEST_SKIP() << "no private tmpfs (" << disk.unavailable() << ")";
  WriteOneEntryBoard(disk.dir());
  if (c.removed) unlink((disk / c.removed).c_str());
  if (c.left) disk.dir().Write(c.left, "a stand-in of an earlier run");
  const std::vector<std::string> before = Names(disk / "board");
  const Snapshot bbs = Take(disk / "board/menu.bbs"), scr = Take(disk / "board/menu.scr");
  if (!SetFlag(disk / c.file, c.flag, true)) GTEST_SKIP() << "no chattr flags on tmpfs here: " << std::strerror(errno);
  const RunResult check = RunOn(disk.dir().path(), false, true);
  const RunResult run = RunOn(disk.dir().path(), false);
  const std::vector<std::string> after = Names(disk / "board");
  ASSERT_TRUE(SetFlag(disk / c.file, c.flag, false));
  EXPECT_EQ(check.exitCode, c.checkStatus) << check.output;
  EXPECT_TRUE(HasLine(check.output, c.checkLine)) << check.output;
  EXPECT_EQ(check.output.find("chmod"), std::string::npos) << check.output;
  EXPECT_EQ(run.errors, c.errors);
  EXPECT_EQ(run.exitCode, c.errors.empty() ? 0 : 1);
  EXPECT_EQ(after, before) << "a stand-in left, or a screen made";
  // Rotated, a screen holds its source's bytes and date; else it is as it was, or, not there before, not there.
  EXPECT_EQ(Take(disk / "board/menu.bbs"), c.bbsRotated ? Take(disk / "e1.bbs") : bbs);
  EXPECT_EQ(Take(disk / "board/menu.scr"), c.scrRotated ? Take(disk / "e1.scr") : scr);
}

INSTANTIATE_TEST_SUITE_P(Chattr, FileAttributes, ::testing::ValuesIn(kAttributeCases));

// A FUSE mount that keeps a modification time only when the access time is
// given with it (bindfs 1.14): the new screens get their sources' dates,
// not the time of the run.
TEST(FileSystems, AFuseMountKeepsTheSourcesDates) {
  PrivateTmpfs disk(1 << 20, 64);  // for the mount namespace of its own
  if (!disk.unavailable().empty()) GTEST_SKIP() << "no private tmpfs (" << disk.unavailable() << ")";
  if (access("/usr/bin/bindfs", X_OK) != 0) GTEST_SKIP() << "bindfs is not installed (Debian package bindfs)";
  WriteOneEntryBoard(disk.dir());
  for (const char* name : {"e1.bbs", "e1.scr"}) SetModified(disk / name, kSourceTime, kSourceNanos);
  ScratchDir mounted;
  if (std::system(("/usr/bin/bindfs " + disk.dir().path() + " " + mounted.path()).c_str()) != 0)
    GTEST_SKIP() << "bindfs cannot mount here (no /dev/fuse?)";
  const RunResult run = RunOn(mounted.path(), false);
  const Snapshot bbs = Take(mounted / "board/menu.bbs"), scr = Take(mounted / "board/menu.scr");
  const Snapshot e1bbs = Take(mounted / "e1.bbs"), e1scr = Take(mounted / "e1.scr");
  umount2(mounted.path().c_str(), MNT_DETACH);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(bbs, e1bbs);
  EXPECT_EQ(scr, e1scr);
}

}  // namespace
}  // namespace test
