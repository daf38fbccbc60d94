#include "rotate/rotate_screens.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "console/console.h"
#include "failure/call_site.h"
#include "ground/counted_string.h"
#include "list/rotation_list.h"
#include "rotate/copy_file.h"
#include "ground/real_conversion.h"

namespace {

static_assert(std::numeric_limits<long double>::digits == 64, "real arithmetic needs a 64-bit significand");

// DOS takes a name with one NUL byte after it, for which a name as long as
// the longest counted string leaves no room: 5 "Illegal function call", as
// for any string made too long.
void NeedRoomForNul(const std::string& name) {
  if (name.size() >= kMaxStringLength) RaiseFailure(FailureCode::kIllegalFunctionCall);
}

void CopyScreen(host::FileServices& files, const std::string& source, const std::string& target, CallSite copySite,
                CallSite messageSite) {
  int16_t result = 0;
  AtSite(copySite, [&] {
    NeedRoomForNul(source);
    NeedRoomForNul(target);
    CopyFile(files, source, target, result);
  });
  if (result != 0) AtSite(messageSite, [] { PrintLine(kCopyFailedLine); });
}

// N + 1 in extended precision, as all real arithmetic is: a count too
// small to move 1 in double precision may still let entry 1 be drawn.
long double EntryLimit(float entryCount) { return static_cast<long double>(entryCount) + 1.0L; }

}  // namespace

bool CanDrawEntry(float entryCount) { return EntryLimit(entryCount) > 1.0L; }

int16_t DrawEntry(RandomSource& source, float entryCount) {
  const long double entryLimit = EntryLimit(entryCount);
  // r = FloorReal(x * 26), the product formed exactly, until 0 < r < N + 1.
  float r;
  do {
    float x = AtSite(CallSite::kRotateDraw, [&] { return NextRandom(source, 1.0f); });
    r = static_cast<float>(FloorReal(static_cast<double>(x) * 26.0));
  } while (!(r > 0 && r < entryLimit));
  return AtSite(CallSite::kRotateIndex, [&] { return RoundToInt16(r); });
}

void RotateScreens(host::FileServices& files) {
  if (!CanDrawEntry(RotationList.EntryCount)) {
    AtSite(CallSite::kRotateNoFiles, [] { PrintLine(kNoFilesLine); });
    return;
  }
  const int16_t slot = DrawEntry(RunRandom, RotationList.EntryCount);
  CopyScreen(files, RotationList.FirstSources[slot], RotationList.FirstTarget, CallSite::kRotateFirstCopy,
             CallSite::kRotateFirstMessage);
  CopyScreen(files, RotationList.SecondSources[slot], RotationList.SecondTarget, CallSite::kRotateSecondCopy,
             CallSite::kRotateSecondMessage);
}
