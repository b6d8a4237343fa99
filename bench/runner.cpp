// SPDX-License-Identifier: MIT
// student_bench: runs the built program on generated classes and measures each
// operation: wall time, CPU time, throughput and peak memory, and how each
// figure grows from one class size to the next.
//
// An operation is measured as the difference of two runs of the program with
// standard output to /dev/null: the setup alone (say, entering the class) and
// the setup followed by the operation, repeated so that small classes still
// take measurable time. Each run is taken several times and the fastest kept.
// Wall and CPU times and peak memory come from wait4's resource usage, the
// figures /usr/bin/time -v reports, at microsecond resolution.
//
//   student_bench [--quick] [--runs R] [--dir DIR] [--sizes N,N,...] [--order-sizes N,...]
//                 [--program PATH] [--reference PATH]
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// --- Running the program -------------------------------------------------------

struct Usage {
  double wall = 0;   // seconds
  double cpu = 0;    // user + system, seconds
  long peak_kb = 0;  // maximum resident set size
  int status = -1;
};

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "student_bench: %s\n", what.c_str());
  std::exit(1);
}

// The runner's own resident memory, in KiB.
long own_rss_kb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// The most the runner held when it started a run; every peak includes it.
long runner_rss_kb = 0;

// Runs `program` in `dir` with standard input from `input` and standard output
// to `output`. The bench process itself stays small: a child's peak memory
// counts what it inherited at fork, before exec.
Usage run(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
          const fs::path& input, const fs::path& output, const std::string& locale = "C") {
  runner_rss_kb = std::max(runner_rss_kb, own_rss_kb());
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) die("fork failed");
  if (pid == 0) {
    int in = open(input.c_str(), O_RDONLY);
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    // The locale decides what the program writes: its own GBK bytes in C,
    // converted in a UTF-8 locale.
    if (setenv("LC_ALL", locale.c_str(), 1) != 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  while (wait4(pid, &status, 0, &ru) < 0) {
    if (errno != EINTR) die("wait4 failed");
  }
  Usage u;
  u.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  u.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
          static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
  u.peak_kb = ru.ru_maxrss;
  u.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return u;
}

// --- Input scripts -------------------------------------------------------------

// A script for standard input: pieces of text and whole files, in order,
// each written some number of times. Kept small in memory on purpose: the
// runner's own resident memory at fork counts in the child's peak.
struct Script {
  struct Piece {
    std::string text;
    fs::path file;  // used when not empty
    long times = 1;
  };
  std::vector<Piece> pieces;

  Script& text(const std::string& t) {
    pieces.push_back({t, {}});
    return *this;
  }
  Script& file(const fs::path& f) {
    pieces.push_back({{}, f});
    return *this;
  }
  Script& repeat(const Script& s, long times) {
    if (s.pieces.size() == 1) {
      pieces.push_back(s.pieces.front());
      pieces.back().times *= times;
      return *this;
    }
    for (long i = 0; i < times; ++i) pieces.insert(pieces.end(), s.pieces.begin(), s.pieces.end());
    return *this;
  }

  void write(const fs::path& to) const {
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) die("cannot write " + to.string());
    static char block[1 << 16];
    std::size_t held = 0;
    auto drain = [&] {
      for (std::size_t done = 0; done < held;) {
        ssize_t w = ::write(out, block + done, held - done);
        if (w <= 0) die("cannot write " + to.string());
        done += static_cast<std::size_t>(w);
      }
      held = 0;
    };
    auto put = [&](const char* p, std::size_t n) {
      while (n > 0) {
        if (held == sizeof block) drain();
        std::size_t k = std::min(n, sizeof block - held);
        std::memcpy(block + held, p, k);
        held += k;
        p += k;
        n -= k;
      }
    };
    for (const Piece& piece : pieces) {
      for (long t = 0; t < piece.times; ++t) {
        if (piece.file.empty()) {
          put(piece.text.data(), piece.text.size());
          continue;
        }
        int in = open(piece.file.c_str(), O_RDONLY);
        if (in < 0) die("cannot read " + piece.file.string());
        drain();
        for (ssize_t n; (n = ::read(in, block, sizeof block)) > 0;) {
          held = static_cast<std::size_t>(n);
          drain();
        }
        close(in);
      }
    }
    drain();
    close(out);
  }
};

