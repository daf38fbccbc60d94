/* The least a run costs: the same job and the same safety as kestrune, with
 * nothing else.  Reads the rotation list named by its argument (one field a
 * line, each ended by CR LF: count, mode keyword, target base, entry names),
 * draws an entry from the time of day and replaces each target through a
 * new file created exclusively beside it, copied in 4096-byte blocks,
 * stamped with the source's modification time and renamed over the target.
 * Names are taken in lower case with '/' for '\', as the bench's kit spells
 * its files.  No case-blind look-up, no devices, no symbolic links, no
 * owner change: the bench measures kestrune against this.  Exit code 1 on
 * any failure, so that the bench sees a broken kit.  Built with
 * -DFLOOR_IN_PLACE it writes each target in place instead (no stand-in, no
 * rename), which is what the safe replacement costs. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { kBlock = 4096, kMaxEntries = 25, kNameLetters = 12 };

static char list[8192];
static unsigned char block[kBlock];
static unsigned char chance[2 * kNameLetters];

/* The next CR LF line of the list, NUL-terminated in place. */
static char *next_field(char **at) {
  char *start = *at;
  char *end = strstr(start, "\r\n");
  if (end == NULL) return NULL;
  *end = '\0';
  *at = end + 2;
  return start;
}

/* `base` + `extension` in host spelling, into `out` of `size` bytes. */
static int host_name(char *out, size_t size, const char *base, const char *extension) {
  int n = snprintf(out, size, "%s%s", base, extension);
  if (n < 0 || (size_t)n >= size) return -1;
  for (char *c = out; *c; ++c) {
    if (*c == '\\') *c = '/';
    else if (*c >= 'A' && *c <= 'Z') *c = (char)(*c - 'A' + 'a');
  }
  return 0;
}

/* The stand-in's name beside `target`, from the letters of `seed`. */
static void stand_in_name(char *out, size_t size, const char *target, const unsigned char *seed) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  const char *slash = strrchr(target, '/');
  int directory = slash == NULL ? 0 : (int)(slash - target + 1);
  char tail[kNameLetters + 1];
  for (int i = 0; i < kNameLetters; ++i) tail[i] = letters[seed[i] % 36];
  tail[kNameLetters] = '\0';
  snprintf(out, size, "%.*s.floor-%s", directory, target, tail);
}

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

/* Replaces `target` by a copy of `source`; 0 when done, -1 with the target
 * untouched otherwise. */
static int replace(const char *source, const char *target, unsigned char *seed) {
  int from = open(source, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (from < 0) return -1;
  struct stat in, out;
  int to = -1;
  char stand_in[4096 + 32];
  if (fstat(from, &in) != 0 || stat(target, &out) != 0 || !S_ISREG(out.st_mode) ||
      (out.st_mode & 0222) == 0 || (in.st_dev == out.st_dev && in.st_ino == out.st_ino))
    goto failed;
#ifdef FLOOR_IN_PLACE
  /* The unsafe variant, for the bench's price of the stand-in: the target
   * is truncated and written where it stands. */
  to = open(target, O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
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
    if (attempt > 0 && getrandom(seed, kNameLetters, 0) != kNameLetters) goto failed;
    stand_in_name(stand_in, sizeof stand_in, target, seed);
    to = open(stand_in, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, out.st_mode & 07777);
    if (to < 0 && errno != EEXIST) goto failed;
  }
  if (to < 0 || copy_blocks(from, to) != 0) goto abandon;
  const struct timespec stamp[2] = {{0, UTIME_OMIT}, in.st_mtim};
  (void)futimens(to, stamp);
  (void)close(from);
  from = -1;
  int closed = close(to);
  to = -1;
  if (closed != 0 || rename(stand_in, target) != 0) goto abandon;
  return 0;
abandon:
  if (to >= 0) (void)close(to);
  (void)unlink(stand_in);
failed:
  if (from >= 0) (void)close(from);
  return -1;
}

int main(int argc, char **argv) {
  if (argc != 2) return 1;
  int fd = open(argv[1], O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return 1;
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

  static const char banner[] = "+--------------------+\r\n| Kestrune floor run |\r\n+--------------------+\r\n";
  if (write(STDOUT_FILENO, banner, sizeof banner - 1) != (ssize_t)(sizeof banner - 1)) return 1;

  /* The time of day to the hundredth picks the entry. */
  struct timespec now;
  struct tm local;
  clock_gettime(CLOCK_REALTIME, &now);
  localtime_r(&now.tv_sec, &local);
  long hundredths = ((local.tm_hour * 60L + local.tm_min) * 60 + local.tm_sec) * 100 + now.tv_nsec / 10000000;
  const char *entry = entries[hundredths % count];

  if (getrandom(chance, sizeof chance, 0) != (ssize_t)sizeof chance) return 1;
  char source[4096], target[4096];
  int failed = 0;
  if (host_name(source, sizeof source, entry, first) != 0 ||
      host_name(target, sizeof target, base, first) != 0 || replace(source, target, chance) != 0)
    failed = 1;
  if (host_name(source, sizeof source, entry, second) != 0 ||
      host_name(target, sizeof target, base, second) != 0 ||
      replace(source, target, chance + kNameLetters) != 0)
    failed = 1;
  return failed;
}
