#include "host/process.h"
#include "driver/driver.h"
#include "driver/usage.h"

int main(int argc, char** argv) {
  const std::string commandTail = host::CommandTail(argc, argv);
  if (AnswerOption(commandTail)) return 0;
  return RunProgram(commandTail);
}
