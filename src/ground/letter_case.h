// Letter case as DOS knows it: only the letters a-z have an upper case.
#pragma once

#include <string>
#include <string_view>

/// `c` with a letter a-z turned into A-Z; every other byte unchanged.
char UpperCaseChar(char c);

/// `text` with every letter a-z turned into A-Z and no other byte changed.
std::string UpperCase(std::string_view text);