// --- The classes ---------------------------------------------------------------

struct Class {
  long students = 0;
  fs::path entry;                     // the entry script: choice 1, counts, records
  fs::path score_file;                // what choices 1, 3 and 12 would save
  std::string first_num, first_name;  // search keys that match
  std::string no_name = "Nobody";     // a search key that matches nothing
};

const Class& generated(long students, int courses, const fs::path& root) {
  static std::map<long, Class> made;
  auto found = made.find(students);
  if (found != made.end()) return found->second;
  Class c;
  c.students = students;
  fs::path dir = root / ("class-" + std::to_string(students));
  fs::create_directories(dir);
  c.entry = dir / "entry.txt";
  c.score_file = dir / "student.txt";
  Usage u = run(
      CLASSGEN,
      {std::to_string(students), std::to_string(courses), c.entry.string(), c.score_file.string()},
      dir, "/dev/null", "/dev/null");
  if (u.status != 0) die("classgen failed");
  // The first record is on the fourth line: "number name score ...".
  std::ifstream in(c.entry);
  std::string skip;
  for (int i = 0; i < 3; ++i) std::getline(in, skip);
  in >> c.first_num >> c.first_name;
  return made.emplace(students, c).first->second;
}

// --- Measuring -----------------------------------------------------------------

struct Figures {
  double wall = 0;       // per operation, seconds
  double cpu = 0;        // per operation, seconds
  long peak_kb = 0;      // of the run with the operation
  double out_bytes = 0;  // per operation: standard output, and the file for a save
  bool ok = true;
  bool resolved = true;  // the difference stood out of the noise
  std::string note;
};

struct Options {
  std::vector<long> sizes{10000, 100000, 1000000};
  std::vector<long> order_sizes{10000, 100000, 1000000};
  int courses = 6;
  int runs = 5;
  fs::path dir;
  std::string program = STUDENT_PROGRAM;  // the program measured
  std::string locale = "C";               // LC_ALL of every run
  // A build of the program with the orderings' quadratic exchange and
  // insertion sorts, measured against at N = 2 * 10^4 when given.
  std::string reference;
};

enum class Setup { none, entry, entry_totals, load };

struct Op {
  std::string label;
  std::string choice;  // what is typed, line feed included
  Setup setup;
  bool score_file = false;  // load: needs "student.txt"
  bool save = false;        // writes "student.txt"
  // Measured once per run: it builds a list, and a second one in the same run
  // would reuse the first one's memory, warm in the cache, which a user who
  // enters or loads a class meets only once.
  bool builds = false;
  // A search: the key typed after the choice (the class's first number, or
  // a name no record has, so that the whole list is compared).
  std::string Class::*key = nullptr;
  // Typed after the setup and before the operation, as part of the setup.
  std::string setup_text = {};
};

Script setup_script(Setup s, const Class& c) {
  Script script;
  if (s == Setup::load) return script.text("13\n");
  if (s != Setup::none) script.file(c.entry);
  if (s == Setup::entry_totals) script.text("3\n");
  return script;
}

void prepare_dir(const fs::path& dir, const Op& op, const Class& c) {
  fs::remove(dir / "student.txt");
  if (op.score_file) {
    std::error_code ec;
    fs::create_hard_link(c.score_file, dir / "student.txt", ec);
    if (ec) fs::copy_file(c.score_file, dir / "student.txt");
  }
}

