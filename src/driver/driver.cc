#include "driver/driver.h"

#include "console/banner.h"
#include "driver/end_run.h"
#include "driver/start_up.h"
#include "failure/call_site.h"
#include "host/process.h"
#include "list/list_file_name.h"
#include "list/rotation_list.h"
#include "rotate/random_source.h"
#include "rotate/rotate_screens.h"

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
