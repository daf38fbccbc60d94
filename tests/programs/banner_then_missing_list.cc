// A run that fails right after the banner as a missing list file makes it
// fail: the report, then the key prompt waiting at the terminal.  The
// terminal tests use it to look at the screen while a run is under way.
#include "console/banner.h"
#include "failure/call_site.h"
#include "failure/end_run.h"
#include "failure/report.h"
#include "failure/start_up.h"

int main() {
  try {
    AtSite(CallSite::kStartUp, [] { StartUp(); });
    AtSite(CallSite::kDriverShowBanner, [] { ShowBanner(); });
    AtSite(CallSite::kLoadOpen, [] { RaiseFailure(kFileNotFound); });
  } catch (const Failure& failure) {
    ReportFailure(failure.code(), failure.location());
    return EndRun(0, RunEndFor(failure.code()), nullptr);
  }
  return 1;
}
