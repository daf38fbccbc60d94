/*
 * Joins the arguments into one tail and cuts the list file's name out of it.
 */
#include "list/list_file_name.h"

#include "ground/letter_case.h"

std::string CommandTail(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

std::string ListFileNameAsTyped(std::string_view commandTail) {
  size_t start = commandTail.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  std::string_view rest = commandTail.substr(start);
  // The length 2 keeps the NUL in the search set; without it only CR would end the name.
  return std::string(rest.substr(0, rest.find_first_of(std::string_view("\r\0", 2))));
}

std::string ListFileName(std::string_view commandTail) { return UpperCase(ListFileNameAsTyped(commandTail)); }
