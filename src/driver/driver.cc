#include "driver/driver.h"

#include "console/banner.h"
#include "failure/call_site.h"
#include "failure/end_run.h"

std::string ListFileName(std::string_view commandTail) {
  size_t start = commandTail.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  std::string name;
  for (char c : commandTail.substr(start)) {
    if (c == '\r' || c == '\0') break;
    name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return name;
}

void RunDriver(const std::string& listFileName) {
  (void)listFileName;
  AtSite(CallSite::kDriverShowBanner, [] { ShowBanner(); });
  EndProgram();
}
