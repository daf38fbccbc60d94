/*
 * Reads the run's environment and takes over the console. LoadEnvironment has to run before
 * StartUp, because it sets the Console.Unattended flag that decides whether StartUp echoes NO87.
 */
#include "driver/start_up.h"

#include "console/console.h"
#include "console/console_state.h"
#include "driver/run_account.h"
#include "dos/drive_map.h"
#include "host/process.h"
#include "host/standard_output.h"

std::string No87Echo(const std::optional<std::string>& value) {
  if (!value) return {};
  // Only spaces count as blank, and trailing ones stay: "  hi " gives "hi " and CR LF.
  size_t first = value->find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return value->substr(first) + "\r\n";
}

bool LoadEnvironment(host::FileServices& files) {
  Console.Unattended = host::EnvironmentSet(kUnattendedVariable.data());
  const std::string fault = dos::LoadDriveMap(files);
  if (!fault.empty()) host::WriteStandardError("kestrune: " + fault + "\n");
  return fault.empty();
}

void StartUp() {
  if (!Console.Unattended) host::WriteStandardOutput(No87Echo(host::EnvironmentValue("NO87")));
  OpenConsole();
}
