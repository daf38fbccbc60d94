// The two options a Linux user reaches for first, --help and --version.
// Only a command tail that is exactly one of them is an option; any other
// tail names the list file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

/// What the program prints for `commandTail` instead of running: the usage
/// text for "--help", the version for "--version", nothing for any other
/// tail.
std::optional<std::string> OptionAnswer(std::string_view commandTail);

/// Prints OptionAnswer's text to standard output, if there is one, and
/// then gives the program's exit status: 0, or 1 when standard output did
/// not take the text (a line on standard error says why).  Nothing for a
/// tail that is no option: the program runs.
std::optional<int> AnswerOption(std::string_view commandTail);
