// The list file's name, as both programs take it from a command tail.
#pragma once

#include <string>
#include <string_view>

/// The command tail: the program's arguments joined by single blanks, as
/// the text after the program name on a DOS command line.
std::string CommandTail(int argc, const char* const* argv);

/// The list file name as typed in the command tail: leading blanks
/// skipped, the bytes up to the first CR or NUL.
std::string ListFileNameAsTyped(std::string_view commandTail);

/// The list file name made from the command tail: ListFileNameAsTyped with
/// a-z turned into A-Z.
std::string ListFileName(std::string_view commandTail);
