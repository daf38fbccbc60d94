/*
 * Resolves "." to a host path, falling back on host::WorkingDirectoryName when that fails.
 */
#include "dos/working_directory.h"

#include "host/process.h"

namespace dos {

std::string WorkingDirectory(host::FileServices& files) {
  host::Place place;
  return files.Resolve(nullptr, ".", place).ok() ? place.path : host::WorkingDirectoryName();
}

}  // namespace dos