// Measures `op` on class `c`, repeated `times` in each run; when `adaptive`,
// more times until the repetitions take long enough to stand out of the noise
// of starting the program and of the setup.
Figures measure(const Op& op, const Class& c, long times, const Options& opt,
                bool adaptive = true) {
  fs::path dir = opt.dir / "run";
  fs::create_directories(dir);
  Script base = setup_script(op.setup, c);
  if (!op.setup_text.empty()) base.text(op.setup_text);
  Script once = op.choice.empty() ? Script().file(c.entry) : Script().text(op.choice);
  Script without = base;
  without.text("0\n");
  Script single = base;
  single.repeat(once, 1).text("0\n");
  fs::path in_without = opt.dir / "without.in", in_with = opt.dir / "with.in",
           in_single = opt.dir / "single.in";
  without.write(in_without);
  single.write(in_single);
  std::uintmax_t once_bytes = fs::file_size(in_single) - fs::file_size(in_without);

  Figures f;
  for (;;) {
    Script with = base;
    with.repeat(once, times).text("0\n");
    with.write(in_with);
    Usage best_without, best_with;
    best_without.wall = best_with.wall = best_without.cpu = best_with.cpu = 1e300;
    for (int r = 0; r < opt.runs; ++r) {
      prepare_dir(dir, op, c);
      Usage a = run(opt.program, {}, dir, in_without, "/dev/null", opt.locale);
      prepare_dir(dir, op, c);
      Usage b = run(opt.program, {}, dir, in_with, "/dev/null", opt.locale);
      if (a.status != 0 || b.status != 0) {
        f.ok = false;
        f.note = "the program did not exit with status 0";
      }
      best_without.wall = std::min(best_without.wall, a.wall);
      best_without.cpu = std::min(best_without.cpu, a.cpu);
      best_with.wall = std::min(best_with.wall, b.wall);
      best_with.cpu = std::min(best_with.cpu, b.cpu);
    }
    double diff = best_with.wall - best_without.wall;
    f.wall = std::max(0.0, diff) / static_cast<double>(times);
    f.cpu = std::max(0.0, best_with.cpu - best_without.cpu) / static_cast<double>(times);
    // A single run of a slow operation stands out well above the noise.
    // An operation repeated until it takes as long as the setup, or longer, is
    // clear of the setup's noise; a single run of a slow one is too.
    f.resolved = adaptive ? diff >= std::max(0.02, 0.5 * best_without.wall)
                          : diff >= std::max(5e-4, 0.02 * best_without.wall);
    if (f.resolved || !adaptive || !f.ok) break;
    // Ten times more, as long as the input stays reasonable.
    if (times >= 100000 || static_cast<double>(once_bytes) * static_cast<double>(times) * 10 > 4e8)
      break;
    times *= 10;
  }

  // One more pair of runs, untimed, with the output kept to count its bytes.
  fs::path out = opt.dir / "out.txt";
  prepare_dir(dir, op, c);
  run(opt.program, {}, dir, in_without, out, opt.locale);
  auto base_bytes = static_cast<double>(fs::file_size(out));
  prepare_dir(dir, op, c);
  f.peak_kb = run(opt.program, {}, dir, in_single, out, opt.locale).peak_kb;
  f.out_bytes = static_cast<double>(fs::file_size(out)) - base_bytes;
  fs::remove(out);
  if (op.save) {
    std::error_code ec;
    auto saved = fs::file_size(dir / "student.txt", ec);
    if (ec) {
      f.note = "no student.txt was written";
    } else {
      f.out_bytes += static_cast<double>(saved);
      // The class was entered and its totals computed, so what it saves is
      // exactly what the generator wrote.
      std::ifstream x(dir / "student.txt", std::ios::binary), y(c.score_file, std::ios::binary);
      std::istreambuf_iterator<char> end;
      if (!std::equal(std::istreambuf_iterator<char>(x), end, std::istreambuf_iterator<char>(y),
                      end))
        f.note = "student.txt differs from the generated one";
    }
  }
  fs::remove(in_without);
  fs::remove(in_with);
  fs::remove(in_single);
  return f;
}

