// SPDX-License-Identifier: MIT
#include "report_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "gbk.h"

namespace fs = std::filesystem;

// Starts student-report and the main program as child processes and turns their output into values
// that tests can compare. The command is worked out on the first call and shared from then on.
// run_report() goes through run_report_with(), which adds the arguments and evens out the line
// ends of a Windows build; report_message() does the matching step for expected text.
const std::vector<std::string>& report_command() {
  static const std::vector<std::string> words =
      command_words("STUDENT_REPORT_TEST_PROGRAM", STUDENT_REPORT_PROGRAM);
  return words;
}

namespace {

const std::vector<std::string>& command() {
  return report_command();
}

// `words` run in `dir` in the C.UTF-8 locale, standard error collected.
Outcome run_words(const TempDir& dir, const std::vector<std::string>& words,
                  const RunOptions& options = {}) {
  return run_child(dir, Child{words, "", {"LC_ALL=C.UTF-8"}, true}, options);
}

}  // namespace

bool report_windows_build() {
  return windows_command(command());
}

ReportOutcome run_report_with(const TempDir& dir, const ReportRun& run) {
  // A copy, because the arguments are added to it and the shared command must stay as it is for
  // the next run.
  std::vector<std::string> words = command();
  words.insert(words.end(), run.args.begin(), run.args.end());
  RunOptions options;
  options.file_size_limit = run.file_size_limit;  // SIGXFSZ ignored
  Outcome r = run_words(dir, words, options);
  ReportOutcome o{r.out, r.err, r.status, r.signal};
  if (report_windows_build()) {
    o.out = lf_line_ends(o.out, "standard output");
    o.err = lf_line_ends(o.err, "standard error");
  }
  return o;
}

ReportOutcome run_report(const TempDir& dir, const std::vector<std::string>& args) {
  return run_report_with(dir, ReportRun{args, std::nullopt});
}

std::string report_message(const std::string& utf8) {
  // A Windows build prints its messages in GBK, so the expected text is converted and not the
  // output.
  return report_windows_build() ? gbk(utf8) : utf8;
}

std::vector<std::string> names_in(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path()))
    names.push_back(e.path().filename().string());
  // A directory is listed in no particular order; sorting lets tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string run_tool(const std::vector<std::string>& argv, int& status) {
  TempDir scratch;
  Outcome o = run_words(scratch, argv);
  status = o.status;
  return o.out;
}

ProgramFigures program_figures(const std::string& score_file) {
  // Choice 13 loads the class and must come before 2 and 10, which print its totals and bands.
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
    // Bands are printed six to a course with no course number in the match, so matches 0 to 5
    // belong to the first course and match 6 opens the second.
    if (n % 6 == 0) f.bands.emplace_back();
    f.bands.back().push_back({(*i)[2], (*i)[3]});
  }
  return f;
}
