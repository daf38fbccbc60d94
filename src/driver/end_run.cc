#include "driver/end_run.h"

#include "console/console.h"
#include "console/console_state.h"
#include "host/clock.h"
#include "host/keyboard.h"
#include "failure/failure_report.h"
#include "list/field_reader.h"

void ReportFailure(FailureCode code, const FailureLocation& location) {
  WriteConsole(FormatReport(code, location));
}

bool KeyPromptWanted(RunEnd how, bool inputRedirected, bool outputRedirected) {
  return how == RunEnd::kReported && !inputRedirected && !outputRedirected;
}

namespace {

// The pause before the keyboard is flushed, so that keys already on their
// way are discarded with the rest: shorter than anyone answers a prompt.
constexpr unsigned kKeyPromptPauseMs = 100;

}  // namespace

void KeyPrompt() {
  WriteConsole("\r\n");
  WriteConsole(kKeyPromptText);
  FlushConsole();
  host::PauseFor(kKeyPromptPauseMs);
  host::FlushKeyboard();
  (void)host::ReadKeyNoEcho();
  WriteConsole("\r\n");
}

int EndRun(RunEnd how) {
  CloseListFileQuietly();
  if (KeyPromptWanted(how, Console.InputRedirected, Console.OutputRedirected)) KeyPrompt();
  CloseConsole();
  ReleaseConsole();
  return 0;
}
