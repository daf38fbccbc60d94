// The decisions a copy and the checker share: a source's plan and the plan
// of a target's replacement, case by case.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "rotate/source_plan.h"
#include "rotate/target_replacement.h"
#include "support/faulty_file_services.h"
#include "support/reader_fixture.h"
#include "support/scratch_dir.h"

namespace {

class CopyDecision : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("screen.bbs", "old\r\n");
    dir_.Write("menua.bbs", "new\r\n");
    dir_.Write("locked.bbs", "locked\r\n");
    dir_.Write("odd?.bbs", "made here\r\n");
    ASSERT_EQ(chmod((dir_ / "locked.bbs").c_str(), 0444), 0);
    std::filesystem::create_directory(dir_ / "folder.bbs");
    ASSERT_EQ(mkfifo((dir_ / "pipe.bbs").c_str(), 0666), 0);
  }

  test::ScratchDir dir_;
  test::ScopedWorkingDirectory cwd_{dir_.path()};
};

TEST_F(CopyDecision, ATargetsPlan) {
  const auto files = host::HostFiles();
  const FileIdentity source = PlanSource(*files, "MENUA.BBS").place.identity;
  const struct {
    const char* name;
    TargetKind kind;
    ReplaceWay way;
    TargetReason reason;
  } cases[] = {
      {"SCREEN.BBS", TargetKind::kRegular, ReplaceWay::kStandIn, TargetReason::kNone},
      {"NEW.BBS", TargetKind::kNew, ReplaceWay::kStandIn, TargetReason::kNone},
      {"NOSUCH\\SCREEN.BBS", TargetKind::kUnresolved, ReplaceWay::kRefused, TargetReason::kUnresolved},
      {"LOCKED.BBS", TargetKind::kRegular, ReplaceWay::kRefused, TargetReason::kNoWriteBit},
      {"FOLDER.BBS", TargetKind::kDirectory, ReplaceWay::kRefused, TargetReason::kDirectory},
      {"NUL", TargetKind::kDevice, ReplaceWay::kInPlace, TargetReason::kDevice},
      {"PIPE.BBS", TargetKind::kPipe, ReplaceWay::kRefused, TargetReason::kPipe},
      {"menua.bbs", TargetKind::kRegular, ReplaceWay::kRefused, TargetReason::kSameFile},
      // DOS makes no name of a control byte or a wildcard; one the host made is replaced.
      {"NEW\t.BBS", TargetKind::kNew, ReplaceWay::kRefused, TargetReason::kNameNotMade},
      {"N?W.BBS", TargetKind::kNew, ReplaceWay::kRefused, TargetReason::kNameNotMade},
      {"NEW*.BBS", TargetKind::kNew, ReplaceWay::kRefused, TargetReason::kNameNotMade},
      {"ODD?.BBS", TargetKind::kRegular, ReplaceWay::kStandIn, TargetReason::kNone},
  };
  for (const auto& c : cases) {
    const ReplacementPlan plan = PlanReplacement(*files, c.name, &source);
    EXPECT_EQ(plan.kind, c.kind) << c.name;
    EXPECT_EQ(plan.way, c.way) << c.name;
    EXPECT_EQ(plan.reason, c.reason) << c.name;
    // The checker's plan, for the target alone, is the same but for the source.
    if (c.reason == TargetReason::kSameFile) continue;
    const ReplacementPlan foreseen = ForeseeReplacement(*files, c.name);
    EXPECT_EQ(foreseen.way, c.way) << c.name;
    EXPECT_EQ(foreseen.reason, c.reason) << c.name;
    EXPECT_EQ(foreseen.place.path, plan.place.path) << c.name;
  }
}

// The plan alone chooses writing in place: a directory this user may not
// write makes an existing target written in place and refuses a new one.
TEST_F(CopyDecision, WithoutAStandInAnExistingTargetIsWrittenInPlaceAndANewOneRefused) {
  for (const char* name : {"SCREEN.BBS", "NEW.BBS"}) {
    test::FaultyFileServices faulty;
    faulty.Fail(test::FileCall::kMayOpen, 1, test::Fault::Refusal(kAccessDenied));  // the directory
    const ReplacementPlan plan = PlanReplacement(faulty, name, nullptr);
    EXPECT_EQ(plan.way, plan.exists() ? ReplaceWay::kInPlace : ReplaceWay::kRefused) << name;
    EXPECT_EQ(plan.reason, TargetReason::kDirectoryLocked) << name;
  }
}

