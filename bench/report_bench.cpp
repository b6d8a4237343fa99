// SPDX-License-Identifier: MIT
// report_bench: times the built student-report on generated classes of
// 10^3 to 10^5 records (6 courses) and checks the two promises of its
// manual's class of 10^5: a report in under a second, and a page whose size
// grows linearly with the class. Wall and CPU time and peak memory come from
// wait4, the fastest of several runs kept.
//
//   report_bench [--runs R] [--dir DIR] [--sizes N,N,...]
// Exit status 0 when both targets are met, 3 when one is missed.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Usage {
  double wall = 0;  // seconds
  double cpu = 0;   // user + system, seconds
  long peak_kb = 0;
  int status = -1;
};

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "report_bench: %s\n", what.c_str());
  std::exit(1);
}

// Runs argv in `dir`, standard output and error to /dev/null.
Usage run(const std::vector<std::string>& words, const std::string& dir) {
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (std::string& w : copy) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::fflush(stdout);  // not written twice, by the child too
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0 || !std::freopen("/dev/null", "w", stdout) ||
        !std::freopen("/dev/null", "w", stderr))
      _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid < 0) die("fork failed");
  int status = 0;
  rusage ru{};
  while (wait4(pid, &status, 0, &ru) < 0)
    if (errno != EINTR) die("wait4 failed");
  Usage u;
  u.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  u.cpu =
      ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  u.peak_kb = ru.ru_maxrss;
  u.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return u;
}

std::vector<long> parse_sizes(const std::string& text) {
  std::vector<long> sizes;
  for (std::size_t from = 0; from < text.size();) {
    std::size_t to = text.find(',', from);
    if (to == std::string::npos) to = text.size();
    sizes.push_back(std::atol(text.substr(from, to - from).c_str()));
    from = to + 1;
  }
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::string dir;
  std::vector<long> sizes = {1000, 10000, 100000};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--dir" && i + 1 < argc)
      dir = argv[++i];
    else if (a == "--sizes" && i + 1 < argc)
      sizes = parse_sizes(argv[++i]);
    else
      die("usage: report_bench [--runs R] [--dir DIR] [--sizes N,N,...]");
  }
  bool own_dir = dir.empty();
  if (own_dir) {
    char pattern[] = "/tmp/student-report-bench-XXXXXX";
    if (!mkdtemp(pattern)) die("cannot make a work directory");
    dir = pattern;
  }
  std::printf("report_bench: work directory %s; the fastest of %d runs, 6 courses\n\n", dir.c_str(),
              runs);
  std::printf("  %8s %10s %10s %9s %12s %13s %9s\n", "N", "wall", "cpu", "peak MB", "page bytes",
              "added/record", "x wall");
  bool met = true;
  double previous_wall = 0, previous_bytes = 0;
  long previous_n = 0;
  std::optional<double> wall_of_100000;
  std::vector<double> marginal;  // bytes per record added from one size to the next
  for (long n : sizes) {
    const std::string file = dir + "/class-" + std::to_string(n) + ".txt";
    const std::string out = dir + "/report-" + std::to_string(n) + ".html";
    if (run({CLASSGEN, std::to_string(n), "6", dir + "/entry-" + std::to_string(n), file, "1"}, dir)
            .status != 0)
      die("classgen failed");
    Usage best;
    for (int r = 0; r < runs; ++r) {
      Usage u = run({STUDENT_REPORT, file, "-o", out}, dir);
      if (u.status != 0) die("student-report failed on " + file);
      if (r == 0 || u.wall < best.wall) best = u;
    }
    const auto bytes = static_cast<double>(fs::file_size(out));
    char growth[16] = "-", added[16] = "-";
    if (previous_n > 0) {
      marginal.push_back((bytes - previous_bytes) / static_cast<double>(n - previous_n));
      std::snprintf(added, sizeof added, "%.1f", marginal.back());
      std::snprintf(growth, sizeof growth, "%.1fx", best.wall / previous_wall);
    }
    std::printf("  %8ld %8.1f ms %7.1f ms %9.1f %12.0f %13s %9s\n", n, best.wall * 1e3,
                best.cpu * 1e3, best.peak_kb / 1024.0, bytes, added, growth);
    if (n == 100000) wall_of_100000 = best.wall;
    previous_wall = best.wall;
    previous_bytes = bytes;
    previous_n = n;
  }
  std::printf("\nTargets:\n");
  if (wall_of_100000) {
    const bool fast = *wall_of_100000 < 1.0;
    std::printf("  %s N = 100000 in under a second: %.3f s\n", fast ? "met   " : "MISSED",
                *wall_of_100000);
    met = met && fast;
  }
  // Linear in size: each step adds the same bytes per record, within 10%,
  // over the page's fixed part (its style and charts).
  if (marginal.size() >= 2) {
    const auto [low, high] = std::minmax_element(marginal.begin(), marginal.end());
    const bool linear = *high <= *low * 1.1;
    std::printf("  %s page size linear in N: %.1f to %.1f bytes added per record\n",
                linear ? "met   " : "MISSED", *low, *high);
    met = met && linear;
  }
  if (own_dir) fs::remove_all(dir);
  return met ? 0 : 3;
}
