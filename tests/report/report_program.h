// SPDX-License-Identifier: MIT
// Runs the built student-report as a user would: with arguments, in a given
// directory, collecting standard output, standard error and the report.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "program.h"

// The command under test is the one this build made, unless the environment
// names another: STUDENT_REPORT_TEST_PROGRAM its path, STUDENT_TEST_RUNNER the
// command words to start it with (for the Windows build under wine: "wine").
// The Windows build's messages are GBK and its standard output and error have
// CRLF line ends, which run_report checks and hands back as LF (the report
// itself is written with LF on every system).
bool report_windows_build();

// The words that start the command under test.
const std::vector<std::string>& report_command();

struct ReportRun {
  std::vector<std::string> args;
  // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored: a write past it fails, as
  // on a full disk.
  std::optional<long long> file_size_limit;
};

struct ReportOutcome {
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error, LF line ends
  int status = -1;  // exit status; -1 if it did not exit normally
  int signal = 0;   // the signal that ended it, 0 if it exited
};

// Runs the command in `dir`, in the C.UTF-8 locale, with empty standard input.
ReportOutcome run_report_with(const TempDir& dir, const ReportRun& run);
ReportOutcome run_report(const TempDir& dir, const std::vector<std::string>& args);

// The message the command writes for `utf8`: UTF-8 here, GBK from the Windows
// build.
std::string report_message(const std::string& utf8);

// Every name in the directory, sorted, so a leftover temporary file shows.
std::vector<std::string> names_in(const TempDir& dir);

// What choices 2 and 10 of the program (student, the menu) show for a score
// file, loaded by choice 13: per course the total and average texts, and the
// six bands' count and share texts (without the percent sign).
struct ProgramFigures {
  std::vector<std::pair<std::string, std::string>> totals;
  std::vector<std::vector<std::pair<std::string, std::string>>> bands;
};
ProgramFigures program_figures(const std::string& score_file);

// Runs argv (no shell) and gives its standard output; the exit status in
// `status`. For the tools the tests use beside the command.
std::string run_tool(const std::vector<std::string>& argv, int& status);
