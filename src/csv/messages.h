// SPDX-License-Identifier: MIT
// Every text of student-csv's own, in one place (UTF-8); those both
// companion commands show, and the way every text reaches the user (in UTF-8
// or GBK, as the console or the locale asks), are companion.h's.
#pragma once

#include <string>
#include <string_view>

#include "companion.h"
#include "convert.h"

// The command as its messages name it; a value is quoted up to its first 40
// characters (a cell may be a megabyte long).
inline constexpr Companion kCommand{"student-csv", 40};

// describe: a problem as one line (UTF-8), "FILE:LINE:COLUMN: what: "text"",
// the line and column left out where the problem has none.
std::string describe(std::string_view file, const Problem& p);

// The command's other texts (UTF-8), each one line without its line end.
// score_file_message: why the score file `file` was not loaded or saved; with
// the line where loading stopped when `line` > 0.
std::string score_file_message(std::string_view file, ScoreFileFault fault, int line);
// encoding_taken: which reading of `file` was taken when it was both UTF-8
// and GBK text.
std::string encoding_taken(std::string_view file, Encoding taken);
std::string standard_output_name();
std::string cannot_read(std::string_view file);
std::string cannot_write(std::string_view file);
std::string is_the_input(std::string_view file);  // -o names the file being read
std::string usage_unknown_command(std::string_view word);
std::string usage_unknown_encoding(std::string_view name);
std::string usage_no_command();
std::string usage_no_csv_file();
std::string help_text();  // several lines, each with its line end
std::string version_text();
