#include "driver/end_run.h"

#include "console/console.h"
#include "console/console_state.h"
#include "host/keyboard.h"
#include "failure/failure_report.h"
#include "list/field_reader.h"

std::optional<host::SignalSetting> SavedBreakSetting;

void ReportFailure(FailureCode code, const FailureLocation& location) {
  WriteConsole(FormatReport(code, location));
}

bool KeyPromptWanted(RunEnd how, bool inputRedirected, bool outputRedirected) {
  return how == RunEnd::kReported && !inputRedirected && !outputRedirected;
}

namespace {

// The fixed idle count before the keyboard is flushed.
void PauseBriefly() {
  volatile unsigned steps = 0;
  for (unsigned outer = 0; outer < 200; ++outer)
    for (unsigned inner = 0; inner < 1000; ++inner) steps = steps + 1;
}

}  // namespace

void KeyPrompt() {
  WriteConsole("\r\n");
  WriteConsole(kKeyPromptText);
  FlushConsole();
  PauseBriefly();
  host::FlushKeyboard();
  (void)host::ReadKeyNoEcho();
  WriteConsole("\r\n");
}

int EndRun(RunEnd how) {
  CloseListFileQuietly();
  if (KeyPromptWanted(how, Console.InputRedirected, Console.OutputRedirected)) KeyPrompt();
  CloseConsole();
  ReleaseConsole();
  if (SavedBreakSetting) host::RestoreSignals(*SavedBreakSetting);
  SavedBreakSetting.reset();
  return 0;
}
