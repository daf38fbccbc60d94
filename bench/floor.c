/* The least a run costs: the same job with the same safety as kestrune,
 * and nothing else.  Reads the rotation list named by its argument (one
 * field a line, each ended by CR LF: count, mode keyword, target base,
 * entry names), draws an entry from the time of day and replaces each
 * target through a new file created exclusively beside it, copied in
 * 4096-byte blocks, stamped with the source's modification time, given
 * the old screen's owner and attributes and renamed over the target.
 *
 * The safety is the run's: the standard streams held, the break keys and
 * the ending signals taken (a signal removes the stand-in), every name
 * resolved once from a held directory handle, a part at a time without
 * following a link, its last part tried as written and then in lower case,
 * what is opened compared with what was looked at, the write permission of
 * the target and of its directory asked, the targets' directory locked
 * against other runs for both copies, and, for a run as root on a list of
 * root's, every directory above the list judged.  What it leaves out is
 * the DOS program's own: no drive letters, devices, links, stand-in modes
 * or messages.  Exit code 1 on any failure, so that the
 * bench sees a broken kit.
 *
 * Variants: -DFLOOR_BARE names each file by its path, asks nothing and
 * carries no attribute (what the safety costs); -DFLOOR_IN_PLACE writes
 * each target where it stands (no stand-in, no rename: what the safe
 * replacement costs); -DFLOOR_TAKE_ON first takes on the account of the
 * list's owner, where the list is not root's (the account database, its
 * groups, gid and uid), as a root run does; -DFLOOR_CASE_BLIND finds a last
 * part spelled otherwise by listing its directory, once a run. */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

enum { kBlock = 4096, kMaxEntries = 25, kNameLetters = 12, kName = 256 };

static char list[8192];
static unsigned char block[kBlock];
/* The stand-in an ending signal removes. */
static volatile sig_atomic_t armed;
static int armed_dir;
static char armed_name[4096];

#ifndef FLOOR_BARE
static void end_by_signal(int signal) {
  if (armed) (void)unlinkat(armed_dir, armed_name, 0);
  struct sigaction fallback = {.sa_handler = SIG_DFL};
  sigaction(signal, &fallback, NULL);
  raise(signal);
}

static int here; /* the working directory, held */

static void take_signals(void) {
  static const int ending[] = {SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                               SIGPROF, SIGIO,   SIGPWR,  SIGSYS,  SIGTRAP, SIGXCPU, SIGSTKFLT};
  struct sigaction ignore = {.sa_handler = SIG_IGN}, end = {.sa_handler = end_by_signal};
  sigemptyset(&end.sa_mask);
  for (size_t i = 0; i < sizeof ending / sizeof *ending; ++i) sigaddset(&end.sa_mask, ending[i]);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&end.sa_mask, s);
  sigaction(SIGINT, &ignore, NULL);
  sigaction(SIGPIPE, &ignore, NULL);
  sigaction(SIGXFSZ, &ignore, NULL);
  for (size_t i = 0; i < sizeof ending / sizeof *ending; ++i) sigaction(ending[i], &end, NULL);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaction(s, &end, NULL);
}
#endif

/* The next CR LF line of the list, NUL-terminated in place. */
static char *next_field(char **at) {
  char *start = *at;
  char *end = strstr(start, "\r\n");
  if (end == NULL) return NULL;
  *end = '\0';
  *at = end + 2;
  return start;
}

static int same_file(const struct stat *a, const struct stat *b) {
  return a->st_dev == b->st_dev && a->st_ino == b->st_ino;
}

#ifdef FLOOR_BARE
/* `base` + `extension`, its parts in lower case, '/' for '\': the path. */
static int resolve(const char *base, const char *extension, int *dir, char *last, int *fd, struct stat *st) {
  int n = snprintf(last, 4096, "%s%s", base, extension);
  if (n < 0 || n >= 4096) return -1;
  for (char *c = last; *c; ++c) {
    if (*c == '\\') *c = '/';
    else if (*c >= 'A' && *c <= 'Z') *c = (char)(*c - 'A' + 'a');
  }
  *dir = AT_FDCWD;
  *fd = -1;
  if (stat(last, st) != 0) st->st_mode = 0;
  return 0;
}
#else
/* Opens `name` (O_PATH, no link followed) in directory `at` as written,
 * else in lower case, else (CASE_BLIND) as its directory's listing spells
 * it; `name` becomes the spelling found.  The descriptor, or -1. */
