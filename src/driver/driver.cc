#include "driver/driver.h"

#include "console/banner.h"
#include "failure/call_site.h"
#include "failure/end_run.h"
#include "list/counted_string.h"
#include "list/rotation_list.h"
#include "rotate/random_source.h"
#include "rotate/rotate_screens.h"

std::string ListFileNameAsTyped(std::string_view commandTail) {
  size_t start = commandTail.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  std::string_view rest = commandTail.substr(start);
  return std::string(rest.substr(0, rest.find_first_of(std::string_view("\r\0", 2))));
}

std::string ListFileName(std::string_view commandTail) { return UpperCase(ListFileNameAsTyped(commandTail)); }

void RunDriver(const std::string& listFileName, const std::string& asTyped) {
  AtSite(CallSite::kDriverSeed, [] { SeedRandom(static_cast<double>(SecondsSinceMidnight())); });
  AtSite(CallSite::kDriverDiscard, [] { NextRandom(1.0f); });
  AtSite(CallSite::kDriverShowBanner, [] { ShowBanner(); });
  AtSite(CallSite::kDriverLoadList, [&] { LoadRotationList(listFileName, asTyped); });
  AtSite(CallSite::kDriverRotate, [] { RotateScreens(); });
  EndProgram();
}
