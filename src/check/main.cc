#include "check/check_program.h"

int main(int argc, char** argv) {
  const std::unique_ptr<host::FileServices> files = host::HostFiles();
  return RunCheck(*files, std::vector<std::string>(argv + 1, argv + argc));
}