static int find_part(int at, char *name, struct stat *st) {
  int fd = openat(at, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    char small[kName];
    size_t n = strlen(name);
    if (n >= kName) return -1;
    for (size_t i = 0; i <= n; ++i) small[i] = (char)(name[i] >= 'A' && name[i] <= 'Z' ? name[i] - 'A' + 'a' : name[i]);
    if (strcmp(small, name) != 0 && (fd = openat(at, small, O_PATH | O_NOFOLLOW | O_CLOEXEC)) >= 0) strcpy(name, small);
  }
#ifdef FLOOR_CASE_BLIND
  /* The kit keeps every file that needs it in one directory: listed once. */
  static char names[1 << 20];
  static size_t used;
  if (fd < 0 && errno == ENOENT) {
    if (used == 0) {
      int listing = openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      DIR *directory = listing < 0 ? NULL : fdopendir(listing);
      if (directory == NULL) return -1;
      for (struct dirent *entry; (entry = readdir(directory)) != NULL;) {
        size_t length = strlen(entry->d_name) + 1;
        if (used + length > sizeof names) break;
        memcpy(names + used, entry->d_name, length);
        used += length;
      }
      (void)closedir(directory);
    }
    for (size_t i = 0; i < used; i += strlen(names + i) + 1)
      if (strcasecmp(names + i, name) == 0) {
        strcpy(name, names + i);
        fd = openat(at, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        break;
      }
  }
#endif
  if (fd >= 0 && fstat(fd, st) != 0) {
    (void)close(fd);
    return -1;
  }
  return fd;
}

/* Resolves `base` + `extension` ('\'-separated) from the working
 * directory: its directory held in *dir, its last part's spelling in
 * `last`, what is there in *fd (-1: nothing) and *st.  0, or -1 when a
 * directory on the way is missing. */
static int resolve(const char *base, const char *extension, int *dir, char *last, int *fd, struct stat *st) {
  char name[4096];
  int n = snprintf(name, sizeof name, "%s%s", base, extension);
  if (n < 0 || (size_t)n >= sizeof name) return -1;
  int at = here;
  char *part = name;
  for (char *slash; (slash = strchr(part, '\\')) != NULL; part = slash + 1) {
    *slash = '\0';
    if (strlen(part) >= kName) return -1;
    char spelled[kName];
    strcpy(spelled, part);
    struct stat way;
    int next = find_part(at, spelled, &way);
    if (next < 0 || !S_ISDIR(way.st_mode)) return -1;
    at = next;
  }
  if (strlen(part) >= kName) return -1;
  strcpy(last, part);
  *dir = at;
  *fd = find_part(at, last, st);
  if (*fd < 0) st->st_mode = 0;
  return 0;
}

/* Gives open file `to` the attributes of `from`, and no others. */
static int give_attributes(int from, int to) {
  char names[4096], value[4096], own[4096];
  ssize_t n = flistxattr(from, names, sizeof names);
  if (n < 0) return errno == ENOTSUP ? 0 : -1;
  for (ssize_t at = 0; at < n; at += (ssize_t)strlen(names + at) + 1) {
    ssize_t size = fgetxattr(from, names + at, value, sizeof value);
    if (size < 0 || fsetxattr(to, names + at, value, (size_t)size, 0) != 0) return -1;
  }
  ssize_t m = flistxattr(to, own, sizeof own);
  for (ssize_t at = 0; at < m; at += (ssize_t)strlen(own + at) + 1) {
    int kept = 0;
    for (ssize_t i = 0; i < n && !kept; i += (ssize_t)strlen(names + i) + 1) kept = strcmp(names + i, own + at) == 0;
    if (!kept && fremovexattr(to, own + at) != 0) return -1;
  }
  return 0;
}

/* For a run as root on a list of root's: every directory from the list's
 * up to / is root's and no other account may write it (a sticky one
 * aside).  0 when it is so. */
static int judge_list(int dir) {
  struct stat st, up;
  if (fstat(dir, &st) != 0) return -1;
  for (;;) {
    if (st.st_uid != 0 || ((st.st_mode & 022) && !(st.st_mode & S_ISVTX))) return -1;
    int parent = openat(dir, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0 || fstat(parent, &up) != 0) return -1;
    if (same_file(&up, &st)) return 0;
    dir = parent;
    st = up;
  }
}
#endif

static int copy_blocks(int from, int to) {
  for (;;) {
    ssize_t got = read(from, block, kBlock);
    if (got < 0) return -1;
    if (got == 0) return 0;
    for (ssize_t put = 0; put < got;) {
      ssize_t n = write(to, block + put, (size_t)(got - put));
      if (n <= 0) return -1;
      put += n;
    }
    if (got < kBlock) return 0;
  }
}

/* The stand-in's name beside `target` (its directory's part of it, where
 * it is a path), from the letters of a fresh draw. */
static int stand_in_name(char *out, const char *target) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char seed[kNameLetters];
  if (getrandom(seed, sizeof seed, 0) != (ssize_t)sizeof seed) return -1;
  const char *slash = strrchr(target, '/');
  int way = slash == NULL ? 0 : (int)(slash - target + 1);
  char tail[kNameLetters + 1];
  for (int i = 0; i < kNameLetters; ++i) tail[i] = letters[seed[i] % 36];
  tail[kNameLetters] = '\0';
  snprintf(out, 4096, "%.*s.floor-%s", way, target, tail);
  return 0;
}

