#include "failure/start_up.h"

#include "console/console.h"
#include "dos/process.h"
#include "dos/standard_output.h"
#include "failure/end_run.h"

std::string No87Echo(const std::optional<std::string>& value) {
  if (!value) return {};
  size_t first = value->find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return value->substr(first) + "\r\n";
}

void StartUp() {
  dos::WriteStandardOutput(No87Echo(dos::EnvironmentValue("NO87")));
  // The signals are taken over first, so that no break key can end the run
  // while the console is being taken over.
  SavedSignalSetting = dos::TakeOverSignals();
  OpenConsole();
}
