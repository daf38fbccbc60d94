#include "check/check_program.h"

int main(int argc, char** argv) { return RunCheck(std::vector<std::string>(argv + 1, argv + argc)); }
