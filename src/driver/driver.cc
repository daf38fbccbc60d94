#include "driver/driver.h"

#include "console/banner.h"
#include "driver/end_run.h"
#include "driver/start_up.h"
#include "failure/call_site.h"
#include "host/process.h"
#include "ground/letter_case.h"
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

int RunProgram(const std::string& commandTail) {
  // The signals are taken over first, so that no break key ends the run and
  // no output stream past the file-size limit kills it, from its first line on.
  host::TakeOverSignals();
  if (!LoadEnvironment()) return kMalformedEnvironment;
  try {
    AtSite(CallSite::kStartUp, [] { StartUp(); });
    RunDriver(ListFileName(commandTail), ListFileNameAsTyped(commandTail));
  } catch (const ProgramEnd&) {
    return EndRun(RunEnd::kNormal);
  } catch (const Failure& failure) {
    ReportFailure(failure.code(), failure.location());
    return EndRun(RunEnd::kReported);
  }
}
