// The sweep of bad list files through the built program.
//
//   list_sweep [--files N] [--workers W] [--seed S] [--only I]
//              [--binary PATH] [--compare PATH] [--failures DIR]
//
// Makes N list files (list_mutator.h) and runs the program on each in a
// fresh copy of the screen kit (sweep_kit.h), with the clock frozen at
// 2026-01-01 12:00:00 UTC, standard input from /dev/null, standard output
// to a file and no controlling terminal, then checks the run
// (run_check.h).  A list that names a place outside the kit is made afresh
// (list_model.h).  W worker processes share the lists.  Every broken rule
// is printed with the list's number, and the list is kept in DIR with its
// problems; --only I runs list I alone again and shows what it did.
// --compare runs a second program on each list too, in a fresh kit at the
// same instant, and counts a rule broken where its output, status or
// resulting files (directory dates aside) differ from the first's.  Exit
// code 0 when every run kept every rule.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/banner.h"
#include "host/file_services.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"
#include "sweep/list_model.h"
#include "sweep/list_mutator.h"
#include "sweep/run_check.h"
#include "sweep/sweep_kit.h"

namespace {

constexpr int kAttempts = 100;  // fresh lists tried for one number before giving up

struct Options {
  uint64_t files = 10000;
  unsigned workers = 4;
  uint64_t seed = 1;
  long long only = -1;
  std::string binary = KESTRUNE_BINARY;
  std::string compare;  ///< a second program to run on every list, or empty
  std::string failures = "sweep-failures";
};

struct Stats {
  uint64_t runs = 0, refused = 0, unmade = 0, failed = 0;
  uint64_t silent = 0, copyFailures = 0, limit = 0, noFiles = 0, reports = 0, replaced = 0;
  double slowest = 0;
  std::map<std::string, uint64_t> reportTexts;
};

std::string Banner() {
  std::string banner;
  for (int n = 1; n <= 5; ++n) banner += BannerLine(n) + "\r\n";
  return banner + std::string(80, ' ') + "\r\n";
}

// The real lists the mutations start from: the example kit's and the list
// fuzz target's seeds (the field reader's awkward cases).
std::vector<std::string> BaseLists() {
  std::vector<std::string> lists = {test::ReadFile(std::string(KESTRUNE_SOURCE_DIR) + "/examples/rotate.lst")};
  std::vector<std::string> seeds;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(KESTRUNE_SOURCE_DIR) + "/fuzz/corpus/rotation_list", error))
    seeds.push_back(entry.path().string());
  std::sort(seeds.begin(), seeds.end());
  for (const std::string& seed : seeds) lists.push_back(test::ReadFile(seed));
  return lists;
}

std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) != nullptr ? buffer : path;
}

class Worker {
 public:
  Worker(const Options& options, const std::vector<std::string>& bases)
      : options_(options), bases_(bases), kit_(RealPath(scratch_.path()) + "/kit"), banner_(Banner()) {
    MakeKit();
  }

  void Run(uint64_t index, bool show) {
    sweep::ListModel model;
    std::string list;
    if (!MakeSafeList(index, list, model)) {
      ++stats.unmade;
      return;
    }
    const sweep::Snapshot before = sweep::TakeSnapshot(kit_);
    const sweep::RunFacts run = RunOnce(options_.binary);
    const sweep::Snapshot after = sweep::TakeSnapshot(kit_);
    std::vector<std::string> problems = sweep::CheckRun(run, model, before, after, banner_, kit_);
    Count(run, before, after);
    if (before != after) RebuildKit();
    if (!options_.compare.empty()) Compare(list, run, after, problems);
    if (show) Show(list, run, problems);
    if (!problems.empty()) Keep(index, list, problems);
  }

  Stats stats;

