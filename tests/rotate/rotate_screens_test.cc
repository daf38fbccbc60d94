#include "rotate/rotate_screens.h"

#include <gtest/gtest.h>

#include "failure/call_site.h"
#include "ground/counted_string.h"
#include "list/rotation_list.h"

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
    AtSite(CallSite::kDriverRotate, [] { RotateScreens(*host::HostFiles()); });
    ADD_FAILURE() << "no failure raised";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::kIllegalFunctionCall);
    EXPECT_EQ(failure.location().Offset, static_cast<uint16_t>(CallSite::kRotateFirstCopy));
  }
  ResetRotationList();
}

}  // namespace
