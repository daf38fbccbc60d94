// A preload that hands out reads in pieces, as some file systems do (FUSE
// with direct_io, network mounts): every read(2) of a file under directory
// SHORT_READS_UNDER asks for at most SHORT_READS_BYTES bytes.  Other files
// are read as asked.
//   LD_PRELOAD=.../libshort_reads.so SHORT_READS_UNDER=/dir/ SHORT_READS_BYTES=1000 kestrune ...
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using ReadCall = ssize_t (*)(int, void*, size_t);

// The most a read under the directory asks for; `count` elsewhere.
size_t Shortened(int fd, size_t count) {
  const char* under = std::getenv("SHORT_READS_UNDER");
  const char* bytes = std::getenv("SHORT_READS_BYTES");
  if (under == nullptr || bytes == nullptr) return count;
  char path[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
  if (n <= 0) return count;
  path[n] = '\0';
  if (std::strncmp(path, under, std::strlen(under)) != 0) return count;
  const size_t most = std::strtoul(bytes, nullptr, 10);
  return most != 0 && most < count ? most : count;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  static const auto real = reinterpret_cast<ReadCall>(dlsym(RTLD_NEXT, "read"));
  return real(fd, buffer, Shortened(fd, count));
}

// A build with _FORTIFY_SOURCE reads through the checked entry.
extern "C" ssize_t __read_chk(int fd, void* buffer, size_t count, size_t) {
  return read(fd, buffer, count);
}
