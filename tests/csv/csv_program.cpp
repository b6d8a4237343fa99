// SPDX-License-Identifier: MIT
#include "csv_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string>& command() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> w;
    if (const char* runner = std::getenv("STUDENT_TEST_RUNNER")) {
      std::istringstream in(runner);
      for (std::string word; in >> word;) w.push_back(word);
    }
    const char* program = std::getenv("STUDENT_CSV_TEST_PROGRAM");
    w.push_back(program && *program ? program : STUDENT_CSV_PROGRAM);
    return w;
  }();
  return words;
}

}  // namespace

bool csv_windows_build() {
  const std::string& program = command().back();
  return program.size() >= 4 && program.compare(program.size() - 4, 4, ".exe") == 0;
}

std::optional<std::string> memory_cap_unavailable() {
#if defined(__SANITIZE_ADDRESS__)
  return "AddressSanitizer reserves more address space than any cap allows";
#else
  if (csv_windows_build()) return "wine cannot start under a cap on address space";
  if (const char* runner = std::getenv("STUDENT_TEST_RUNNER"); runner && *runner)
    return std::string("the runner (") + runner + ") cannot start under a cap on address space";
  return std::nullopt;
#endif
}

namespace {

CsvOutcome run_with(const TempDir& dir, const std::vector<std::string>& args,
                    const CsvLimits& limits, const std::vector<std::string>& environment) {
  const std::string base = dir.path() + "/../" + fs::path(dir.path()).filename().string();
  const std::string out_path = base + ".stdout";
  const std::string err_path = base + ".stderr";
  const std::string before =
      fs::exists(dir.file("student.txt")) ? read_file(dir.file("student.txt")) : "";
  std::vector<std::string> words = command();
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || chdir(dir.path().c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    setenv("LC_ALL", "C.UTF-8", 1);
    for (const std::string& assignment : environment) {
      std::size_t eq = assignment.find('=');
      setenv(assignment.substr(0, eq).c_str(), assignment.substr(eq + 1).c_str(), 1);
    }
    if (limits.file_size_limit) {
      // Native, the command must ignore it itself; wine's own process would
      // die of it before the Windows build ever saw a failed write.
      signal(SIGXFSZ, csv_windows_build() ? SIG_IGN : SIG_DFL);
      rlim_t bytes = static_cast<rlim_t>(*limits.file_size_limit);
      rlimit limit{bytes, bytes};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (limits.memory_limit_mb) {
      rlim_t bytes = static_cast<rlim_t>(*limits.memory_limit_mb) << 20;
      rlimit limit{bytes, bytes};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  CsvOutcome o;
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "student-csv did not finish in time";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  o.out = read_file(out_path);
  o.err = read_file(err_path);
  if (fs::is_regular_file(dir.file("student.txt")))
    o.score_file = read_file(dir.file("student.txt"));
  if (csv_windows_build()) {
    o.err = lf_line_ends(o.err, "standard error");
    if (o.score_file && *o.score_file != before)
      o.score_file = lf_line_ends(*o.score_file, "student.txt");
  }
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return o;
}

}  // namespace

CsvOutcome run_csv(const TempDir& dir, const std::vector<std::string>& args,
                   const CsvLimits& limits) {
  return run_with(dir, args, limits, {});
}

CsvOutcome run_csv(const TempDir& dir, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment) {
  return run_with(dir, args, {}, environment);
}

std::vector<std::string> gbk_locale() {
  static const TempDir locales;
  static const bool made = [] {
    const std::string target = locales.file("zh_CN.GBK");
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execlp("localedef", "localedef", "-i", "zh_CN", "-f", "GBK", target.c_str(), nullptr);
      _exit(127);
    }
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    // localedef exits 1 on mere warnings; the locale is there all the same.
    return fs::exists(target + "/LC_CTYPE");
  }();
  if (!made)
    ADD_FAILURE() << "no GBK locale: localedef -i zh_CN -f GBK failed (its sources come with the "
                     "Debian package locales, which scripts/test installs)";
  return {"LOCPATH=" + locales.path(), "LC_ALL=zh_CN.GBK"};
}

std::string message(const std::string& utf8) {
  if (!csv_windows_build()) return utf8;
  // The command shows a character GBK cannot hold as "?".
  std::string out;
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "no iconv from UTF-8 to GBK";
    return utf8;
  }
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    std::string piece = utf8.substr(i, n);
    char buf[8];
    char* src = piece.data();
    std::size_t src_left = piece.size();
    char* dst = buf;
    std::size_t dst_left = sizeof buf;
    if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1))
      out += '?';
    else
      out.append(buf, static_cast<std::size_t>(dst - buf));
    i += n;
  }
  iconv_close(cd);
  return out;
}

std::vector<std::string> entries(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
