// SPDX-License-Identifier: MIT
#include "program.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "gbk.h"

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "student-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests may leave read-only directories behind; make them removable first.
  for (auto& entry : fs::recursive_directory_iterator(path_, ignored))
    if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms::owner_all, ignored);
  fs::permissions(path_, fs::perms::owner_all, ignored);
  fs::remove_all(path_, ignored);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

namespace {

// What the test itself last wrote to each file: a file the program leaves as
// the test wrote it keeps the test's line ends (see windows_build).
std::map<std::string, std::string>& written_by_test() {
  static std::map<std::string, std::string> files;
  return files;
}

}  // namespace

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) ADD_FAILURE() << "cannot write " << path;
  written_by_test()[path] = bytes;
}

namespace {

// The program under test and the words to start it with, as execvp takes them.
const std::vector<std::string>& command() {
  static const std::vector<std::string> words =
      command_words("STUDENT_TEST_PROGRAM", STUDENT_PROGRAM);
  return words;
}

// The user that RunOptions::unprivileged runs the program as, when the tests
// run as root.
constexpr uid_t kNobody = 65534;

// Becomes user and group kNobody with no supplementary groups; false if the
// system refuses.
bool become_nobody() {
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

// True if user kNobody can read and start `path`, asked of the system in a
// child that becomes that user (every directory on the way must let it pass).
bool nobody_can_start(const std::string& path) {
  pid_t pid = fork();
  if (pid == 0) _exit(become_nobody() && access(path.c_str(), R_OK | X_OK) == 0 ? 0 : 1);
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// A copy of the program under test that user kNobody can start: the build
// tree may lie under a directory closed to others (root's home is mode 700),
// which exec would have to pass. Made once per test process, in a directory
// of its own under the temporary directory, open for others to pass but not
// to list; removed at exit. `why` tells why there is none.
struct NobodyCopy {
  std::string dir;
  std::string program;
  std::string why;

  explicit NobodyCopy(const std::string& original) {
    std::string pattern = (fs::temp_directory_path() / "student-program-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      why = "cannot make a directory under " + fs::temp_directory_path().string();
      return;
    }
    dir = pattern;
    std::string copy = dir + "/" + fs::path(original).filename().string();
    std::error_code error;
    fs::copy_file(original, copy, error);
    if (!error) fs::permissions(dir, fs::perms::owner_all | fs::perms::others_exec, error);
    if (!error)
      fs::permissions(copy, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec,
                      error);
    if (error) {
      why = "cannot copy " + original + " into " + dir + ": " + error.message();
    } else if (!nobody_can_start(copy)) {
      why = "user " + std::to_string(kNobody) + " cannot reach " + copy +
            " (a directory above it is closed to others; set TMPDIR to one that is not)";
    } else {
      program = copy;
    }
  }
  ~NobodyCopy() {
    std::error_code ignored;
    if (!dir.empty()) fs::remove_all(dir, ignored);
  }
};

const NobodyCopy& nobody_copy() {
  static const NobodyCopy copy(command().back());
  return copy;
}

// Starts the program in the child, replacing it; exits 127 if it cannot. The
// signals that interrupt it are given their default action, as a shell on a
// terminal starts a program (a test run in the background of a script would
// otherwise hand it SIGINT and SIGQUIT ignored, which the program keeps).
// `ignored`: signals set to be ignored after that, as nohup does.
[[noreturn]] void exec_program(const std::vector<char*>& argv,
                               const std::vector<int>& ignored = {}) {
  for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
  for (int s : ignored) signal(s, SIG_IGN);
  execvp(argv[0], argv.data());
  _exit(127);
}

std::vector<char*> argv_of(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// The peak resident memory of a running child in KiB (its VmHWM), once it
// runs the program: before exec it still counts the pages it shares with the
// test, as getrusage's maximum does ever after. 0 when it cannot be read.
long peak_after_exec(pid_t pid) {
  std::string proc = "/proc/" + std::to_string(pid);
  std::error_code ignored;
  if (fs::read_symlink(proc + "/exe", ignored) == fs::read_symlink("/proc/self/exe", ignored))
    return 0;
  std::ifstream status(proc + "/status");
  for (std::string key; status >> key;) {
    if (key == "VmHWM:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
  }
  return 0;
}

// How a child ended.
struct Ended {
  int status = -1;  // exit status; -1 if it did not exit normally
  int signal = 0;   // the signal that ended it, 0 if it exited
};

// Waits for the child, killing it (and failing the test) if it runs longer
// than `limit` (a guard, see hang_guard). Standard output is drained from
// `pipe_out` meanwhile, when it is given.
Ended wait_for(pid_t pid, std::chrono::milliseconds limit = hang_guard(std::chrono::seconds(120)),
               long* peak_memory_kb = nullptr, int pipe_out = -1, std::string* out = nullptr) {
  using namespace std::chrono;
  auto deadline = steady_clock::now() + limit;
  int status = 0;
  rusage usage{};
  long seen_kb = 0;
  for (;;) {
    if (pipe_out >= 0) {
      pollfd p{pipe_out, POLLIN, 0};
      if (poll(&p, 1, 2) > 0) {
        char buf[4096];
        long n = read(pipe_out, buf, sizeof buf);
        if (n > 0)
          out->append(buf, static_cast<std::size_t>(n));
        else
          pipe_out = -1;  // the end: the program has exited or closed it
      }
    }
    if (peak_memory_kb) seen_kb = std::max(seen_kb, peak_after_exec(pid));
    pid_t r = wait4(pid, &status, WNOHANG, &usage);
    if (r == pid && pipe_out < 0) break;
    if (r == pid) {
      // Exited: what it wrote is all in the pipe now.
      for (char buf[4096];;) {
        long n = read(pipe_out, buf, sizeof buf);
        if (n <= 0) break;
        out->append(buf, static_cast<std::size_t>(n));
      }
      break;
    }
    if (steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      ADD_FAILURE() << "the program did not finish within " << duration_cast<seconds>(limit).count()
                    << " s: it hangs";
      break;
    }
    if (pipe_out < 0) std::this_thread::sleep_for(milliseconds(2));
  }
  // What was seen while it ran; for a child gone before the first look, the
  // system's figure, which is never below the truth.
  if (peak_memory_kb) *peak_memory_kb = seen_kb > 0 ? seen_kb : usage.ru_maxrss;
  Ended e;
  if (WIFEXITED(status)) e.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
  return e;
}

// Writes all of `bytes` to `fd`; a program that has gone makes the writes
// fail, not kill the tests.
void write_all(int fd, const std::string& bytes) {
  signal(SIGPIPE, SIG_IGN);
  for (std::size_t done = 0; done < bytes.size();) {
    long n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

// Feeds `input` to `fd` in pieces with pauses, then closes it. A program
// that has gone makes the writes fail, not kill the tests.
void feed_slowly(int fd, std::string input, RunOptions::SlowPipes how) {
  signal(SIGPIPE, SIG_IGN);
  for (std::size_t done = 0; done < input.size();) {
    long n = write(fd, input.data() + done, std::min(how.in_piece, input.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the program has gone
    done += static_cast<std::size_t>(n);
    std::this_thread::sleep_for(how.pause);
  }
  close(fd);
}

// Reads `fd` to its end in pieces with pauses, so that the writer meets a full pipe.
std::string drain_slowly(int fd, RunOptions::SlowPipes how, std::chrono::milliseconds limit) {
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + limit;
  std::vector<char> buf(how.out_piece);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    long n = read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf.data(), static_cast<std::size_t>(n));
    std::this_thread::sleep_for(how.pause);
  }
  return out;
}

// In the child, before exec: the limits and identity that `options` asks for.
// False if one cannot be set.
bool restrict_child(const RunOptions& options) {
  if (options.memory_limit_mb) {
#if defined(__SANITIZE_ADDRESS__)
    std::string flags = "hard_rss_limit_mb=" + std::to_string(*options.memory_limit_mb);
    if (const char* given = getenv("ASAN_OPTIONS")) flags = std::string(given) + ":" + flags;
    if (setenv("ASAN_OPTIONS", flags.c_str(), 1) != 0) return false;
#else
    rlim_t bytes = static_cast<rlim_t>(*options.memory_limit_mb) << 20;
    rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return false;
#endif
  }
  if (options.address_space_kb) {
    rlim_t bytes = static_cast<rlim_t>(*options.address_space_kb) << 10;
    rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return false;
  }
  rlimit no_core{0, 0};
  if (setrlimit(RLIMIT_CORE, &no_core) != 0) return false;
  if (options.file_size_limit) {
    // Ignored, it stays ignored across exec.
    signal(SIGXFSZ, options.file_size_signal_default ? SIG_DFL : SIG_IGN);
    rlim_t bytes = static_cast<rlim_t>(*options.file_size_limit);
    rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  }
  if (options.output_unread) signal(SIGPIPE, SIG_DFL);  // the test may ignore it
  if (options.open_files_limit) {
    // Descriptors the test process left open would count against the limit.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    // The hard limit stays, so that a runner such as valgrind keeps room for its own files.
    limit.rlim_cur = static_cast<rlim_t>(*options.open_files_limit);
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  }
  if (options.unprivileged) {
    if (const char* assignments = std::getenv("STUDENT_TEST_UNPRIVILEGED_ENV")) {
      std::istringstream in(assignments);
      for (std::string a; in >> a;)
        if (putenv(strdup(a.c_str())) != 0) return false;
    }
  }
  if (options.unprivileged && geteuid() == 0 && !become_nobody()) return false;
  return true;
}

std::optional<std::string> score_file_in(const TempDir& dir) {
  std::string path = dir.file("student.txt");
  if (!fs::is_regular_file(path)) return std::nullopt;
  return read_file(path);
}

}  // namespace

bool waiting_for_input(pid_t pid) {
  // The system call's number and its first argument, the descriptor.
  const std::string reading = std::to_string(SYS_read) + " 0x0 ";
  const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
  for (auto deadline = std::chrono::steady_clock::now() + hang_guard();
       std::chrono::steady_clock::now() < deadline;
       std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
    std::ifstream in(path);
    std::string now;
    std::getline(in, now);
    if (now.starts_with(reading)) return true;
  }
  return false;
}

HeldOpen::HeldOpen(const TempDir& dir, const std::string& name) {
  if (!windows_build()) {
    fd_ = open(dir.file(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) not_held_ = "cannot open " + dir.file(name);
    process_number_ = getpid();
    return;
  }
  const char* holder = std::getenv("STUDENT_TEST_HOLDER");
  if (holder == nullptr || *holder == '\0') {
    not_held_ = "no program to hold the file (STUDENT_TEST_HOLDER; scripts/test-windows builds it)";
    return;
  }
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) {
    not_held_ = "pipe failed";
    return;
  }
  std::vector<std::string> words = command();
  words.back() = holder;
  words.push_back(name);
  std::vector<char*> argv = argv_of(words);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  to_ = in[1];
  from_ = out[0];
  // Held once it says so (wine may take seconds to start it).
  std::string said;
  for (auto deadline = std::chrono::steady_clock::now() + hang_guard();
       said.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline;) {
    pollfd p{from_, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c;
    if (read(from_, &c, 1) != 1) break;
    said += c;
  }
  if (std::sscanf(said.c_str(), "held %ld", &process_number_) != 1)
    not_held_ = "the holder did not open the file";
}

std::optional<long> ended_process_number() {
  if (!windows_build()) {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return std::nullopt;
    return pid;
  }
  const char* holder = std::getenv("STUDENT_TEST_HOLDER");
  if (holder == nullptr || *holder == '\0') return std::nullopt;
  std::vector<std::string> words = command();
  words.back() = holder;
  words.push_back("--pid");
  std::vector<char*> argv = argv_of(words);
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string said;
  char buf[64];
  for (long n; (n = read(out[0], buf, sizeof buf)) > 0;)
    said.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  Ended e = wait_for(pid, hang_guard());
  long number = 0;
  if (e.status != 0 || std::sscanf(said.c_str(), "%ld", &number) != 1) return std::nullopt;
  return number;
}

std::string HeldOpen::release() {
  std::string seen;
  char buf[4096];
  if (fd_ >= 0) {
    for (off_t at = 0;;) {
      long n = pread(fd_, buf, sizeof buf, at);
      if (n <= 0) break;
      seen.append(buf, static_cast<std::size_t>(n));
      at += n;
    }
    close(fd_);
    fd_ = -1;
  }
  if (pid_ > 0) {
    close(to_);
    for (long n; (n = read(from_, buf, sizeof buf)) > 0;)
      seen.append(buf, static_cast<std::size_t>(n));
    close(from_);
    wait_for(pid_, hang_guard());
    pid_ = -1;
  }
  return seen;
}

HeldOpen::~HeldOpen() {
  release();
}

std::vector<std::string> command_words(const char* variable, const char* built) {
  std::vector<std::string> words;
  if (const char* runner = std::getenv("STUDENT_TEST_RUNNER")) {
    std::istringstream in(runner);
    for (std::string word; in >> word;) words.push_back(word);
  }
  const char* program = std::getenv(variable);
  words.push_back(program && *program ? program : built);
  return words;
}

bool windows_command(const std::vector<std::string>& words) {
  const std::string& program = words.back();
  return program.size() >= 4 && program.compare(program.size() - 4, 4, ".exe") == 0;
}

bool windows_build() {
  return windows_command(command());
}

std::optional<std::string> unprivileged_copy(const std::string& program, std::string& why) {
  if (geteuid() != 0) return program;
  static std::map<std::string, std::unique_ptr<NobodyCopy>> copies;
  std::unique_ptr<NobodyCopy>& copy = copies[program];
  if (!copy) copy = std::make_unique<NobodyCopy>(program);
  why = copy->why;
  if (!why.empty()) return std::nullopt;
  return copy->program;
}

std::chrono::milliseconds hang_guard(std::chrono::milliseconds native) {
  static const long factor = [] {
    const char* given = std::getenv("STUDENT_TEST_SLOWDOWN");
    long n = given ? std::atol(given) : 0;
#if defined(__SANITIZE_ADDRESS__)
    if (n < 1) n = 4;  // a sanitized build run outside its preset
#endif
    return n < 1 ? 1L : n;
  }();
  return native * factor;
}

std::optional<std::string> own_stop_unseen() {
  const char* runner = std::getenv("STUDENT_TEST_RUNNER");
  if (runner == nullptr || *runner == '\0') return std::nullopt;
  return std::string("the runner (") + runner +
         ") does not stop the program for a SIGTSTP it raises at itself";
}

std::optional<std::string> unprivileged_run_unavailable() {
  if (geteuid() != 0 || nobody_copy().why.empty()) return std::nullopt;
  return nobody_copy().why;
}

Outcome run_in(const TempDir& dir, const std::string& input) {
  return run_in(dir, input, RunOptions{});
}

Outcome run_in(const TempDir& dir, const std::string& input, const RunOptions& options) {
  std::vector<std::string> words = command();
  if (options.unprivileged && geteuid() == 0) {
    if (auto why = unprivileged_run_unavailable()) {
      ADD_FAILURE() << "no unprivileged run: " << *why
                    << "; skip the case when unprivileged_run_unavailable() says so";
      return {};
    }
    words.back() = nobody_copy().program;
  }
  std::vector<std::string> environment;
  if (!windows_build()) environment.push_back("LC_ALL=" + options.locale);
  if (!options.locale_path.empty()) environment.push_back("LOCPATH=" + options.locale_path);
  Outcome o = run_child(dir, Child{words, input, environment, options.collect_errors}, options);
  o.score_file = score_file_in(dir);
  if (windows_build()) {
    o.out = lf_line_ends(o.out, "standard output");
    auto given = written_by_test().find(dir.file("student.txt"));
    if (o.score_file && (given == written_by_test().end() || given->second != *o.score_file))
      o.score_file = lf_line_ends(*o.score_file, "student.txt");
  }
  return o;
}

Outcome run_child(const TempDir& dir, const Child& child, const RunOptions& options) {
  // Names of this run alone: runs in one directory may go on side by side.
  static std::atomic<unsigned> runs{0};
  std::string in_path = dir.path() + "/../" + fs::path(dir.path()).filename().string() + "." +
                        std::to_string(++runs) + ".in";
  std::string out_path = in_path.substr(0, in_path.size() - 3) + ".out";
  std::string err_path = in_path.substr(0, in_path.size() - 3) + ".err";
  const std::string& input = child.input;
  {
    std::ofstream in_file(in_path, std::ios::binary | std::ios::trunc);
    in_file << input;
    if (!in_file) ADD_FAILURE() << "cannot write " << in_path;
  }
  const std::optional<RunOptions::SlowPipes>& slow = options.slow_pipes;
  // A file size limit would cut standard output short if it went to a file.
  const bool through_pipe =
      options.file_size_limit.has_value() || options.output_unread || slow.has_value();
  int pipe_fds[2] = {-1, -1};
  int in_fds[2] = {-1, -1};
  if (through_pipe && pipe(pipe_fds) != 0) ADD_FAILURE() << "pipe failed";
  const bool input_pipe = slow.has_value() || options.input_later.has_value();
  if (options.input_later && !slow && pipe(in_fds) != 0) ADD_FAILURE() << "pipe failed";
  if (options.output_unread) {
    close(pipe_fds[0]);
    pipe_fds[0] = -1;
  }
  if (slow) {
    if (pipe(in_fds) != 0) ADD_FAILURE() << "pipe failed";
    // The program's ends do not block; one page of room makes its writes meet
    // a full pipe soon.
    fcntl(in_fds[0], F_SETFL, fcntl(in_fds[0], F_GETFL) | O_NONBLOCK);
    fcntl(pipe_fds[1], F_SETFL, fcntl(pipe_fds[1], F_GETFL) | O_NONBLOCK);
    fcntl(pipe_fds[1], F_SETPIPE_SZ, 4096);
  }
  std::vector<char*> argv = argv_of(child.words);
  pid_t pid = fork();
  if (pid == 0) {
    int in = input_pipe ? in_fds[0] : open(in_path.c_str(), O_RDONLY);
    int out =
        through_pipe ? pipe_fds[1] : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err =
        child.error_collected ? open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) : 2;
    if (in < 0 || out < 0 || err < 0 || chdir(dir.path().c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (pipe_fds[0] >= 0) close(pipe_fds[0]);
    if (input_pipe) close(in_fds[1]);
    for (const std::string& assignment : child.environment) {
      const std::size_t eq = assignment.find('=');
      if (setenv(assignment.substr(0, eq).c_str(), assignment.substr(eq + 1).c_str(), 1) != 0)
        _exit(126);
    }
    if (!restrict_child(options)) _exit(126);
    exec_program(argv, options.ignored_signals);
  }
  Outcome o;
  std::thread feeder;
  if (slow) {
    close(in_fds[0]);
    feeder = std::thread(feed_slowly, in_fds[1], input, *slow);
  } else if (options.input_later) {  // slow pipes take no later input
    close(in_fds[0]);
    feeder = std::thread([fd = in_fds[1], &input] { write_all(fd, input); });
  }
  if (through_pipe) close(pipe_fds[1]);
  if (options.meanwhile) options.meanwhile(pid);
  if (options.input_later && !slow) {
    feeder.join();
    write_all(in_fds[1], *options.input_later);
    close(in_fds[1]);
  }
  Ended e;
  const std::chrono::milliseconds limit = hang_guard(options.time_limit);
  if (slow) {
    o.out = drain_slowly(pipe_fds[0], *slow, limit);
    e = wait_for(pid, limit, &o.peak_memory_kb);
    close(pipe_fds[0]);
    feeder.join();
  } else if (through_pipe) {
    e = wait_for(pid, limit, &o.peak_memory_kb, pipe_fds[0], &o.out);
    if (pipe_fds[0] >= 0) close(pipe_fds[0]);
  } else {
    e = wait_for(pid, limit, &o.peak_memory_kb);
    o.out = read_file(out_path);
  }
  o.status = e.status;
  o.signal = e.signal;
  if (child.error_collected) o.err = read_file(err_path);
  unlink(in_path.c_str());
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return o;
}

Outcome run_program(const std::string& input, const std::optional<std::string>& score_file) {
  TempDir dir;
  if (score_file) write_file(dir.file("student.txt"), *score_file);
  return run_in(dir, input);
}

namespace {

// The state letter of process `pid` in /proc (R, S, T for stopped, ...), or 0.
char process_state(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  std::size_t paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() ? line[paren + 2] : 0;
}

// In the child of run_on_terminal, which leads the terminal's session: runs
// the program as a job, as a shell does, and ends as it ended.
[[noreturn]] void run_as_job(const std::vector<char*>& argv) {
  pid_t job = fork();
  if (job == 0) {
    // Its own process group, in the foreground (tcsetpgrp from what is then
    // a background group would stop it by SIGTTOU).
    setpgid(0, 0);
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(0, getpid());
    signal(SIGTTOU, SIG_DFL);
    exec_program(argv);
  }
  if (job < 0) _exit(127);
  setpgid(job, job);
  int status = 0;
  while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
  signal(WTERMSIG(status), SIG_DFL);
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  raise(WTERMSIG(status));
  _exit(127);
}

}  // namespace

Outcome run_on_terminal(const std::vector<Keys>& session,
                        const std::optional<std::string>& score_file, bool as_job,
                        const TerminalOptions& terminal) {
  if (windows_build()) {
    ADD_FAILURE() << "the Windows build cannot run on a pseudo-terminal; "
                     "start the test with SKIP_UNLESS_TERMINAL()";
    return {};
  }
  TempDir dir;
  if (score_file) write_file(dir.file("student.txt"), *score_file);
  // Echo and output processing are turned off before the program starts, so
  // the bytes read back are exactly the ones it wrote.
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty failed";
    return {};
  }
  termios t;
  tcgetattr(slave, &t);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tcsetattr(slave, TCSANOW, &t);
  if (terminal.rows != 0 || terminal.columns != 0) {
    winsize size{terminal.rows, terminal.columns, 0, 0};
    ioctl(slave, TIOCSWINSZ, &size);
  }
  std::vector<std::string> words = command();
  if (terminal.through != TerminalOptions::Pipe::none) {
    // A pipeline's status is its last command's: the program's comes back
    // in a file. The input's cat is stopped once the program has ended, as it
    // would wait for the terminal's next line.
    const char* script =
        terminal.through == TerminalOptions::Pipe::output
            ? "{ \"$@\"; echo $? >.status; } | cat; exit $(cat .status)"
            : "mkfifo .in && exec 3<&0 && { cat <&3 >.in & } && c=$! && \"$@\" <.in; s=$?; "
              "kill $c; exit $s";
    words.insert(words.begin(), {"/bin/sh", "-c", script, "sh"});
  }
  std::vector<char*> argv = argv_of(words);
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    if (login_tty(slave) != 0 || chdir(dir.path().c_str()) != 0) _exit(127);
    if (setenv("LC_ALL", terminal.locale.c_str(), 1) != 0) _exit(126);
    if (as_job) run_as_job(argv);
    exec_program(argv);
  }
  close(slave);
  Outcome o;
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return o;
  }
  // Reads what arrives within `wait`; false once the program has closed the terminal.
  auto receive = [&](int wait_ms) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) return true;
    char buf[4096];
    long n = read(master, buf, sizeof buf);
    if (n <= 0) return false;
    o.out.append(buf, static_cast<std::size_t>(n));
    return true;
  };
  using namespace std::chrono;
  bool open = true;
  // Once one wait has met the guard the test has failed: the later prompts are
  // not waited for, so that a hung program costs one guard, not one a key.
  bool guard_met = false;
  for (const Keys& keys : session) {
    auto deadline = steady_clock::now() + hang_guard();
    while (open && !guard_met && !o.out.ends_with(keys.after) && steady_clock::now() < deadline)
      open = receive(20);
    if (!o.out.ends_with(keys.after)) {
      guard_met = guard_met || steady_clock::now() >= deadline;
      ADD_FAILURE() << "before typing \"" << keys.typed << "\", the screen does not end with \""
                    << keys.after << "\" but with \""
                    << o.out.substr(o.out.size() > 200 ? o.out.size() - 200 : 0) << "\"";
    }
    if (keys.signal != 0) {
      // The program: the terminal's foreground process group.
      pid_t program = tcgetpgrp(master);
      bool stopped = false;
      for (auto until = steady_clock::now() + hang_guard();
           keys.signal == SIGCONT && !stopped && !guard_met && steady_clock::now() < until;
           std::this_thread::sleep_for(milliseconds(1)))
        stopped = program > 0 && process_state(program) == 'T';
      if (keys.signal == SIGCONT && !stopped) ADD_FAILURE() << "the program did not stop";
      if (program > 0) kill(-program, keys.signal);
      continue;
    }
    if (open && write(master, keys.typed.data(), keys.typed.size()) < 0) open = false;
  }
  // The rest, until the program closes the terminal.
  for (auto deadline = steady_clock::now() + hang_guard(); open && steady_clock::now() < deadline;)
    open = receive(100);
  if (open) ADD_FAILURE() << "the program did not close the terminal: it hangs";
  close(master);
  Ended e = wait_for(pid);
  o.status = e.status;
  o.signal = e.signal;
  o.score_file = score_file_in(dir);
  return o;
}

Outcome expect_session(const std::string& typed, const std::string& shown) {
  Outcome o = run_program(gbk(typed));
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(SameBytes(o.out, gbk(shown)));
  return o;
}

// The Windows runtime's CRLF line ends as LF, after checking that every line
// feed came with its carriage return (the first one that did not fails the test).
std::string lf_line_ends(const std::string& bytes, const char* what) {
  std::string out;
  bool reported = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r') && !reported) {
      ADD_FAILURE() << what << ": a line feed without a carriage return at byte " << i;
      reported = true;
    }
    out.push_back(bytes[i]);
  }
  return out;
}