// --- Printing ------------------------------------------------------------------

std::string human_time(double s) {
  char t[32];
  if (s < 1e-3) {
    std::snprintf(t, sizeof t, "%7.1f us", s * 1e6);
  } else if (s < 1) {
    std::snprintf(t, sizeof t, "%7.2f ms", s * 1e3);
  } else {
    std::snprintf(t, sizeof t, "%7.3f s ", s);
  }
  return t;
}

std::string growth(double now, double before) {
  if (before <= 0 || now <= 0) return "      -";
  char t[32];
  std::snprintf(t, sizeof t, "%6.1fx", now / before);
  return t;
}

struct Row {
  std::string label;
  long n;
  Figures f;
};

void print_header() {
  std::printf("  %-22s %9s %11s %11s %10s %11s %8s %7s %7s\n", "operation", "N", "wall", "cpu",
              "records/s", "output MB/s", "peak MB", "x wall", "x peak");
}

void print_row(const Row& r, const Row* before) {
  bool timed = r.f.resolved && r.f.wall > 0;
  bool both = timed && before && before->f.resolved && before->f.wall > 0;
  char rate[32] = "-";
  char mbs[32] = "-";
  if (timed) {
    std::snprintf(rate, sizeof rate, "%.3g", static_cast<double>(r.n) / r.f.wall);
    std::snprintf(mbs, sizeof mbs, "%.1f", r.f.out_bytes / r.f.wall / 1e6);
  }
  std::string note = r.f.note;
  if (!r.f.resolved) note = "too fast to time" + (note.empty() ? "" : "; " + note);
  std::printf(
      "  %-22s %9ld %11s %11s %10s %11s %8.1f %7s %7s%s%s\n", r.label.c_str(), r.n,
      human_time(r.f.wall).c_str(), human_time(r.f.cpu).c_str(), rate, mbs,
      static_cast<double>(r.f.peak_kb) / 1024.0,
      both ? growth(r.f.wall, before->f.wall).c_str() : "      -",
      before
          ? growth(static_cast<double>(r.f.peak_kb), static_cast<double>(before->f.peak_kb)).c_str()
          : "      -",
      note.empty() ? "" : "  ! ", note.c_str());
}

std::vector<long> parse_sizes(const char* text) {
  std::vector<long> v;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) v.push_back(std::stol(item));
  return v;
}

