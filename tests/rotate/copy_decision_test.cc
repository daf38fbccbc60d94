// The decisions a copy and the checker share: what opening a source gives,
// and the plan of a target's replacement, case by case.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "rotate/source_opening.h"
#include "rotate/target_replacement.h"
#include "support/reader_fixture.h"
#include "support/scratch_dir.h"

namespace {

class CopyDecision : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("screen.bbs", "old\r\n");
    dir_.Write("menua.bbs", "new\r\n");
    dir_.Write("locked.bbs", "locked\r\n");
    ASSERT_EQ(chmod((dir_ / "locked.bbs").c_str(), 0444), 0);
    std::filesystem::create_directory(dir_ / "folder.bbs");
    ASSERT_EQ(mkfifo((dir_ / "pipe.bbs").c_str(), 0666), 0);
  }

  test::ScratchDir dir_;
  test::ScopedWorkingDirectory cwd_{dir_.path()};
};

TEST_F(CopyDecision, ATargetsPlan) {
  host::FileIdentity source;
  ASSERT_TRUE(host::Files().IdentifyPath(dir_ / "menua.bbs", source).ok());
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
  };
  for (const auto& c : cases) {
    const ReplacementPlan plan = PlanReplacement(c.name, &source);
    EXPECT_EQ(plan.kind, c.kind) << c.name;
    EXPECT_EQ(plan.way, c.way) << c.name;
    EXPECT_EQ(plan.reason, c.reason) << c.name;
    // The checker's plan, for the target alone, is the same but for the source.
    if (c.reason == TargetReason::kSameFile) continue;
    const ReplacementPlan foreseen = ForeseeReplacement(c.name);
    EXPECT_EQ(foreseen.way, c.way) << c.name;
    EXPECT_EQ(foreseen.reason, c.reason) << c.name;
    EXPECT_EQ(foreseen.path, plan.path) << c.name;
  }
}

TEST_F(CopyDecision, WithoutAStandInAnExistingTargetIsWrittenInPlaceAndANewOneRefused) {
  ReplacementPlan existing = PlanReplacement("SCREEN.BBS", nullptr);
  WithoutStandIn(existing);
  EXPECT_EQ(existing.way, ReplaceWay::kInPlace);
  ReplacementPlan fresh = PlanReplacement("NEW.BBS", nullptr);
  WithoutStandIn(fresh);
  EXPECT_EQ(fresh.way, ReplaceWay::kRefused);
  EXPECT_EQ(fresh.reason, TargetReason::kDirectoryLocked);
}

TEST_F(CopyDecision, ASourcesOpening) {
  const struct {
    const char* name;
    uint16_t status;  ///< what a copy's open gives
    bool resolved, regular;
  } cases[] = {
      {"MENUA.BBS", host::kNoError, true, true},
      {"NOSUCH.BBS", host::kFileNotFound, false, false},
      {"NOSUCH\\MENUA.BBS", host::kPathNotFound, false, false},
      {"FOLDER.BBS", host::kNoError, true, false},  // a directory opens; its read fails
      {"NUL", host::kNoError, true, false},         // a device is looked at, not opened
  };
  for (const auto& c : cases) {
    const SourceOpening opening = ForeseeSourceOpening(c.name);
    EXPECT_EQ(opening.status.code, c.status) << c.name;
    EXPECT_EQ(opening.resolved, c.resolved) << c.name;
    EXPECT_EQ(opening.identified && opening.identity.regular, c.regular) << c.name;
    host::Handle handle = host::kNoHandle;
    const host::DosStatus opened = OpenSource(c.name, handle);
    if (opened.ok()) (void)host::Files().Close(handle);
    if (c.regular || !c.resolved) {
      EXPECT_EQ(opened.code, c.status) << c.name;
    }
  }
}

// A link of another account's that leads to root's file refuses a run as
// root the target and the source; each decision names the link, and only
// the refusal that met it does.
TEST_F(CopyDecision, ALinkThatARunAsRootRefusesIsNamedByTheRefusal) {
  if (geteuid() != 0) GTEST_SKIP() << "only a run as root refuses these links";
  std::filesystem::create_symlink(dir_ / "screen.bbs", dir_ / "planted.bbs");
  ASSERT_EQ(lchown((dir_ / "planted.bbs").c_str(), 64001, 64001), 0);
  for (const ReplacementPlan& plan : {PlanReplacement("PLANTED.BBS", nullptr), ForeseeReplacement("PLANTED.BBS")}) {
    EXPECT_EQ(plan.way, ReplaceWay::kRefused);
    ASSERT_TRUE(plan.refusedLink);
    EXPECT_EQ(plan.refusedLink->path, dir_ / "planted.bbs");
    EXPECT_EQ(plan.refusedLink->owner, 64001u);
    EXPECT_EQ(plan.refusedLink->pointsTo, dir_ / "screen.bbs");
  }
  const SourceOpening opening = ForeseeSourceOpening("PLANTED.BBS");
  ASSERT_TRUE(opening.refusedLink);
  EXPECT_EQ(opening.refusedLink->path, dir_ / "planted.bbs");
  host::Handle handle = host::kNoHandle;
  EXPECT_EQ(OpenSource("PLANTED.BBS", handle).code, host::kAccessDenied);
  EXPECT_FALSE(ForeseeSourceOpening("NOSUCH.BBS").refusedLink);
  EXPECT_EQ(OpenSource("PLANTED.BBS", handle).code, host::kAccessDenied);
  EXPECT_FALSE(ForeseeReplacement("NOSUCH\\SCREEN.BBS").refusedLink);

  // A run as root is told of a screen of another account's.
  EXPECT_FALSE(ForeseeReplacement("SCREEN.BBS").othersFileAsRoot);
  ASSERT_EQ(chown((dir_ / "screen.bbs").c_str(), 64001, 64001), 0);
  EXPECT_TRUE(ForeseeReplacement("SCREEN.BBS").othersFileAsRoot);
}

}  // namespace