TEST_F(CopyDecision, ASourcesPlan) {
  const struct {
    const char* name;
    uint16_t resolved;
    SourceKind kind;
    int16_t failure;  ///< what a copy gives before it opens anything
  } cases[] = {
      {"MENUA.BBS", kNoError, SourceKind::kRegular, 0},
      {"NOSUCH.BBS", kFileNotFound, SourceKind::kUnresolved, 2},
      {"NOSUCH\\MENUA.BBS", kPathNotFound, SourceKind::kUnresolved, 3},
      {"FOLDER.BBS", kNoError, SourceKind::kDirectory, -1},
      {"PIPE.BBS", kNoError, SourceKind::kPipe, -1},
      {"NUL", kNoError, SourceKind::kDevice, 0},
  };
  const auto files = host::HostFiles();
  for (const auto& c : cases) {
    const SourcePlan plan = PlanSource(*files, c.name);
    EXPECT_EQ(plan.resolved.code, c.resolved) << c.name;
    EXPECT_EQ(plan.kind, c.kind) << c.name;
    EXPECT_EQ(plan.failure(), c.failure) << c.name;
    EXPECT_EQ(ForeseeSource(*files, c.name, UINT64_MAX).kind, c.kind) << c.name;
  }
  // The checker's read says whether a copy may read it: a file the
  // process may not read is not read, a larger one than asked for is asked.
  SourcePlan menu = ForeseeSource(*files, "MENUA.BBS", UINT64_MAX);
  EXPECT_EQ(ReadSource(*files, menu, 5), std::optional<std::string>("new\r\n"));
  EXPECT_TRUE(menu.readable.ok());
  menu = ForeseeSource(*files, "MENUA.BBS", UINT64_MAX);
  EXPECT_EQ(ReadSource(*files, menu, 4), std::nullopt);
  EXPECT_TRUE(menu.readable.ok());
  // Refused by the open where it is read, by the question where it is not.
  for (const auto& [call, most] : {std::pair{test::FileCall::kOpenRead, uint64_t{5}},
                                   std::pair{test::FileCall::kMayOpen, uint64_t{4}}}) {
    test::FaultyFileServices refusing;
    refusing.Fail(call, 1, test::Fault::Refusal(kAccessDenied));
    menu = ForeseeSource(refusing, "MENUA.BBS", UINT64_MAX);
    EXPECT_EQ(ReadSource(refusing, menu, most), std::nullopt);
    EXPECT_EQ(menu.readable.code, kAccessDenied) << most;
  }
}

// The file-size limit is part of a source's plan, which the checker reports
// and the copy fails by before anything is written.
TEST_F(CopyDecision, ASourceBeyondTheFileSizeLimitFailsItsPlan) {
  SourcePlan plan = PlanSource(*host::HostFiles(), "MENUA.BBS");
  ASSERT_EQ(plan.place.identity.size, 5u);
  plan.limit = 5;
  EXPECT_FALSE(plan.beyondLimit());
  plan.limit = 4;
  EXPECT_TRUE(plan.beyondLimit());
  EXPECT_EQ(plan.failure(), -1);
}

// A link of another account's that leads to root's file refuses a run as
// root the target and the source; the refusal names it.
TEST_F(CopyDecision, ALinkThatARunAsRootRefusesIsNamedByTheRefusal) {
  if (geteuid() != 0) GTEST_SKIP() << "only a run as root refuses these links";
  std::filesystem::create_symlink(dir_ / "screen.bbs", dir_ / "planted.bbs");
  ASSERT_EQ(lchown((dir_ / "planted.bbs").c_str(), 64001, 64001), 0);
  const auto files = host::HostFiles();
  for (const ReplacementPlan& plan :
       {PlanReplacement(*files, "PLANTED.BBS", nullptr), ForeseeReplacement(*files, "PLANTED.BBS")}) {
    EXPECT_EQ(plan.way, ReplaceWay::kRefused);
    EXPECT_EQ(plan.reason, TargetReason::kNotLookedAt);
    ASSERT_TRUE(plan.place.refused);
    EXPECT_EQ(plan.place.refused->path, dir_ / "planted.bbs");
    EXPECT_EQ(plan.place.refused->owner, 64001u);
    EXPECT_EQ(plan.place.refused->pointsTo, dir_ / "screen.bbs");
  }
  const SourcePlan source = PlanSource(*files, "PLANTED.BBS");
  EXPECT_EQ(source.failure(), kAccessDenied);
  ASSERT_TRUE(source.place.refused);
  EXPECT_EQ(source.place.refused->path, dir_ / "planted.bbs");
  EXPECT_FALSE(PlanSource(*files, "NOSUCH.BBS").place.refused);
  EXPECT_FALSE(ForeseeReplacement(*files, "NOSUCH\\SCREEN.BBS").place.refused);

  // A file of root's in a directory of another account's (a hard link the
  // account made to it, perhaps) is refused as a link is, as a source and
  // as a target.
  ASSERT_EQ(chown(dir_.path().c_str(), 64001, 64001), 0);
  const auto board = host::HostFiles();
  for (const SourcePlan& plan : {PlanSource(*board, "MENUA.BBS"), ForeseeSource(*board, "MENUA.BBS", UINT64_MAX)}) {
    EXPECT_EQ(plan.failure(), kAccessDenied);
    ASSERT_TRUE(plan.place.refused);
    EXPECT_EQ(plan.place.refused->path, dir_ / "menua.bbs");
    EXPECT_EQ(plan.place.refused->owner, 0u);
    EXPECT_EQ(plan.place.refused->holder, 64001u);
    EXPECT_EQ(plan.place.refused->pointsTo, "");
  }
  const ReplacementPlan hard = PlanReplacement(*board, "SCREEN.BBS", nullptr);
  EXPECT_EQ(hard.reason, TargetReason::kNotLookedAt);
  ASSERT_TRUE(hard.place.refused);
  EXPECT_EQ(hard.place.refused->path, dir_ / "screen.bbs");
  ASSERT_EQ(chown(dir_.path().c_str(), 0, 0), 0);

  // A run as root is told of a screen of another account's.
  EXPECT_FALSE(ForeseeReplacement(*files, "SCREEN.BBS").othersFileAsRoot());
  ASSERT_EQ(chown((dir_ / "screen.bbs").c_str(), 64001, 64001), 0);
  EXPECT_TRUE(ForeseeReplacement(*host::HostFiles(), "SCREEN.BBS").othersFileAsRoot());
}

}  // namespace
