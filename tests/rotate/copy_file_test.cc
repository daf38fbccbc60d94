// CopyFile on real files: blocks, dates, refusals and the shapes a target
// can take.
#include "rotate/copy_file.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>

#include "copy_fixture.h"
#include "support/faulty_file_services.h"

namespace test {
namespace {

using NameList = std::vector<std::string>;

struct BlockCase {
  size_t size;
  int reads;
  int writes;
};

void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.size << " bytes"; }

class CopyBlocks : public CopyFixture, public ::testing::WithParamInterface<BlockCase> {};

// Over a longer old target: exactly the source's bytes and date, read until
// a short block, and no stand-in left.
TEST_P(CopyBlocks, ReplaceALongerTargetExactly) {
  const std::string bytes = Pattern(GetParam().size, 1);
  const std::string source = MakeSource(bytes);
  const std::string target = MakeFile("screen.bbs", Pattern(5 * 4096 + 17, 2));
  FaultyFileServices counting;
  const UsingFiles scope(*this, counting);
  EXPECT_EQ(Copy(source, target), 0);
  EXPECT_EQ(Take(target), Copied(bytes));
  EXPECT_EQ(counting.Count(FileCall::kRead), GetParam().reads);
  EXPECT_EQ(counting.Count(FileCall::kWrite), GetParam().writes);
  EXPECT_EQ(Names(dir.path()), (NameList{"new.bbs", "screen.bbs"}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, CopyBlocks,
                         ::testing::Values(BlockCase{0, 1, 0}, BlockCase{1, 1, 1},
                                           BlockCase{4095, 1, 1}, BlockCase{4096, 2, 1},
                                           BlockCase{4097, 2, 2}, BlockCase{3 * 4096, 4, 3},
                                           BlockCase{3 * 4096 + 100, 4, 4}));

// Reads handed out in pieces: a regular file is read on until its size at
// the open is copied, each piece once; a device's first short read is its
// end, as it always was.
TEST_F(CopyFixture, AShortReadEndsOnlyADeviceOrAFileCopiedToItsSize) {
  const std::string bytes = Pattern(3 * 4096 + 100, 1);
  const std::string target = MakeFile("screen.bbs", "old");
  {
    FaultyFileServices faulty;
    for (int read : {1, 3}) faulty.Fail(FileCall::kRead, read, Fault::ShortTransfer());
    const UsingFiles scope(*this, faulty);
    EXPECT_EQ(Copy(MakeSource(bytes), target), 0);
    EXPECT_EQ(faulty.Count(FileCall::kRead), 5);  // 2048, 4096, 2048, 4096, 100
  }
  EXPECT_EQ(Take(target), Copied(bytes));

  FaultyFileServices faulty;
  faulty.Fail(FileCall::kRead, 2, Fault::ShortTransfer());
  const UsingFiles scope(*this, faulty);
  EXPECT_EQ(Copy("/dev/zero", target), 0);
  EXPECT_EQ(faulty.Count(FileCall::kRead), 2);
  EXPECT_EQ(ReadFile(target), std::string(4096 + 2048, '\0'));
}

TEST_F(CopyFixture, EmptySourceMakesAnEmptyNewTarget) {
  const mode_t mask = umask(022);
  umask(mask);
  const std::string target = dir / "screen.bbs";
  EXPECT_EQ(Copy(MakeSource(""), target), 0);
  EXPECT_EQ(Take(target), Copied(""));
  EXPECT_EQ(StatOf(target).st_mode & 07777, 0666 & ~mask);
}

struct MissingCase {
  const char* source;
  int16_t result;
};

void PrintTo(const MissingCase& c, std::ostream* out) { *out << c.source; }

class MissingSource : public CopyFixture, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingSource, GivesTheOpenErrorAndTouchesNothing) {
  const std::string target = MakeFile("screen.bbs", "old");
  const Snapshot before = Take(target);
  EXPECT_EQ(Copy(dir / GetParam().source, target), GetParam().result);
  EXPECT_EQ(Copy(dir / GetParam().source, dir / "fresh.bbs"), GetParam().result);
  EXPECT_EQ(Take(target), before);
  EXPECT_EQ(Names(dir.path()), NameList{"screen.bbs"});
}

INSTANTIATE_TEST_SUITE_P(Names, MissingSource,
                         ::testing::Values(MissingCase{"gone.bbs", 2}, MissingCase{"nodir/gone.bbs", 3}));

TEST_F(CopyFixture, OpenRefusalsComeBackAsTheirCode) {
  const std::string source = MakeSource("abc");
  for (uint16_t code : {kTooManyOpenFiles, kAccessDenied}) {
    FaultyFileServices faulty;
    faulty.Fail(FileCall::kOpenRead, 1, Fault::Refusal(code));
    const UsingFiles scope(*this, faulty);
    EXPECT_EQ(Copy(source, dir / "screen.bbs"), code);
    EXPECT_EQ(faulty.Count(FileCall::kCreate) + faulty.Count(FileCall::kOpenWrite), 0);
  }
  EXPECT_FALSE(Exists(dir / "screen.bbs"));
}

// A source that another file takes the name of between its look and its
// open is refused as replaced (access denied), not as a permission missing,
// and nothing is read from either file.
TEST_F(CopyFixture, ASourceReplacedBeforeItsOpenIsRefusedAsReplaced) {
  const std::string source = MakeSource("planned");
  const std::string other = MakeFile("other.bbs", "put in its name");
  FaultyFileServices faulty;
  faulty.Before(FileCall::kOpenRead, 1, [&] { ASSERT_EQ(rename(other.c_str(), source.c_str()), 0); });
  int16_t result = 99;
  CopyReport report;
  CopyFile(faulty, source, dir / "screen.bbs", result, &report);
  EXPECT_EQ(result, kAccessDenied);
  EXPECT_EQ(report.cause, "Replaced by another file since it was looked at");
  EXPECT_EQ(faulty.Count(FileCall::kRead), 0);
  EXPECT_FALSE(Exists(dir / "screen.bbs"));
}

// Targets that may not be replaced: -1, with the source opened and closed
// again and nothing on the disk changed.
TEST_F(CopyFixture, ReadOnlyTargetIsRefused) {
  const std::string source = MakeSource("new");
  const std::string target = MakeFile("screen.bbs", "old");
  ASSERT_EQ(chmod(target.c_str(), 0444), 0);
  const Snapshot before = Take(target);
  FaultyFileServices counting;
  const UsingFiles scope(*this, counting);
  EXPECT_EQ(Copy(source, target), -1);
  EXPECT_EQ(Take(target), before);
  EXPECT_EQ(StatOf(target).st_mode & 07777, 0444u);
  EXPECT_EQ(counting.Count(FileCall::kOpenRead), 1);
  EXPECT_EQ(counting.Count(FileCall::kClose), 1);
  EXPECT_EQ(Names(dir.path()), (NameList{"new.bbs", "screen.bbs"}));
}

// A named pipe is never opened, as source or as target: it could wait for
// ever for its other end.
TEST_F(CopyFixture, APipeIsNeverOpened) {
  const std::string pipe = dir / "pipe.bbs";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
  const std::string target = MakeFile("screen.bbs", "old");
  FaultyFileServices counting;
  const UsingFiles scope(*this, counting);
  EXPECT_EQ(Copy(pipe, target), -1);
  EXPECT_EQ(Copy(target, pipe), -1);
  EXPECT_EQ(counting.Count(FileCall::kOpenRead), 1);  // the second copy's source
  EXPECT_EQ(counting.Count(FileCall::kCreate) + counting.Count(FileCall::kOpenWrite), 0);
  EXPECT_EQ(ReadFile(target), "old");
}

TEST_F(CopyFixture, TargetInAMissingDirectoryIsRefused) {
  EXPECT_EQ(Copy(MakeSource("new"), dir / "nodir/screen.bbs"), -1);
  EXPECT_EQ(Names(dir.path()), NameList{"new.bbs"});
}

TEST_F(CopyFixture, DirectoryAsTargetIsRefused) {
  ASSERT_EQ(mkdir((dir / "screen.bbs").c_str(), 0755), 0);
  EXPECT_EQ(Copy(MakeSource("new"), dir / "screen.bbs"), -1);
  EXPECT_EQ(Names(dir / "screen.bbs"), NameList{});
  EXPECT_EQ(Names(dir.path()), (NameList{"new.bbs", "screen.bbs"}));
}

// The same file under another name: -1 and the file untouched.
TEST_F(CopyFixture, SourceAsItsOwnTargetIsRefused) {
  const std::string source = MakeSource(Pattern(10000, 3));
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
  ASSERT_EQ(link(source.c_str(), (dir / "hard.bbs").c_str()), 0);
  ASSERT_EQ(symlink(source.c_str(), (dir / "soft.bbs").c_str()), 0);
  const Snapshot before = Take(source);
  for (const std::string& target : {source, dir / "./new.bbs", dir / "sub/../new.bbs",
                                    dir.path() + "//new.bbs", dir / "hard.bbs", dir / "soft.bbs",
                                    dir / "NEW.BBS", dir / "SUB\\..\\New.bbs   "}) {
    EXPECT_EQ(Copy(source, target), -1) << target;
    EXPECT_EQ(Copy(dir / "hard.bbs", target), -1) << target;
    EXPECT_EQ(Take(source), before) << target;
  }
  EXPECT_EQ(Names(dir.path()), (NameList{"hard.bbs", "new.bbs", "soft.bbs", "sub"}));
}

// A link in one directory to a screen in another: the screen is replaced
// beside itself and the link stays a link.
TEST_F(CopyFixture, SymlinkedTargetReplacesTheFileItNames) {
  const std::string bytes = Pattern(9000, 4);
  const std::string source = MakeSource(bytes);
  const std::string real = MakeFile("screens/screen.bbs", "old");
  ASSERT_EQ(mkdir((dir / "links").c_str(), 0755), 0);
  const std::string link = dir / "links/screen.bbs";
  ASSERT_EQ(symlink("../screens/screen.bbs", link.c_str()), 0);
  EXPECT_EQ(Copy(source, link), 0);
  EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
  EXPECT_EQ(Take(real), Copied(bytes));
  EXPECT_EQ(Names(dir / "screens"), NameList{"screen.bbs"});
  EXPECT_EQ(Names(dir / "links"), NameList{"screen.bbs"});
}

TEST_F(CopyFixture, ReplacedTargetKeepsItsPermissionsAndOwner) {
  const std::string source = MakeSource("new");
  ASSERT_EQ(chmod(source.c_str(), 0600), 0);
  for (mode_t mode : {0640u, 0604u, 0200u, 0775u}) {
    const std::string target = MakeFile("screen.bbs", "old");
    ASSERT_EQ(chmod(target.c_str(), mode), 0);
    const bool root = geteuid() == 0;
    if (root) {
      ASSERT_EQ(chown(target.c_str(), 4321, 8765), 0);
    }
    EXPECT_EQ(Copy(source, target), 0);
    const struct stat st = StatOf(target);
    EXPECT_EQ(st.st_mode & 07777, mode);
    if (root) {
      EXPECT_EQ(st.st_uid, 4321u);
      EXPECT_EQ(st.st_gid, 8765u);
    }
    EXPECT_EQ(ReadFile(target), "new");
    ASSERT_EQ(chmod(target.c_str(), 0644), 0);
  }
}

// A stand-in made with the target's bits needs no change; one that the
// umask stripped, or that began private, is given the target's bits.
TEST_F(CopyFixture, OwnershipIsGivenOnlyWhereTheStandInLacksIt) {
  struct Case {
    mode_t umask;
    mode_t mode;
    int changes;
  };
  for (const Case c : {Case{022, 0644, 0}, Case{077, 0644, 1}, Case{022, 0666, 1}, Case{022, 0640, 1}}) {
    const std::string target = MakeFile("screen.bbs", "old");
    ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
    FaultyFileServices counting;
    const mode_t previous = umask(c.umask);
    {
      const UsingFiles scope(*this, counting);
      EXPECT_EQ(Copy(MakeSource("new"), target), 0);
    }
    umask(previous);
    EXPECT_EQ(StatOf(target).st_mode & 07777, c.mode) << std::oct << c.umask << " " << c.mode;
    EXPECT_EQ(counting.Count(FileCall::kSetOwnership), c.changes) << std::oct << c.umask << " " << c.mode;
  }
}

// In a set-group-ID directory a new file takes the directory's group; the
// replaced target keeps its own.
TEST_F(CopyFixture, SetGroupIdDirectoryLeavesTheTargetsGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a directory another group";
  const std::string shared = dir / "shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
  ASSERT_EQ(chown(shared.c_str(), 0, 4242), 0);
  ASSERT_EQ(chmod(shared.c_str(), 02775), 0);
  const std::string target = MakeFile("shared/screen.bbs", "old");
  ASSERT_EQ(chown(target.c_str(), 0, getegid()), 0);
  ASSERT_EQ(chmod(target.c_str(), 0644), 0);
  EXPECT_EQ(Copy(MakeSource("new"), target), 0);
  EXPECT_EQ(StatOf(target).st_gid, getegid());
  EXPECT_EQ(StatOf(target).st_mode & 07777, 0644u);
  EXPECT_EQ(ReadFile(target), "new");
}

// The new content reaches the target by a rename: the target is a new file.
TEST_F(CopyFixture, TargetIsReplacedNotRewritten) {
  const std::string target = MakeFile("screen.bbs", "old");
  const ino_t before = StatOf(target).st_ino;
  const int keep = open(target.c_str(), O_RDONLY);  // keeps the old inode's number taken
  EXPECT_EQ(Copy(MakeSource("new"), target), 0);
  EXPECT_NE(StatOf(target).st_ino, before);
  close(keep);
}

// A taken stand-in name is tried again under another.
TEST_F(CopyFixture, TakenStandInNameIsRetried) {
  const std::string target = MakeFile("screen.bbs", "old");
  FaultyFileServices faulty;
  faulty.Fail(FileCall::kCreate, 1, Fault::Refusal(kAccessDenied, kFileExists));
  const UsingFiles scope(*this, faulty);
  EXPECT_EQ(Copy(MakeSource("new"), target), 0);
  EXPECT_EQ(faulty.Count(FileCall::kCreate), 2);
  EXPECT_EQ(faulty.Count(FileCall::kOpenWrite), 0);
  EXPECT_EQ(ReadFile(target), "new");
}

// Where no stand-in can be made (a directory the process may not write),
// a writable target is written in place, as it always was; the plan says
// so before anything is made.
TEST_F(CopyFixture, WithoutAStandInTheTargetIsWrittenInPlace) {
  const std::string bytes = Pattern(3 * 4096 + 5, 5);
  const std::string target = MakeFile("screen.bbs", Pattern(8 * 4096, 6));
  const ino_t inode = StatOf(target).st_ino;
  FaultyFileServices faulty;
  faulty.Fail(FileCall::kMayOpen, 1, Fault::Refusal(kAccessDenied));  // the directory
  const UsingFiles scope(*this, faulty);
  EXPECT_EQ(Copy(MakeSource(bytes), target), 0);
  EXPECT_EQ(Take(target), Copied(bytes));
  EXPECT_EQ(StatOf(target).st_ino, inode);
  EXPECT_EQ(faulty.Count(FileCall::kCreate), 0);
  EXPECT_EQ(faulty.Count(FileCall::kOpenWrite), 1);

  // A missing target that cannot be created in place either: -1, nothing made.
  faulty.Fail(FileCall::kMayOpen, faulty.Count(FileCall::kMayOpen) + 1, Fault::Refusal(kAccessDenied));
  EXPECT_EQ(Copy(dir / "new.bbs", dir / "other.bbs"), -1);
  EXPECT_EQ(Names(dir.path()), (NameList{"new.bbs", "screen.bbs"}));
}

// A stand-in refused, or a rename refused, for whatever reason once the plan
// chose the stand-in, fails the copy: the target is never written in place
// as the fallback of an error, and no stand-in is left.
TEST_F(CopyFixture, AStandInOrARenameRefusedFailsTheCopy) {
  const std::string source = MakeSource(Pattern(3 * 4096 + 5, 8));
  const std::string target = MakeFile("screen.bbs", Pattern(8 * 4096, 9));
  const Snapshot before = Take(target);
  for (const Fault fault : {Fault::Refusal(kAccessDenied), Fault::Refusal(kAccessDenied, kNotSameDevice)})
    for (const FileCall failing : {FileCall::kCreate, FileCall::kRename}) {
      FaultyFileServices faulty;
      faulty.Fail(failing, 1, fault);
      const UsingFiles scope(*this, faulty);
      EXPECT_EQ(Copy(source, target), -1);
      EXPECT_EQ(faulty.Count(FileCall::kOpenWrite), 0);
      EXPECT_EQ(Take(target), before);
      EXPECT_EQ(Names(dir.path()), (NameList{"new.bbs", "screen.bbs"}));
    }
}

// A target written in place from the complete stand-in (here one whose
// attributes the stand-in cannot carry) gets its bytes and date, and the
// stand-in goes; should a step of that fail, the stand-in goes all the same.
TEST_F(CopyFixture, AStandInWrittenInPlaceGoesWhateverFails) {
  const std::string bytes = Pattern(3 * 4096 + 5, 8);
  const std::string source = MakeSource(bytes);
  const std::string target = MakeFile("screen.bbs", Pattern(8 * 4096, 9));
  const ino_t inode = StatOf(target).st_ino;
  const Fault notCarried = Fault::Refusal(kAccessDenied, kOtherRefusal);
  {
    FaultyFileServices faulty;
    faulty.Fail(FileCall::kCopyAttributes, 1, notCarried);
    const UsingFiles scope(*this, faulty);
    EXPECT_EQ(Copy(source, target), 0);
    EXPECT_EQ(faulty.Count(FileCall::kOpenWrite), 1);
    EXPECT_EQ(faulty.Count(FileCall::kRemove), 1);
  }
  EXPECT_EQ(Take(target), Copied(bytes));
  EXPECT_EQ(StatOf(target).st_ino, inode);
  EXPECT_EQ(Names(dir.path()), (NameList{"new.bbs", "screen.bbs"}));

  for (const FileCall failing : {FileCall::kOpenRead, FileCall::kOpenWrite, FileCall::kWrite, FileCall::kClose}) {
    FaultyFileServices faulty;
    faulty.Fail(FileCall::kCopyAttributes, 1, notCarried);
    const int nth = failing == FileCall::kWrite ? 6 : failing == FileCall::kOpenRead ? 2 : failing == FileCall::kClose ? 4 : 1;
    faulty.Fail(failing, nth, Fault::Refusal(kAccessDenied));
    const UsingFiles scope(*this, faulty);
    EXPECT_EQ(Copy(source, target), -1);
    EXPECT_EQ(Names(dir.path()), (NameList{"new.bbs", "screen.bbs"}));
  }
}

// The new target carries the old one's access control list and attributes,
// the bits read through the ACL's mask as before; a target whose attributes
// the stand-in cannot carry keeps its file, and them, and gets the new bytes.
TEST_F(CopyFixture, TheTargetKeepsItsAclAndAttributes) {
  const std::string bytes = Pattern(2 * 4096 + 3, 4);
  const std::string source = MakeSource(bytes);
  const std::string target = MakeFile("screen.bbs", "old");
  chmod(target.c_str(), 0640);
  ASSERT_EQ(std::system(("setfacl -m u:64001:r " + target).c_str()), 0) << "needs setfacl (package acl)";
  ASSERT_EQ(setxattr(target.c_str(), "user.board", "menu", 4, 0), 0);
  char acl[256], attribute[16];
  const ssize_t aclSize = getxattr(target.c_str(), "system.posix_acl_access", acl, sizeof acl);
  ASSERT_GT(aclSize, 0);
  auto expectKept = [&] {
    char now[256];
    EXPECT_EQ(getxattr(target.c_str(), "system.posix_acl_access", now, sizeof now), aclSize);
    EXPECT_EQ(std::string(now, static_cast<size_t>(aclSize)), std::string(acl, static_cast<size_t>(aclSize)));
    EXPECT_EQ(getxattr(target.c_str(), "user.board", attribute, sizeof attribute), 4);
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0640u);
    EXPECT_EQ(Take(target), Copied(bytes));
    EXPECT_EQ(Names(dir.path()), (NameList{"new.bbs", "screen.bbs"}));
  };
  const ino_t inode = StatOf(target).st_ino;
  EXPECT_EQ(Copy(source, target), 0);
  EXPECT_NE(StatOf(target).st_ino, inode);
  expectKept();

  MakeFile("screen.bbs", "old");
  const ino_t kept = StatOf(target).st_ino;
  FaultyFileServices faulty;
  faulty.Fail(FileCall::kCopyAttributes, 1, Fault::Refusal(kAccessDenied, kOtherRefusal));
  const UsingFiles scope(*this, faulty);
  EXPECT_EQ(Copy(source, target), 0);
  EXPECT_EQ(faulty.Count(FileCall::kRename), 0);
  EXPECT_EQ(StatOf(target).st_ino, kept);
  expectKept();
}

// Written in place, a failed write leaves what was written so far, as it
// always did: the price of a directory without room for a stand-in.
TEST_F(CopyFixture, InPlaceWriteFailureLeavesThePartWritten) {
  const std::string bytes = Pattern(3 * 4096, 7);
  const std::string target = MakeFile("screen.bbs", "old");
  FaultyFileServices faulty;
  faulty.Fail(FileCall::kMayOpen, 1, Fault::Refusal(kAccessDenied));  // the directory
  faulty.Fail(FileCall::kWrite, 2, Fault::ShortTransfer());
  const UsingFiles scope(*this, faulty);
  EXPECT_EQ(Copy(MakeSource(bytes), target), -1);
  EXPECT_EQ(ReadFile(target), bytes.substr(0, 4096 + 2048));
}

}  // namespace
}  // namespace test

namespace test {
namespace {

// A device named as the target is written as it stands and keeps its own
// date: the copy must not stamp the system's /dev/null.
TEST_F(CopyFixture, DeviceAsTargetIsWrittenWithoutAStamp) {
  FaultyFileServices counting;
  const UsingFiles active(*this, counting);
  EXPECT_EQ(Copy(MakeSource(Pattern(5000, 6)), "/dev/null"), 0);
  EXPECT_EQ(counting.Count(FileCall::kSetStamp), 0);
  EXPECT_EQ(counting.Count(FileCall::kCreate), 0);
  EXPECT_EQ(counting.Count(FileCall::kOpenWrite), 1);
}

}  // namespace
}  // namespace test
