// SPDX-License-Identifier: MIT
#include "report_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "gbk.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string>& command() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> w;
    if (const char* runner = std::getenv("STUDENT_TEST_RUNNER")) {
      std::istringstream in(runner);
      for (std::string word; in >> word;) w.push_back(word);
    }
    const char* program = std::getenv("STUDENT_REPORT_TEST_PROGRAM");
    w.push_back(program && *program ? program : STUDENT_REPORT_PROGRAM);
    return w;
  }();
  return words;
}

// Starts argv in `dir` with standard output and error to the two files and
// waits for it (two minutes at most). The raw wait status, or -1.
int run_to_files(const std::vector<std::string>& words, const std::string& dir,
                 const std::string& out_path, const std::string& err_path,
                 std::optional<long long> file_size_limit) {
  std::vector<std::string> copy = words;
  std::vector<char*> argv;
  for (std::string& w : copy) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    setenv("LC_ALL", "C.UTF-8", 1);
    if (file_size_limit) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{static_cast<rlim_t>(*file_size_limit), static_cast<rlim_t>(*file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (pid < 0) return -1;
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << words.front() << " did not finish in time";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return status;
}

}  // namespace

bool report_windows_build() {
  const std::string& program = command().back();
  return program.size() >= 4 && program.compare(program.size() - 4, 4, ".exe") == 0;
}

ReportOutcome run_report_with(const TempDir& dir, const ReportRun& run) {
  const std::string base = dir.path() + "/../" + fs::path(dir.path()).filename().string();
  const std::string out_path = base + ".stdout";
  const std::string err_path = base + ".stderr";
  std::vector<std::string> words = command();
  words.insert(words.end(), run.args.begin(), run.args.end());
  const int status = run_to_files(words, dir.path(), out_path, err_path, run.file_size_limit);
  ReportOutcome o;
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  o.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  o.out = read_file(out_path);
  o.err = read_file(err_path);
  if (report_windows_build()) {
    o.out = lf_line_ends(o.out, "standard output");
    o.err = lf_line_ends(o.err, "standard error");
  }
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return o;
}

ReportOutcome run_report(const TempDir& dir, const std::vector<std::string>& args) {
  return run_report_with(dir, ReportRun{args, std::nullopt});
}

std::string report_message(const std::string& utf8) {
  return report_windows_build() ? gbk(utf8) : utf8;
}

std::vector<std::string> names_in(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string run_tool(const std::vector<std::string>& argv, int& status) {
  TempDir scratch;
  const int raw =
      run_to_files(argv, scratch.path(), scratch.file("out"), scratch.file("err"), std::nullopt);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return read_file(scratch.file("out"));
}

ProgramFigures program_figures(const std::string& score_file) {
  Outcome o = run_program("13\n2\n10\n0\n", score_file);
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find(gbk("\t\t\t输入成功!")), std::string::npos) << "the program loads the file";
  ProgramFigures f;
  static const std::regex total(R"(\t\t\tcourse (\d+):    sum=(\S+) , aver=(\S+)\n)");
  for (std::sregex_iterator i(o.out.begin(), o.out.end(), total), end; i != end; ++i)
    f.totals.push_back({(*i)[2], (*i)[3]});
  static const std::regex band("\t\t\t\\* (<60|\\d+-\\d+|100)\t(\\d+)\t(\\S+)%\n");
  int n = 0;
  for (std::sregex_iterator i(o.out.begin(), o.out.end(), band), end; i != end; ++i, ++n) {
    if (n % 6 == 0) f.bands.emplace_back();
    f.bands.back().push_back({(*i)[2], (*i)[3]});
  }
  return f;
}
