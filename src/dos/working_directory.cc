#include "dos/working_directory.h"

#include "host/file_services.h"
#include "host/process.h"

namespace dos {

std::string WorkingDirectory() {
  std::string path;
  return host::Files().CurrentDirectory(path).ok() ? path : host::WorkingDirectoryName();
}

}  // namespace dos
