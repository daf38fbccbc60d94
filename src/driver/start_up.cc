#include "driver/start_up.h"

#include "console/console.h"
#include "dos/drive_map.h"
#include "host/process.h"
#include "host/standard_output.h"
#include "driver/end_run.h"

std::string No87Echo(const std::optional<std::string>& value) {
  if (!value) return {};
  size_t first = value->find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return value->substr(first) + "\r\n";
}

void StartUp() {
  // The signals are taken over first, so that no break key can end the run
  // while the console is being taken over, and no output stream past the
  // file-size limit before it.
  SavedBreakSetting = host::TakeOverSignals();
  if (const std::string fault = dos::LoadDriveMap(); !fault.empty())
    host::WriteStandardError("kestrune: " + fault + ": ignored\n");
  host::WriteStandardOutput(No87Echo(host::EnvironmentValue("NO87")));
  OpenConsole();
}
