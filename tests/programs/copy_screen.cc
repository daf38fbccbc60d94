// Copies one file over another with CopyFile and exits with the result
// (255 for -1), so that a test can run one copy as another user.
//   copy_screen SOURCE TARGET
#include <cstdio>
#include <string>

#include "rotate/copy_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: copy_screen SOURCE TARGET\n", stderr);
    return 2;
  }
  int16_t result = 0;
  CopyFile(*host::HostFiles(), argv[1], argv[2], result);
  return result & 0xFF;
}
