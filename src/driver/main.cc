#include "dos/process.h"
#include "driver/driver.h"

int main(int argc, char** argv) { return RunProgram(dos::CommandTail(argc, argv)); }
