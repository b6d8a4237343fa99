// SPDX-License-Identifier: MIT
// csv_bench: student-csv's export and import of generated classes against the
// program's own load and save of the same class: wall time, CPU time and
// peak memory of each, the fastest of several runs.
//
// For each N (default 10^5 and 10^6, 6 courses): classgen writes the
// student.txt that entering the class and choosing 3 and 12 leaves; then
//   program    student < "13\n12\n0\n"       (load, save, quit)
//   export     student-csv export -o class.csv
//   import     student-csv import -o again.txt class.csv
// are each run R times and the fastest kept. Targets: export and import each
// within 3x the program's wall time; export's peak memory the same at every N
// (within 2 MB); import's peak above the peak of importing one record at
// most 64 bytes a record.
//
//   csv_bench [--runs R] [--sizes N,N,...] [--dir DIR]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Usage {
  double wall = 1e30;  // seconds
  double cpu = 1e30;   // user + system, seconds
  long peak_kb = 0;    // maximum resident set size
};

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "csv_bench: %s\n", what.c_str());
  std::exit(1);
}

// Runs `argv` in `dir`, standard input from `input`, output to /dev/null;
// dies unless it exits with status 0.
Usage run_once(const std::vector<std::string>& argv, const fs::path& dir, const fs::path& input) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) die("fork failed");
  if (pid == 0) {
    int in = open(input.c_str(), O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  while (wait4(pid, &status, 0, &ru) < 0)
    if (errno != EINTR) die("wait4 failed");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    die("a run failed: " + argv[0] + " " + argv[1]);
  Usage u;
  u.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  u.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
          static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
  u.peak_kb = ru.ru_maxrss;
  return u;
}

// The fastest of `runs` runs; the peak is the smallest seen (the same run's
// memory does not vary but for the allocator's luck).
Usage fastest(int runs, const std::vector<std::string>& argv, const fs::path& dir,
              const fs::path& input) {
  Usage best;
  best.peak_kb = 1L << 40;
  for (int i = 0; i < runs; ++i) {
    Usage u = run_once(argv, dir, input);
    best.wall = std::min(best.wall, u.wall);
    best.cpu = std::min(best.cpu, u.cpu);
    best.peak_kb = std::min(best.peak_kb, u.peak_kb);
  }
  return best;
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) die("cannot write " + path.string());
}

std::string ms(double seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%8.1f ms", seconds * 1e3);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::vector<long> sizes = {100000, 1000000};
  fs::path dir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--sizes" && i + 1 < argc) {
      sizes.clear();
      std::string list = argv[++i];
      for (std::size_t at = 0; at <= list.size();) {
        std::size_t comma = std::min(list.find(',', at), list.size());
        sizes.push_back(std::atol(list.substr(at, comma - at).c_str()));
        at = comma + 1;
      }
    } else if (a == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else {
      die("usage: csv_bench [--runs R] [--sizes N,N,...] [--dir DIR]");
    }
  }
  const bool own_dir = dir.empty();
  if (own_dir) {
    char templ[] = "/tmp/student-csv-bench-XXXXXX";
    if (mkdtemp(templ) == nullptr) die("mkdtemp failed");
    dir = templ;
  }
  fs::create_directories(dir);
  const fs::path script = dir / "load-save.txt";
  write_text(script, "13\n12\n0\n");
  const fs::path nothing = dir / "empty.txt";
  write_text(nothing, "");

  std::printf("csv_bench: the fastest of %d runs, 6 courses, work directory %s\n", runs,
              dir.c_str());
  std::printf("  %-22s %9s %11s %11s %9s %8s\n", "", "N", "wall", "cpu", "peak MB", "x prog");
  std::vector<std::string> missed;
  std::vector<long> export_peaks;
  // The peak of importing one record: the command's own size and its
  // tables of characters.
  long import_base_kb = 0;
  {
    const fs::path one = dir / "one";
    fs::create_directories(one);
    write_text(one / "class.csv", "1,\xD5\xC5\xC8\xFD,5\n");  // 张三 in GBK, as the classes have
    import_base_kb =
        fastest(runs, {STUDENT_CSV, "import", "-o", "again.txt", "class.csv"}, one, nothing)
            .peak_kb;
  }
  for (long n : sizes) {
    const fs::path at = dir / std::to_string(n);
    fs::create_directories(at);
    const std::string count = std::to_string(n);
    run_once({CLASSGEN, count, "6", (at / "entry.txt").string(), (at / "student.txt").string()}, at,
             nothing);
    Usage program = fastest(runs, {STUDENT_PROGRAM}, at, script);
    Usage exported = fastest(runs, {STUDENT_CSV, "export", "-o", "class.csv"}, at, nothing);
    Usage imported =
        fastest(runs, {STUDENT_CSV, "import", "-o", "again.txt", "class.csv"}, at, nothing);
    auto row = [&](const char* what, const Usage& u) {
      std::printf("  %-22s %9ld %s %s %9.1f %7.2fx\n", what, n, ms(u.wall).c_str(),
                  ms(u.cpu).c_str(), static_cast<double>(u.peak_kb) / 1024.0,
                  u.wall / program.wall);
    };
    row("program load+save", program);
    row("export", exported);
    row("import", imported);
    const double per_record =
        static_cast<double>(imported.peak_kb - import_base_kb) * 1024.0 / static_cast<double>(n);
    std::printf("  %-22s %9ld %8.1f bytes a record above one record's import\n", "import memory", n,
                per_record);
    export_peaks.push_back(exported.peak_kb);
    if (exported.wall > 3 * program.wall) missed.push_back("export at " + count + " over 3x");
    if (imported.wall > 3 * program.wall) missed.push_back("import at " + count + " over 3x");
    if (per_record > 64) missed.push_back("import at " + count + " over 64 bytes a record");
    fs::remove(at / "entry.txt");
  }
  const auto [low, high] = std::minmax_element(export_peaks.begin(), export_peaks.end());
  if (!export_peaks.empty() && *high - *low > 2048) missed.push_back("export memory grows");
  if (own_dir) fs::remove_all(dir);
  for (const std::string& m : missed) std::printf("missed: %s\n", m.c_str());
  return missed.empty() ? 0 : 3;
}