/* Opens the file looked at in `dir` as `last` for reading, if it is still
 * the one looked at (`st`). */
static int open_looked_at(int dir, const char *last, const struct stat *st) {
  struct stat opened;
  int fd = openat(dir, last, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0 && (fstat(fd, &opened) != 0 || !same_file(&opened, st))) {
    (void)close(fd);
    return -1;
  }
  return fd;
}

/* Replaces target `base` + `extension` by a copy of source `entry` +
 * `extension`; 0 when done, -1 with the target untouched otherwise. */
static int replace(const char *entry, const char *base, const char *extension) {
  int sdir, tdir, held, target;
  char slast[4096], tlast[4096], stand_in[4096];
  struct stat in, out;
  if (resolve(entry, extension, &sdir, slast, &held, &in) != 0 || !S_ISREG(in.st_mode)) return -1;
  int from = open_looked_at(sdir, slast, &in);
  if (from < 0) return -1;
  if (resolve(base, extension, &tdir, tlast, &target, &out) != 0 || !S_ISREG(out.st_mode) ||
      (out.st_mode & 0222) == 0 || same_file(&in, &out))
    goto failed;
#ifndef FLOOR_BARE
  if (faccessat(tdir, ".", W_OK, AT_EACCESS) != 0 ||
      faccessat(tdir, tlast, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
    goto failed;
  /* Runs at once (a board's nodes) replace the targets one after the
   * other: the directory's lock is held to the end of the run. */
  static int locked = -1;
  if (locked < 0 && ((locked = openat(tdir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0 ||
                     flock(locked, LOCK_EX | LOCK_NB) != 0))
    goto failed;
#endif
  int to = -1;
#ifdef FLOOR_IN_PLACE
  /* The unsafe variant, for the bench's price of the stand-in: the target
   * is truncated and written where it stands. */
  to = openat(tdir, tlast, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (to < 0) goto failed;
  if (copy_blocks(from, to) != 0) {
    (void)close(to);
    goto failed;
  }
  const struct timespec in_place[2] = {{0, UTIME_OMIT}, in.st_mtim};
  (void)futimens(to, in_place);
  (void)close(from);
  return close(to) == 0 ? 0 : -1;
#endif
  for (int attempt = 0; to < 0 && attempt < 8; ++attempt) {
    if (stand_in_name(stand_in, tlast) != 0) goto failed;
    armed_dir = tdir;
    strcpy(armed_name, stand_in);
    armed = 1;
    to = openat(tdir, stand_in, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, out.st_mode & 0777);
    if (to < 0 && errno != EEXIST) goto failed;
  }
  if (to < 0) goto failed;
  struct stat made;
  if (fstat(to, &made) != 0) goto abandon;
#ifndef FLOOR_BARE
  /* The old screen's owner and group, where they differ (a run as root). */
  if ((made.st_uid != out.st_uid || made.st_gid != out.st_gid) && fchown(to, out.st_uid, out.st_gid) != 0 &&
      geteuid() == 0)
    goto abandon;
  int old = open_looked_at(tdir, tlast, &out);
  if (old < 0 || give_attributes(old, to) != 0) goto abandon;
  (void)close(old);
#endif
  if (copy_blocks(from, to) != 0) goto abandon;
  (void)close(from);
  from = -1;
  const struct timespec stamp[2] = {{0, UTIME_OMIT}, in.st_mtim};
  (void)futimens(to, stamp);
  int closed = close(to);
  to = -1;
  if (closed != 0 || renameat(tdir, stand_in, tdir, tlast) != 0) goto abandon;
  armed = 0;
  return 0;
abandon:
  if (to >= 0) (void)close(to);
  (void)unlinkat(tdir, stand_in, 0);
  armed = 0;
failed:
  if (from >= 0) (void)close(from);
  return -1;
}

#ifdef FLOOR_TAKE_ON
/* Takes on the account of the owner of the list held in `fd`, where root
 * runs and the list is another account's: its groups, gid and uid. */
static int take_on_owner(int fd) {
  struct stat st;
  if (geteuid() != 0 || fstat(fd, &st) != 0 || st.st_uid == 0) return 0;
  static char buffer[16384];
  struct passwd entry, *found = NULL;
  if (getpwuid_r(st.st_uid, &entry, buffer, sizeof buffer, &found) != 0 || found == NULL) return -1;
  gid_t groups[64];
  int count = 64;
  if (getgrouplist(entry.pw_name, entry.pw_gid, groups, &count) < 0) return -1;
  if (setgroups((size_t)count, groups) != 0 || setresgid(entry.pw_gid, entry.pw_gid, entry.pw_gid) != 0 ||
      setresuid(st.st_uid, st.st_uid, st.st_uid) != 0)
    return -1;
  return 0;
}
#endif

int main(int argc, char **argv) {
  if (argc != 2) return 1;
#ifndef FLOOR_BARE
  struct pollfd streams[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  if (poll(streams, 3, 0) < 0) return 1;
  for (int i = 0; i < 3; ++i)
    if (streams[i].revents & POLLNVAL) (void)open("/dev/null", O_RDWR);
  take_signals();
#endif
  static const char banner[] = "+--------------------+\r\n| Kestrune floor run |\r\n+--------------------+\r\n";
  if (write(STDOUT_FILENO, banner, sizeof banner - 1) != (ssize_t)(sizeof banner - 1)) return 1;

  int dir, fd;
  char last[4096];
  struct stat st;
#ifndef FLOOR_BARE
  if ((here = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)) < 0) return 1;
#endif
  if (resolve(argv[1], "", &dir, last, &fd, &st) != 0 || !S_ISREG(st.st_mode)) return 1;
  fd = openat(dir, last, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 1;
#ifndef FLOOR_BARE
  struct stat opened;
  if (fstat(fd, &opened) != 0 || !same_file(&opened, &st)) return 1;
  if (geteuid() == 0 && opened.st_uid == 0 && judge_list(dir) != 0) return 1;
#endif
#ifdef FLOOR_TAKE_ON
  if (take_on_owner(fd) != 0) return 1;
#endif
  ssize_t size = read(fd, list, sizeof list - 1);
  (void)close(fd);
  if (size <= 0) return 1;

  char *at = list;
  char *count_field = next_field(&at), *mode = next_field(&at), *base = next_field(&at);
  if (count_field == NULL || mode == NULL || base == NULL) return 1;
  int count = 0;
  if (sscanf(count_field, "%d", &count) != 1 || count < 1 || count > kMaxEntries) return 1;
  char *entries[kMaxEntries];
  for (int i = 0; i < count; ++i)
    if ((entries[i] = next_field(&at)) == NULL) return 1;

  const char *first = "", *second = "";
  if (strcasecmp(mode, "BOTH") == 0) first = ".bbs", second = ".scr";
  else if (strcasecmp(mode, "SCR") == 0) first = second = ".scr";
  else if (strcasecmp(mode, "BBS") == 0) first = second = ".bbs";

  /* The time of day to the hundredth picks the entry. */
  struct timespec now;
  struct tm local;
  clock_gettime(CLOCK_REALTIME, &now);
  localtime_r(&now.tv_sec, &local);
  long hundredths = ((local.tm_hour * 60L + local.tm_min) * 60 + local.tm_sec) * 100 + now.tv_nsec / 10000000;
  const char *entry = entries[hundredths % count];

  int failed = replace(entry, base, first) != 0;
  failed |= replace(entry, base, second) != 0;
  return failed;
}
