#include "rotate/rotate_screens.h"

#include <signal.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include "failure/call_site.h"
#include "ground/counted_string.h"
#include "list/rotation_list.h"
#include "rotate/held_entry.h"
#include "support/faulty_file_services.h"
#include "support/scratch_dir.h"
#include "support/working_directory.h"

namespace {

// DOS takes each name with a NUL after it: a name as long as the longest
// counted string has no room for it, and the copy's call raises 5 before
// anything is opened.
TEST(RotateScreens, ANameWithNoRoomForItsNulRaisesIllegalFunctionCall) {
  ResetRotationList();
  ResetRandomState();
  RotationList.EntryCount = 1;
  RotationList.FirstSources[1] = std::string(kMaxStringLength, 'A');
  RotationList.FirstTarget = "T";
  try {
    AtSite(CallSite::kDriverRotate, [] {
      const auto files = host::HostFiles();
      TargetLock lock(*files);
      RotateScreens(*files, lock);
    });
    ADD_FAILURE() << "no failure raised";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::kIllegalFunctionCall);
    EXPECT_EQ(failure.location().Offset, static_cast<uint16_t>(CallSite::kRotateFirstCopy));
  }
  ResetRotationList();
}

// Without the variable a run reads nothing but its sources, and takes the
// entry drawn; with it, the target is compared first, and the entry up is
// passed over.
TEST(RotateScreens, TheTargetIsLookedAtOnlyWhereTheDrawNeedNotRepeat) {
  test::ScratchDir dir;
  test::ScopedWorkingDirectory cwd(dir.path());
  const std::string screens[] = {"", "one\r\n", "two\r\n"};
  for (const bool chosen : {false, true}) {
    ResetRotationList();
    ResetRandomState();
    RotationList.EntryCount = 2;
    RotationList.FirstTarget = RotationList.SecondTarget = "MENU.bbs";
    for (size_t slot = 1; slot <= 2; ++slot) {
      RotationList.FirstSources[slot] = RotationList.SecondSources[slot] = "E" + std::to_string(slot) + ".bbs";
      dir.Write("e" + std::to_string(slot) + ".bbs", screens[slot]);
    }
    RandomSource replay = RunRandom;
    const int16_t drawn = DrawEntry(replay, 2);
    dir.Write("menu.bbs", screens[drawn]);
    if (chosen) {
      ASSERT_EQ(setenv(kNoRepeatVariable.data(), "1", 1), 0);
    }
    test::FaultyFileServices files;
    Rotation rotation;
    TargetLock lock(files);
    RotateScreens(files, lock, &rotation);
    lock.Release();
    unsetenv(kNoRepeatVariable.data());
    const int16_t taken = chosen ? static_cast<int16_t>(3 - drawn) : drawn;
    EXPECT_EQ(rotation.slot, taken) << chosen;
    EXPECT_EQ(rotation.skipped, chosen ? drawn : 0) << chosen;
    EXPECT_EQ(test::ReadFile(dir / "menu.bbs"), screens[taken]) << chosen;
    // The source, once for each of the two copies; the target once and
    // both entries of its size besides, where the variable asks.
    EXPECT_EQ(files.Count(test::FileCall::kOpenRead), chosen ? 5 : 2) << chosen;
  }
  ResetRotationList();
}

// Once the first screen of a pair is up, an ending signal waits, however
// the second copy ends, until the targets' lock is let go (an unattended
// run: after its record); a first copy that failed holds none.
TEST(RotateScreens, APairUpHoldsTheEndingSignalsUntilTheLockGoes) {
  test::ScratchDir dir;
  test::ScopedWorkingDirectory cwd(dir.path());
  const auto held = [] {
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGTERM) == 1;
  };
  const struct {
    const char* what;
    const char* firstSource;
    const char* secondSource;
    bool heldAfter;
  } cases[] = {
      {"both copies made", "E1.bbs", "E1.scr", true},
      {"the second copy failed", "E1.bbs", "NOSUCH.scr", true},
      {"the first copy failed", "NOSUCH.bbs", "E1.scr", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetRotationList();
    RotationList.EntryCount = 1;
    RotationList.FirstTarget = "MENU.bbs";
    RotationList.SecondTarget = "MENU.scr";
    RotationList.FirstSources[1] = c.firstSource;
    RotationList.SecondSources[1] = c.secondSource;
    dir.Write("e1.bbs", "new bbs");
    dir.Write("e1.scr", "new scr");
    const auto files = host::HostFiles();
    TargetLock lock(*files);
    RotateScreens(*files, lock);
    EXPECT_EQ(held(), c.heldAfter);
    lock.Release();
    EXPECT_FALSE(held());
  }
  ResetRotationList();
}

}  // namespace