 private:
  bool MakeSafeList(uint64_t index, std::string& list, sweep::ListModel& model) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      list = sweep::MakeList(options_.seed, index, attempt, bases_);
      std::string why;
      if (sweep::AvoidsHardwareDevices(list)) {
        std::ofstream(kit_ + "/" + sweep::kListFile, std::ios::binary | std::ios::trunc) << list;
        model = sweep::ModelList(*host::HostFiles(), "ROTATE.LST");
        if (sweep::SafeToRun(model, kit_, kit_ + "/" + sweep::kListFile, why)) return true;
      }
      ++stats.refused;
    }
    return false;
  }

  // The second program on the same list in a fresh kit: the same output,
  // status and files as the first's run gave.
  void Compare(const std::string& list, const sweep::RunFacts& run, const sweep::Snapshot& after,
               std::vector<std::string>& problems) {
    const std::string listPath = kit_ + "/" + sweep::kListFile;
    std::ofstream(listPath, std::ios::binary | std::ios::trunc) << list;
    // The list's own date too, which a copy of the list passes on.
    const timespec listDates[2] = {{0, UTIME_OMIT}, after.at(sweep::kListFile).modified};
    if (utimensat(AT_FDCWD, listPath.c_str(), listDates, 0) != 0) problems.push_back("cannot date the list again");
    const sweep::Snapshot before = sweep::TakeSnapshot(kit_);
    const sweep::RunFacts other = RunOnce(options_.compare);
    const sweep::Snapshot otherAfter = sweep::TakeSnapshot(kit_);
    if (other.output != run.output)
      problems.push_back("the programs' outputs differ: " + sweep::Shown(run.output, 200) + " and " +
                         sweep::Shown(other.output, 200));
    if (other.errors != run.errors || other.exitCode != run.exitCode || other.signal != run.signal)
      problems.push_back("the programs' errors or statuses differ");
    if (const std::string file = FirstDifference(after, otherAfter); !file.empty())
      problems.push_back("the programs leave " + file + " differently");
    if (before != otherAfter) RebuildKit();
  }

  // The first path whose entry differs between the two snapshots, the
  // dates of directories aside (a run that creates a stand-in dates its
  // directory now).
  static std::string FirstDifference(const sweep::Snapshot& a, const sweep::Snapshot& b) {
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end() || ib != b.end(); ++ia, ++ib) {
      if (ia == a.end()) return ib->first;
      if (ib == b.end() || ia->first != ib->first) return ia->first;
      sweep::EntryState left = ia->second, right = ib->second;
      if (left.type == 'd' && right.type == 'd') left.modified = right.modified = {};
      if (!(left == right))
        return ia->first + " (" + (left.content != right.content ? "bytes" : left.mode != right.mode ? "mode" : "date") +
               ")";
    }
    return {};
  }

  sweep::RunFacts RunOnce(const std::string& binary) {
    const auto start = std::chrono::steady_clock::now();
    const test::RunResult result = test::RunProgram({.args = {sweep::kListArgument},
                                                     .workingDirectory = kit_ + "/" + sweep::kRunDirectory,
                                                     .frozenClock = true,
                                                     .program = binary,
                                                     .timeoutSeconds = sweep::kHangSeconds});
    sweep::RunFacts run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.exitCode = result.exitCode;
    run.signal = result.signal;
    run.output = result.output;
    run.errors = result.errors;
    return run;
  }

  void Count(const sweep::RunFacts& run, const sweep::Snapshot& before, const sweep::Snapshot& after) {
    ++stats.runs;
    stats.slowest = std::max(stats.slowest, run.seconds);
    if (before != after) ++stats.replaced;
    const sweep::OutputShape shape = sweep::ShapeOf(run.output, banner_);
    if (shape.limitLine) ++stats.limit;
    if (shape.noFilesLine) ++stats.noFiles;
    if (shape.copyFailures > 0) ++stats.copyFailures;
    if (!shape.reportText.empty()) {
      ++stats.reports;
      ++stats.reportTexts[shape.reportText];
    }
    if (shape.wellFormed && !shape.limitLine && !shape.noFilesLine && shape.copyFailures == 0 &&
        shape.reportText.empty())
      ++stats.silent;
  }

  void Show(const std::string& list, const sweep::RunFacts& run, const std::vector<std::string>& problems) {
    std::printf("list: %s\nexit code %d, signal %d, %.3f s\noutput after the banner: %s\n", sweep::Shown(list, SIZE_MAX).c_str(),
                run.exitCode, run.signal, run.seconds,
                sweep::Shown(run.output.substr(std::min(run.output.size(), banner_.size())), SIZE_MAX).c_str());
    for (const std::string& problem : problems) std::printf("problem: %s\n", problem.c_str());
    std::fflush(stdout);
  }

  void Keep(uint64_t index, const std::string& list, const std::vector<std::string>& problems) {
    ++stats.failed;
    std::filesystem::create_directories(options_.failures);
    const std::string base = options_.failures + "/list-" + std::to_string(index);
    std::ofstream(base + ".lst", std::ios::binary) << list;
    std::ofstream notes(base + ".txt");
    for (const std::string& problem : problems) {
      notes << problem << "\n";
      std::fprintf(stderr, "list %llu: %s\n", static_cast<unsigned long long>(index), problem.c_str());
    }
  }

  // The model works in the run's directory, as the program does.
  void MakeKit() {
    sweep::BuildKit(kit_);
    if (chdir((kit_ + "/" + sweep::kRunDirectory).c_str()) != 0) throw std::runtime_error("cannot enter the kit");
  }

  void RebuildKit() {
    std::error_code ignored;
    for (auto& entry : std::filesystem::recursive_directory_iterator(kit_, ignored))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(kit_, ignored);
    MakeKit();
  }

  const Options& options_;
  const std::vector<std::string>& bases_;
  test::ScratchDir scratch_;
  std::string kit_;
  std::string banner_;
};

