#include "host/process.h"
#include "driver/driver.h"
#include "driver/usage.h"

int main(int argc, char** argv) {
  const std::string commandTail = host::CommandTail(argc, argv);
  if (const std::optional<int> status = AnswerOption(commandTail)) return *status;
  return RunProgram(commandTail);
}
