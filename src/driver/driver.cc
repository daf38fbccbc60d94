#include "driver/driver.h"

#include "console/banner.h"
#include "failure/call_site.h"
#include "failure/end_run.h"
#include "list/counted_string.h"
#include "list/rotation_list.h"

std::string ListFileName(std::string_view commandTail) {
  size_t start = commandTail.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  std::string_view rest = commandTail.substr(start);
  return UpperCase(rest.substr(0, rest.find_first_of(std::string_view("\r\0", 2))));
}

void RunDriver(const std::string& listFileName) {
  AtSite(CallSite::kDriverShowBanner, [] { ShowBanner(); });
  AtSite(CallSite::kDriverLoadList, [&] { LoadRotationList(listFileName); });
  EndProgram();
}
