// The start-up, the driver and the end sequence of one run.
#include <new>

#include "console/console_state.h"
#include "driver/driver.h"
#include "failure/call_site.h"
#include "failure/end_run.h"
#include "failure/report.h"
#include "failure/start_up.h"
#include "list/field_reader.h"

namespace {

// The end sequence closes the list file if it is still open.
constexpr void (*kCloseFiles)() = CloseListFile;

int EndAfterFailure(const Failure& failure) {
  const RunEnd how = RunEndFor(failure.code());
  ReportFailure(failure.code(), failure.location());
  return EndRun(how == RunEnd::kLowLevel ? 255 : 0, how, kCloseFiles);
}

}  // namespace

int RunProgram(const std::string& commandTail) {
  try {
    AtSite(CallSite::kStartUp, [] { StartUp(); });
    RunDriver(ListFileName(commandTail), ListFileNameAsTyped(commandTail));
  } catch (const ProgramEnd&) {
    return EndRun(0, RunEnd::kNormal, kCloseFiles);
  } catch (const Failure& failure) {
    return EndAfterFailure(failure);
  }
}