std::string Serialized(const Stats& stats) {
  std::ostringstream out;
  out << stats.runs << ' ' << stats.refused << ' ' << stats.unmade << ' ' << stats.failed << ' ' << stats.silent
      << ' ' << stats.copyFailures << ' ' << stats.limit << ' ' << stats.noFiles << ' ' << stats.reports << ' '
      << stats.replaced << ' ' << stats.slowest << '\n';
  for (const auto& [text, count] : stats.reportTexts) out << count << ' ' << text << '\n';
  return out.str();
}

void AddSerialized(const std::string& text, Stats& total) {
  std::istringstream in(text);
  Stats part;
  in >> part.runs >> part.refused >> part.unmade >> part.failed >> part.silent >> part.copyFailures >> part.limit >>
      part.noFiles >> part.reports >> part.replaced >> part.slowest;
  total.runs += part.runs;
  total.refused += part.refused;
  total.unmade += part.unmade;
  total.failed += part.failed;
  total.silent += part.silent;
  total.copyFailures += part.copyFailures;
  total.limit += part.limit;
  total.noFiles += part.noFiles;
  total.reports += part.reports;
  total.replaced += part.replaced;
  total.slowest = std::max(total.slowest, part.slowest);
  uint64_t count = 0;
  std::string text_;
  while (in >> count && std::getline(in >> std::ws, text_)) total.reportTexts[text_] += count;
}

// Runs the lists of worker `number` in a child process; returns the read
// end of the pipe that brings its figures back.
int StartWorker(const Options& options, const std::vector<std::string>& bases, unsigned number, pid_t& pid) {
  int channel[2];
  if (pipe(channel) != 0) throw std::runtime_error("cannot make a pipe");
  pid = fork();
  if (pid != 0) {
    close(channel[1]);
    return channel[0];
  }
  close(channel[0]);
  // The model's limit line goes nowhere.
  std::freopen("/dev/null", "w", stdout);
  int status = 0;
  try {
    Worker worker(options, bases);
    for (uint64_t index = number; index < options.files; index += options.workers) worker.Run(index, false);
    const std::string figures = Serialized(worker.stats);
    if (write(channel[1], figures.data(), figures.size()) != static_cast<ssize_t>(figures.size())) status = 3;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "worker %u: %s\n", number, error.what());
    status = 3;
  }
  close(channel[1]);
  _exit(status);
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

