// SPDX-License-Identifier: MIT
// Runs the built student-csv as a user would: with arguments, in a given
// directory, collecting standard output and standard error apart.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "program.h"

// The command under test is the one this build made, unless the environment
// names another: STUDENT_CSV_TEST_PROGRAM its path, STUDENT_TEST_RUNNER the
// command words to start it with (for the Windows build under wine: "wine").
//
// The Windows build writes standard error and "student.txt" in text mode,
// with CRLF line ends: run_csv checks that every line feed came so and hands
// the tests LF line ends (a "student.txt" the command left as the test wrote
// it is handed back as it is). Standard output, which carries CSV, is binary
// on both and handed back as it came.
bool csv_windows_build();

// The words that start the command under test.
const std::vector<std::string>& csv_command();

struct CsvOutcome {
  std::string out;                        // standard output, byte for byte
  std::string err;                        // standard error, LF line ends
  int status = -1;                        // exit status; -1 if it did not exit normally
  std::optional<std::string> score_file;  // "student.txt" afterwards, if present
};

// What the system refuses the command, to show how it copes.
struct CsvLimits {
  // RLIMIT_FSIZE in bytes, SIGXFSZ left at its default action (which would
  // kill): a command that does not ignore it dies. Standard error, a file,
  // must stay below it.
  std::optional<long long> file_size_limit;
  // RLIMIT_AS in megabytes. Not under AddressSanitizer, whose shadow memory
  // needs far more address space: a test asks memory_cap_unavailable().
  std::optional<long> memory_limit_mb;
};

// Runs the command in `dir` with `args`, in the C.UTF-8 locale, with empty
// standard input; `limits` as the system sets them.
CsvOutcome run_csv(const TempDir& dir, const std::vector<std::string>& args,
                   const CsvLimits& limits = {});
// The same with `environment` (NAME=VALUE each) set over that locale.
CsvOutcome run_csv(const TempDir& dir, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment);

// Why a cap on address space cannot be tried in this build, or nothing.
std::optional<std::string> memory_cap_unavailable();

// The environment of a user whose locale is Chinese in GBK (zh_CN.GBK), made
// once per test process with localedef from the system's locale sources (the
// Debian package locales) into a directory of its own: the system's locales
// are left as they are. A locale that cannot be made fails the test.
std::vector<std::string> gbk_locale();

// The messages the command writes for `utf8` text: UTF-8 under the tests'
// locale, GBK from the Windows build (a character GBK cannot hold as "?").
std::string message(const std::string& utf8);

// Every name in the directory, so a leftover temporary file shows.
std::vector<std::string> entries(const TempDir& dir);
