/* Times commands side by side, one run of each in turn, so that whatever
 * load the machine is under falls on all of them alike: a turn runs every
 * command once, the next turn runs them in the reverse order.  Each run's
 * standard output goes to the --output file, its standard input and error
 * to /dev/null.  Writes the figures as hyperfine's --export-csv does
 * (command,mean,stddev,median,user,system,min,max; seconds), so that
 * bench/run reads either.
 *
 *   alternate --runs N [--warmup W] --output FILE --export-csv CSV \
 *             -n NAME COMMAND [-n NAME COMMAND ...]
 *
 * A COMMAND is split at blanks; a part in single quotes is kept whole. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

enum { kMaxCommands = 16, kMaxWords = 64 };

struct command {
  const char *name;
  char *words[kMaxWords + 1];
  double *wall, user, system;
};

static void fail(const char *what) {
  fprintf(stderr, "alternate: %s%s%s\n", what, errno ? ": " : "", errno ? strerror(errno) : "");
  exit(2);
}

/* Splits TEXT (modified) into WORDS at blanks, keeping a single-quoted part whole. */
static void split(char *text, char **words) {
  int n = 0;
  char *out = text;
  for (char *in = text; *in;) {
    while (*in == ' ') in++;
    if (!*in) break;
    if (n == kMaxWords) fail("a command of too many words");
    words[n++] = out;
    for (int quoted = 0; *in && (quoted || *in != ' '); in++)
      if (*in == '\'') quoted = !quoted;
      else *out++ = *in;
    if (*in) in++;
    *out++ = '\0';
  }
  if (n == 0) fail("an empty command");
  words[n] = NULL;
}

static double now(void) {
  struct timespec t;
  if (clock_gettime(CLOCK_MONOTONIC, &t) != 0) fail("clock_gettime");
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static double seconds(struct timeval t) { return (double)t.tv_sec + (double)t.tv_usec / 1e6; }

/* Runs C once; adds its CPU time to C's and returns its wall time. */
static double run(struct command *c, const posix_spawn_file_actions_t *streams) {
  const double start = now();
  pid_t pid;
  int status;
  struct rusage usage;
  if ((errno = posix_spawnp(&pid, c->words[0], streams, NULL, c->words, environ)) != 0) fail(c->words[0]);
  if (wait4(pid, &status, 0, &usage) != pid) fail("wait4");
  const double wall = now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "alternate: %s: the command failed (status %d)\n", c->name, status);
    exit(2);
  }
  c->user += seconds(usage.ru_utime);
  c->system += seconds(usage.ru_stime);
  return wall;
}

static int compare(const void *a, const void *b) {
  const double x = *(const double *)a, y = *(const double *)b;
  return (x > y) - (x < y);
}

int main(int argc, char **argv) {
  struct command commands[kMaxCommands];
  int n = 0;
  long runs = 0, warmup = 0;
  const char *output = NULL, *csv = NULL;
  for (int i = 1; i < argc; i++) {
    if (i + 1 >= argc) fail("an option without its value");
    if (strcmp(argv[i], "--runs") == 0) runs = atol(argv[++i]);
    else if (strcmp(argv[i], "--warmup") == 0) warmup = atol(argv[++i]);
    else if (strcmp(argv[i], "--output") == 0) output = argv[++i];
    else if (strcmp(argv[i], "--export-csv") == 0) csv = argv[++i];
    else if (strcmp(argv[i], "-n") == 0 && i + 2 < argc) {
      if (n == kMaxCommands) fail("too many commands");
      commands[n] = (struct command){.name = argv[i + 1]};
      split(argv[i + 2], commands[n].words);
      n++;
      i += 2;
    } else {
      errno = 0;
      fail("usage: alternate --runs N [--warmup W] --output FILE --export-csv CSV -n NAME COMMAND ...");
    }
  }
  errno = 0;
  if (runs <= 0 || warmup < 0 || !output || !csv || n == 0) fail("--runs, --output, --export-csv and a command are needed");
  for (int k = 0; k < n; k++)
    if (!(commands[k].wall = calloc((size_t)runs, sizeof(double)))) fail("calloc");

  posix_spawn_file_actions_t streams;
  if (posix_spawn_file_actions_init(&streams) != 0 ||
      posix_spawn_file_actions_addopen(&streams, 0, "/dev/null", O_RDONLY, 0) != 0 ||
      posix_spawn_file_actions_addopen(&streams, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644) != 0 ||
      posix_spawn_file_actions_addopen(&streams, 2, "/dev/null", O_WRONLY, 0) != 0)
    fail("posix_spawn_file_actions");

  for (long turn = -warmup; turn < runs; turn++) {
    for (int k = 0; k < n; k++) {
      struct command *c = &commands[(turn & 1) ? n - 1 - k : k];
      const double wall = run(c, &streams);
      if (turn >= 0) c->wall[turn] = wall;
    }
    if (turn == -1)  /* the warm-up's CPU time is not counted */
      for (int k = 0; k < n; k++) commands[k].user = commands[k].system = 0;
  }

  FILE *out = fopen(csv, "w");
  if (!out) fail(csv);
  fprintf(out, "command,mean,stddev,median,user,system,min,max\n");
  for (int k = 0; k < n; k++) {
    struct command *c = &commands[k];
    double sum = 0, squares = 0;
    for (long i = 0; i < runs; i++) sum += c->wall[i];
    const double mean = sum / (double)runs;
    for (long i = 0; i < runs; i++) squares += (c->wall[i] - mean) * (c->wall[i] - mean);
    qsort(c->wall, (size_t)runs, sizeof(double), compare);
    const double median = runs % 2 ? c->wall[runs / 2] : (c->wall[runs / 2 - 1] + c->wall[runs / 2]) / 2;
    fprintf(out, "%s,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f,%.9f\n", c->name, mean,
            runs > 1 ? sqrt(squares / (double)(runs - 1)) : 0.0, median, c->user / (double)runs,
            c->system / (double)runs, c->wall[0], c->wall[runs - 1]);
  }
  if (fclose(out) != 0) fail(csv);
  return 0;
}
