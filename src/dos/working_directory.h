// Where a DOS name without a drive or a leading backslash is looked for.
#pragma once

#include <string>

#include "host/file_services.h"

namespace dos {

/// The working directory as the host spells it, from which relative names
/// are resolved.  One the host cannot report (removed, or on the way to it
/// a directory that may not be read) is named as the host names it.
std::string WorkingDirectory(host::FileServices& files);

}  // namespace dos