std::string cpu_model() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&] {
      if (i + 1 >= argc) die("missing value after " + a);
      return argv[++i];
    };
    if (a == "--quick") {
      opt.sizes = {10000, 100000};
      opt.order_sizes = {10000, 100000};
      opt.runs = 1;
    } else if (a == "--runs") {
      opt.runs = std::max(1, std::atoi(value()));
    } else if (a == "--dir") {
      opt.dir = value();
    } else if (a == "--sizes") {
      opt.sizes = parse_sizes(value());
    } else if (a == "--order-sizes") {
      opt.order_sizes = parse_sizes(value());
    } else if (a == "--program") {
      opt.program = value();
    } else if (a == "--reference") {
      opt.reference = value();
    } else {
      die("usage: student_bench [--quick] [--runs R] [--dir DIR] [--sizes N,N,...] "
          "[--order-sizes N,...] [--program PATH] [--reference PATH]");
    }
  }
  bool own_dir = opt.dir.empty();
  if (own_dir) {
    std::string pattern = (fs::temp_directory_path() / "student-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) die("mkdtemp failed");
    opt.dir = pattern;
  }
  fs::create_directories(opt.dir);

  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  sched_getaffinity(0, sizeof cpus, &cpus);
  std::printf("student_bench: %s, %d of %u cores usable by this run, work directory %s\n",
              cpu_model().c_str(), CPU_COUNT(&cpus), std::thread::hardware_concurrency(),
              opt.dir.c_str());
  std::printf("Each figure: the fastest of %d runs, output to /dev/null, %d courses.\n\n", opt.runs,
              opt.courses);

  bool all_met = true;
  std::vector<std::string> misses;
  auto miss = [&](const std::string& what) {
    all_met = false;
    misses.push_back(what);
  };

  // Choosing an operation on a class of 30: CPU per choice, menu included.
  {
    const Class& c = generated(30, opt.courses, opt.dir);
    const Op small[] = {
        {"1  entry of 30", "", Setup::none},
        {"2  course totals", "2\n", Setup::entry_totals},
        {"3  student totals", "3\n", Setup::entry},
        {"4  by total, desc", "4\n", Setup::entry_totals},
        {"5  by total, asc", "5\n", Setup::entry_totals},
        {"6  by number", "6\n", Setup::entry_totals},
        {"7  by name", "7\n", Setup::entry_totals},
        {"8  search number", "8\n" + c.first_num + "\n", Setup::entry_totals},
        {"9  search name", "9\n" + c.first_name + "\n", Setup::entry_totals},
        {"10 statistics", "10\n", Setup::entry_totals},
        {"11 listing", "11\n", Setup::entry_totals},
        {"12 save", "12\n", Setup::entry_totals, false, true},
        {"13 load", "13\n", Setup::none, true},
    };
    std::printf("Choosing an operation on a class of 30 (menu, choice and operation):\n");
    std::printf("  %-22s %11s %11s\n", "choice", "cpu", "wall");
    for (const Op& op : small) {
      long times = op.save ? 200 : 1000;  // every save waits for the disk
      Figures f = measure(op, c, times, opt);
      std::printf("  %-22s %11s %11s%s%s\n", op.label.c_str(), human_time(f.cpu).c_str(),
                  human_time(f.wall).c_str(), f.note.empty() ? "" : "  ! ", f.note.c_str());
      if (!f.ok) miss(op.label + ": " + f.note);
      if (f.cpu >= 1e-3) miss("class of 30, choice " + op.label + " costs " + human_time(f.cpu));
    }
    std::printf("\n");
  }

  // The operations that grow linearly.
  const Op linear[] = {
      {"entry (1)", "", Setup::none, false, false, true},
      {"listing (11)", "11\n", Setup::entry_totals},
      {"course totals (2)", "2\n", Setup::entry_totals},
      {"student totals (3)", "3\n", Setup::entry},
      {"statistics (10)", "10\n", Setup::entry_totals},
      {"search number (8)", "8\n", Setup::entry_totals, false, false, false, &Class::first_num},
      {"search name (9)", "9\n", Setup::entry_totals, false, false, false, &Class::no_name},
      {"save (12)", "12\n", Setup::entry_totals, false, true},
      {"load (13)", "13\n", Setup::none, true, false, true},
  };
  const std::string under_half_second[] = {"entry (1)", "listing (11)", "save (12)", "load (13)"};
  std::printf("Linear operations (time per operation; x: growth from the previous N):\n");
  print_header();
  long largest = opt.sizes.empty() ? 0 : *std::max_element(opt.sizes.begin(), opt.sizes.end());
  std::map<long, Figures> loads;  // the load of each class, for the orderings
  for (const Op& op : linear) {
    std::optional<Row> before;
    for (long n : opt.sizes) {
      const Class& c = generated(n, opt.courses, opt.dir);
      // Enough repetitions that a small class takes as long as the largest;
      // or, for entry and load, more runs of one.
      long times = op.builds ? 1 : std::max(1L, 1000000L / n);
      Options more = opt;
      if (op.builds) more.runs = 3 * opt.runs;
      Op keyed = op;
      if (op.key) keyed.choice += c.*op.key + "\n";
      Row row{op.label, n, measure(keyed, c, times, more, !op.builds)};
      if (op.label == "load (13)") loads[n] = row.f;
      print_row(row, before ? &*before : nullptr);
      std::fflush(stdout);
      if (!row.f.ok) miss(op.label + ": " + row.f.note);
      if (before && before->n * 10 == n && row.f.resolved && before->f.resolved &&
          row.f.wall > 12 * before->f.wall)
        miss(op.label + " grows " + growth(row.f.wall, before->f.wall) +
             " from N = " + std::to_string(before->n) + " to " + std::to_string(n));
      if (n == largest && n >= 1000000) {
        if (row.f.peak_kb >= 150 * 1024)
          miss(op.label + " peaks at " + std::to_string(row.f.peak_kb / 1024) + " MB");
        if (std::count(std::begin(under_half_second), std::end(under_half_second), op.label) &&
            row.f.wall >= 0.5)
          miss(op.label + " takes " + human_time(row.f.wall) + " at N = " + std::to_string(n));
      }
      before = row;
    }
  }
  std::printf("\n");

  // The listing in the user's encoding: in a UTF-8 locale every byte of it
  // goes through iconv on its way out, which may cost at most twice the
  // listing itself (3x the C locale's listing in all).
  if (largest > 0) {
    const Class& c = generated(largest, opt.courses, opt.dir);
    const Op listing{"listing (11)", "11\n", Setup::entry_totals};
    std::printf("The listing (11) of N = %ld in the C locale and in a UTF-8 one (C.UTF-8):\n",
                largest);
    print_header();
    Options in_c = opt;
    in_c.locale = "C";
    Options in_utf8 = opt;
    in_utf8.locale = "C.UTF-8";
    const long times = std::max(1L, 1000000L / largest);
    Row c_row{"listing, C", largest, measure(listing, c, times, in_c)};
    print_row(c_row, nullptr);
    // The class typed in UTF-8, as a user of that locale types it.
    Class typed_utf8 = c;
    typed_utf8.entry = c.entry.string() + ".utf8";
    if (run("/usr/bin/iconv", {"-f", "GBK", "-t", "UTF-8", c.entry.string()}, opt.dir, "/dev/null",
            typed_utf8.entry)
            .status != 0)
      die("iconv of the entry script failed");
    Row utf8_row{"listing, C.UTF-8", largest, measure(listing, typed_utf8, times, in_utf8)};
    print_row(utf8_row, nullptr);
    const double ratio = c_row.f.wall > 0 ? utf8_row.f.wall / c_row.f.wall : 0;
    std::printf("  UTF-8 / C: %.2fx wall, %.2fx output bytes\n\n", ratio,
                c_row.f.out_bytes > 0 ? utf8_row.f.out_bytes / c_row.f.out_bytes : 0);
    if (!utf8_row.f.ok) miss("listing in a UTF-8 locale: " + utf8_row.f.note);
    if (ratio > 3)
      miss("the listing in a UTF-8 locale takes " + std::to_string(ratio) +
           "x the C locale's at N = " + std::to_string(largest));
  }

  // The orderings: quadratic by design, each followed by the listing.
  // The orderings, each on a class loaded from its score file in the order it
  // was entered (random by every key), against the load of the same class.
  // Both choices write the listing after their work; "alone" is the ordering
  // less the listing of the ordered class (choice 11 after it), whose records
  // now lie scattered in memory.
  const Op orderings[] = {
      {"by total, desc (4)", "4\n", Setup::load, true},
      {"by total, asc (5)", "5\n", Setup::load, true},
      {"by number (6)", "6\n", Setup::load, true},
      {"by name (7)", "7\n", Setup::load, true},
  };
  const Op load_op{"load (13)", "13\n", Setup::none, true, false, true};
  auto load_of = [&](long n) {
    auto found = loads.find(n);
    if (found != loads.end()) return found->second;
    Options more = opt;
    more.runs = 3 * opt.runs;
    return loads[n] = measure(load_op, generated(n, opt.courses, opt.dir), 1, more, false);
  };
  std::printf(
      "Orderings of a loaded class in random order, with the listing after each (x load: the\n"
      "choice against the load of the same class, listing included):\n");
  std::printf("  %-22s %9s %11s %11s %11s %11s %8s %7s %7s\n", "operation", "N", "wall", "cpu",
              "alone", "load", "peak MB", "x load", "x wall");
  for (const Op& op : orderings) {
    std::optional<Row> before;
    for (long n : opt.order_sizes) {
      const Class& c = generated(n, opt.courses, opt.dir);
      // Sorted once per run: more runs instead, for the fastest.
      Options more = opt;
      more.runs = 2 * opt.runs;
      Row row{op.label, n, measure(op, c, 1, more, false)};
      Op listing{op.label, "11\n", Setup::load, true};
      listing.setup_text = op.choice;
      const Figures after = measure(listing, c, 1, more, false);
      const Figures load = load_of(n);
      // Within the noise of the two runs at a small N: shown as "-".
      const double alone = row.f.wall - after.wall;
      const double ratio = load.wall > 0 ? row.f.wall / load.wall : 0;
      char x_load[32];
      std::snprintf(x_load, sizeof x_load, "%6.2fx", ratio);
      std::string note = row.f.note;
      if (!row.f.resolved) note = "too fast to time" + (note.empty() ? "" : "; " + note);
      std::printf("  %-22s %9ld %11s %11s %11s %11s %8.1f %7s %7s%s%s\n", op.label.c_str(), n,
                  human_time(row.f.wall).c_str(), human_time(row.f.cpu).c_str(),
                  alone > 0 ? human_time(alone).c_str() : "-", human_time(load.wall).c_str(),
                  static_cast<double>(row.f.peak_kb) / 1024.0, x_load,
                  before ? growth(row.f.wall, before->f.wall).c_str() : "      -",
                  note.empty() ? "" : "  ! ", note.c_str());
      std::fflush(stdout);
      if (!row.f.ok) miss(op.label + ": " + row.f.note);
      if (n >= 1000000 && ratio > 5)
        miss(op.label + " takes " + x_load + " the load at N = " + std::to_string(n));
      before = row;
    }
  }
  std::printf("\n");

  // Against the quadratic exchange and insertion sorts, on a class they still
  // order in about a second.
  if (!opt.reference.empty()) {
    const long n = 20000;
    const Class& c = generated(n, opt.courses, opt.dir);
    Options ref = opt;
    ref.program = opt.reference;
    std::printf("Orderings against the reference program %s (N = %ld, listing included):\n",
                opt.reference.c_str(), n);
    std::printf("  %-22s %9s %11s %11s %9s\n", "operation", "N", "this", "reference", "share");
    for (const Op& op : orderings) {
      Options more = opt;
      more.runs = 2 * opt.runs;
      const Figures now = measure(op, c, 1, more, false);
      const Figures then = measure(op, c, 1, ref, false);
      const double share = then.wall > 0 ? now.wall / then.wall : 1;
      std::printf("  %-22s %9ld %11s %11s %8.2f%%\n", op.label.c_str(), n,
                  human_time(now.wall).c_str(), human_time(then.wall).c_str(), 100 * share);
      std::fflush(stdout);
      if (!now.ok || !then.ok) miss(op.label + " against the reference: a run failed");
      if (share > 0.1)
        miss(op.label + " takes " + std::to_string(100 * share) +
             "% of the reference's time at N = " + std::to_string(n));
    }
    std::printf("\n");
  }

  std::printf(
      "Every peak includes the runner's own memory at the start of a run: at most %.1f MB.\n",
      static_cast<double>(runner_rss_kb) / 1024.0);
  if (all_met) {
    std::printf("Targets: all met.\n");
  } else {
    std::printf("Targets missed:\n");
    for (const std::string& m : misses) std::printf("  - %s\n", m.c_str());
  }
  if (own_dir) fs::remove_all(opt.dir);
  return all_met ? 0 : 3;
}
