/*
 * Carries out the end of a run. EndProgram unwinds by exception, RunEndFor turns a failure's class
 * into a kind of end, and EndRun takes its steps by that kind: files, key prompt, console, then
 * signals.
 */
#include "failure/end_run.h"

#include "console/console.h"
#include "console/console_state.h"
#include "dos/keyboard.h"
#include "failure/message_catalogue.h"

std::optional<dos::SignalSetting> SavedSignalSetting;

void EndProgram() { throw ProgramEnd(); }

RunEnd RunEndFor(FailureCode code) {
  switch (ClassOf(code)) {
    case FailureClass::kStartUp:
      return RunEnd::kStartUp;
    case FailureClass::kLowLevel:
      return RunEnd::kLowLevel;
    // Fatal and unclassed codes end like numbered ones.
    default:
      return RunEnd::kReported;
  }
}

bool KeyPromptWanted(RunEnd how, bool inputRedirected, bool outputRedirected) {
  return how == RunEnd::kReported && !inputRedirected && !outputRedirected;
}

namespace {

// The fixed idle count before the keyboard is flushed.
void PauseBriefly() {
  // volatile keeps the 200,000 empty steps from being optimized away.
  volatile unsigned steps = 0;
  for (unsigned outer = 0; outer < 200; ++outer)
    for (unsigned inner = 0; inner < 1000; ++inner) steps = steps + 1;
}

// A refused close at the end has nowhere left to be reported.
void CloseQuietly(void (*closeFiles)()) {
  if (closeFiles == nullptr) return;
  try {
    closeFiles();
  } catch (...) {
  }
}

}  // namespace

void KeyPrompt() {
  DosConsoleOutput("\r\n");
  DosConsoleOutput(kKeyPromptText);
  FlushConsole();
  PauseBriefly();
  // Flushing first keeps a key typed earlier from answering the prompt unseen.
  dos::FlushKeyboard();
  dos::ReadKeyNoEcho();
  DosConsoleOutput("\r\n");
}

int EndRun(int exitCode, RunEnd how, void (*closeFiles)()) {
  CloseQuietly(closeFiles);
  // The prompt needs the console, so it comes before CloseConsole and ReleaseConsole.
  if (KeyPromptWanted(how, Console.InputRedirected, Console.OutputRedirected)) KeyPrompt();
  if (how != RunEnd::kStartUp && how != RunEnd::kLowLevel) CloseConsole();
  ReleaseConsole();
  if (SavedSignalSetting && how != RunEnd::kStartUp) dos::RestoreSignals(*SavedSignalSetting);
  // Clearing the setting keeps a second call from restoring the signals again.
  SavedSignalSetting.reset();
  return exitCode;
}
