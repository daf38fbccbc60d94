/*
 * Forms the line from the caller's name and a version fixed at compile time; KESTRUNE_VERSION must
 * expand to a string literal to join its neighbours.
 */
#include "ground/version.h"

std::string VersionLine(std::string_view program) { return std::string(program) + " " KESTRUNE_VERSION "\n"; }
