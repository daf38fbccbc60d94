// This build's version, as both programs print it.
#pragma once

#include <string>
#include <string_view>

/// The line "NAME VERSION", this build's version.
std::string VersionLine(std::string_view program);
