// Every end of a run: the normal end, the end after a reported failure, and
// the end sequence they share.
#pragma once

#include <exception>
#include <optional>

#include "dos/process.h"
#include "failure/failure.h"

/// Thrown by EndProgram; unwinds to the end sequence.
struct ProgramEnd : std::exception {
  const char* what() const noexcept override { return "normal end"; }
};

/// Ends a run that did not fail: nothing is written, exit code 0.  Never returns.
[[noreturn]] void EndProgram();

/// How a run ends, which decides the steps of the end sequence.
enum class RunEnd { kNormal, kReported, kStartUp, kLowLevel };

/// The end-of-run kind for a raised failure.
RunEnd RunEndFor(FailureCode code);

/// True when the key prompt follows a report: a numbered error or a fatal
/// failure, with neither standard input nor standard output redirected.
bool KeyPromptWanted(RunEnd how, bool inputRedirected, bool outputRedirected);

/// The key prompt: CR LF, the prompt text, a short fixed pause, every
/// waiting key discarded, one key read without echo, CR LF.
void KeyPrompt();

/// The end sequence: the open files closed through `closeFiles` (may be
/// null), the key prompt where it is due, the console's end, and everything
/// taken over at start handed back.  Returns the exit code for the process.
int EndRun(int exitCode, RunEnd how, void (*closeFiles)());

/// The signal dispositions as found at start, put back by EndRun.
extern std::optional<dos::SignalSetting> SavedSignalSetting;
