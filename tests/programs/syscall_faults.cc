// A preload that fails one system call of the file layer: the Nth call
// (SYSCALL_FAULT_AT=N) among those below, on any descriptor but the
// standard streams, fails with errno SYSCALL_FAULT_ERRNO (EIO unless
// given) and does nothing.  Without SYSCALL_FAULT_AT nothing fails.  At
// exit the number of calls counted, and the name of the call failed, if
// one was, are written to SYSCALL_FAULT_COUNT, if set, so that a test can
// try every one of them in turn.
//   LD_PRELOAD=.../libsyscall_faults.so SYSCALL_FAULT_AT=7 SYSCALL_FAULT_ERRNO=13 kestrune ...
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

long counted = 0;
const char* failed = "";

// True when this call of `name` is the one to fail; errno is then set.
bool Fails(const char* name, int fd = -1) {
  if (fd >= 0 && fd <= 2) return false;  // the console's streams: their loss is DOS's too
  ++counted;
  static const char* at = std::getenv("SYSCALL_FAULT_AT");
  if (at == nullptr || std::strtol(at, nullptr, 10) != counted) return false;
  static const char* err = std::getenv("SYSCALL_FAULT_ERRNO");
  errno = err ? static_cast<int>(std::strtol(err, nullptr, 10)) : EIO;
  failed = name;
  return true;
}

template <class Call>
Call Real(const char* name) {
  return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

struct Count {
  ~Count() {
    if (const char* path = std::getenv("SYSCALL_FAULT_COUNT"))
      if (FILE* out = std::fopen(path, "w")) {
        std::fprintf(out, "%ld %s\n", counted, failed);
        std::fclose(out);
      }
  }
} count;

}  // namespace

// Each wrapper fails as the call would, or passes it on.
#define PASS_ON(result, name, signature, fd, ...)                    \
  extern "C" result name signature {                                 \
    static const auto real = Real<result(*) signature>(#name);       \
    if (Fails(#name, fd)) return static_cast<result>(-1);                   \
    return real(__VA_ARGS__);                                        \
  }

extern "C" int openat(int at, const char* name, int flags, ...) {
  static const auto real = Real<int (*)(int, const char*, int, ...)>("openat");
  va_list args;
  va_start(args, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  va_end(args);
  if (Fails("openat")) return -1;
  return real(at, name, flags, mode);
}

// openat2 has no wrapper of its own: it is called through syscall().
extern "C" long syscall(long number, ...) {
  static const auto real = Real<long (*)(long, ...)>("syscall");
  va_list args;
  va_start(args, number);
  long a[6];
  for (long& arg : a) arg = va_arg(args, long);
  va_end(args);
  if (number == SYS_openat2 && Fails("openat2")) return -1;
  return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

PASS_ON(int, statx, (int at, const char* name, int flags, unsigned mask, struct statx* st), -1, at, name, flags,
        mask, st)
PASS_ON(ssize_t, readlinkat, (int at, const char* name, char* buffer, size_t size), -1, at, name, buffer, size)
PASS_ON(ssize_t, read, (int fd, void* buffer, size_t size), fd, fd, buffer, size)
PASS_ON(ssize_t, write, (int fd, const void* buffer, size_t size), fd, fd, buffer, size)
PASS_ON(int, close, (int fd), fd, fd)
PASS_ON(int, ftruncate, (int fd, off_t size), fd, fd, size)
PASS_ON(int, renameat, (int from, const char* fromName, int to, const char* toName), -1, from, fromName, to, toName)
PASS_ON(int, unlinkat, (int at, const char* name, int flags), -1, at, name, flags)
PASS_ON(int, faccessat, (int at, const char* name, int mode, int flags), -1, at, name, mode, flags)
PASS_ON(int, fchown, (int fd, uid_t owner, gid_t group), fd, fd, owner, group)
PASS_ON(int, fchmod, (int fd, mode_t mode), fd, fd, mode)
PASS_ON(int, futimens, (int fd, const struct timespec* times), fd, fd, times)
PASS_ON(int, fstatfs, (int fd, struct statfs* fs), fd, fd, fs)
PASS_ON(ssize_t, listxattr, (const char* path, char* list, size_t size), -1, path, list, size)
PASS_ON(ssize_t, getxattr, (const char* path, const char* name, void* value, size_t size), -1, path, name, value,
        size)
PASS_ON(ssize_t, flistxattr, (int fd, char* list, size_t size), fd, fd, list, size)
PASS_ON(ssize_t, fgetxattr, (int fd, const char* name, void* value, size_t size), fd, fd, name, value, size)
PASS_ON(int, fsetxattr, (int fd, const char* name, const void* value, size_t size, int flags), fd, fd, name, value,
        size, flags)
PASS_ON(int, fremovexattr, (int fd, const char* name), fd, fd, name)
PASS_ON(int, scandirat,
        (int at, const char* name, struct dirent*** entries, int (*keep)(const struct dirent*),
         int (*order)(const struct dirent**, const struct dirent**)),
        -1, at, name, entries, keep, order)

// A build with _FORTIFY_SOURCE reads through the checked entry.
extern "C" ssize_t __read_chk(int fd, void* buffer, size_t size, size_t) { return read(fd, buffer, size); }
