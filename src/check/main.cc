#include "check/check_program.h"
#include "failure/out_of_memory.h"

int main(int argc, char** argv) {
  // Set up first, so that the reserve is in place before the file services are created.
  KeepMemoryReserve(CheckOutOfMemory);
  const std::unique_ptr<host::FileServices> files = host::HostFiles(host::Lookups::kListed);
  return RunCheck(*files, std::vector<std::string>(argv + 1, argv + argc));
}
