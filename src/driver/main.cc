#include <cstdlib>

#include "host/file_services.h"
#include "host/process.h"
#include "driver/driver.h"
#include "driver/end_run.h"
#include "failure/out_of_memory.h"
#include "list/list_file_name.h"
#include "driver/usage.h"

int main(int argc, char** argv) {
  KeepMemoryReserve(EndOutOfMemory);
  const std::string commandTail = CommandTail(argc, argv);
  if (const std::optional<int> status = AnswerOption(commandTail)) return *status;
  const std::unique_ptr<host::FileServices> files = host::HostFiles();
  // The process's end lets the places' handles go, all at once.
  std::exit(RunProgram(*files, commandTail));
}