void PrintSummary(const Options& options, const Stats& total, double seconds) {
  std::printf("list sweep: %llu lists (seed %llu) through %s, %u workers, %.1f s\n",
              static_cast<unsigned long long>(total.runs), static_cast<unsigned long long>(options.seed),
              options.binary.c_str(), options.workers, seconds);
  if (!options.compare.empty()) std::printf("  each list also through %s, compared\n", options.compare.c_str());
  std::printf("  ends: %llu silent rotations, %llu with copy-failure lines, %llu limit lines, %llu nothing to swap, "
              "%llu reports\n",
              static_cast<unsigned long long>(total.silent), static_cast<unsigned long long>(total.copyFailures),
              static_cast<unsigned long long>(total.limit), static_cast<unsigned long long>(total.noFiles),
              static_cast<unsigned long long>(total.reports));
  for (const auto& [text, count] : total.reportTexts)
    std::printf("    %8llu  %s\n", static_cast<unsigned long long>(count), text.c_str());
  std::printf("  runs that replaced a target: %llu; slowest run %.3f s\n", static_cast<unsigned long long>(total.replaced),
              total.slowest);
  std::printf("  lists made afresh because a name reached outside the kit or a hardware device: %llu",
              static_cast<unsigned long long>(total.refused));
  std::printf("; numbers left without a list: %llu\n", static_cast<unsigned long long>(total.unmade));
  std::printf("  runs that broke a rule: %llu%s\n", static_cast<unsigned long long>(total.failed),
              total.failed == 0 ? "" : (" (lists kept in " + options.failures + ")").c_str());
}

bool ParseOptions(int argc, char** argv, Options& options) try {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (flag == "--files")
      options.files = std::stoull(value);
    else if (flag == "--workers")
      options.workers = static_cast<unsigned>(std::max(1ul, std::stoul(value)));
    else if (flag == "--seed")
      options.seed = std::stoull(value);
    else if (flag == "--only")
      options.only = std::stoll(value);
    else if (flag == "--binary")
      options.binary = value;
    else if (flag == "--compare")
      options.compare = value;
    else if (flag == "--failures")
      options.failures = value;
    else
      return false;
  }
  return true;
} catch (const std::exception&) {
  return false;  // a number that does not read as one
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fputs("usage: list_sweep [--files N] [--workers W] [--seed S] [--only I] [--binary PATH] [--compare PATH] "
               "[--failures DIR]\n",
               stderr);
    return 2;
  }
  if (test::FakeTimeLibrary().empty()) {
    std::fputs("list_sweep: libfaketime is needed to freeze the clock (Debian package libfaketime)\n", stderr);
    return 2;
  }
  options.failures = std::filesystem::absolute(options.failures).string();
  const std::vector<std::string> bases = BaseLists();
  // One run first, unchecked, so that no list pays for loading the program
  // from disk: the time limit guards against hangs, not slow disks.
  test::RunProgram({.frozenClock = true, .program = options.binary});
  if (options.only >= 0) {
    Worker worker(options, bases);
    worker.Run(static_cast<uint64_t>(options.only), true);
    return worker.stats.failed == 0 ? 0 : 1;
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::pair<pid_t, int>> workers;
  for (unsigned number = 0; number < options.workers; ++number) {
    pid_t pid = 0;
    const int channel = StartWorker(options, bases, number, pid);
    workers.emplace_back(pid, channel);
  }
  Stats total;
  bool workersFine = true;
  for (const auto& [pid, channel] : workers) {
    AddSerialized(ReadAll(channel), total);
    int status = 0;
    waitpid(pid, &status, 0);
    workersFine = workersFine && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  PrintSummary(options, total, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  if (!workersFine) std::puts("  a worker failed (see above)");
  return workersFine && total.failed == 0 && total.runs + total.unmade == options.files ? 0 : 1;
}
