#include "driver/end_run.h"

#include "console/console.h"
#include "console/console_state.h"
#include "host/clock.h"
#include "driver/run_account.h"
#include "host/process.h"
#include "host/text_screen.h"
#include "host/standard_output.h"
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

void EndOutOfMemory() {
  host::FlushStandardOutput();
  // Asked again: the run may not have read its environment yet.
  if (host::EnvironmentSet(kUnattendedVariable.data())) {
    host::WriteStandardError("kestrune: Out of memory (error 7); the run ends\n");
    host::EndNow(1);
  }
  // No location can be had without memory: the start-up form, text alone.
  host::WriteStandardOutput("\r\nOut of memory");
  host::FlushStandardOutput();
  host::EndNow(0);
}

int EndRun(RunEnd how) {
  CloseListFileQuietly();
  if (KeyPromptWanted(how, Console.InputRedirected, Console.OutputRedirected)) KeyPrompt();
  CloseConsole();
  ReleaseConsole();
  return 0;
}
