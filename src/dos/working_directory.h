// Where a DOS name without a drive or a leading backslash is looked for.
#pragma once

#include <string>

namespace dos {

/// The working directory as the host spells it, from which relative names
/// are resolved; empty when the host cannot report it.
std::string WorkingDirectory();

}  // namespace dos
