// SPDX-License-Identifier: MIT
// Every text of student-report's own, in one place (UTF-8); those both
// companion commands show, and the way every text reaches the user (in UTF-8
// or GBK, as the console or the locale asks), are companion.h's.
#pragma once

#include <string>
#include <string_view>

#include "companion.h"
#include "student.h"

// The command as its messages name it; a word of the command line is quoted
// whole.
inline constexpr Companion kReport{"student-report", kWhole};

// report_file_message: why the score file `file` was not loaded, "FILE:LINE:
// reason" (the line left out where loading stopped nowhere in particular),
// the file's control bytes spelled.
std::string report_file_message(std::string_view file, ScoreFileFault fault, int line);

// Why the report `file` was not written; each says the old report stays.
std::string not_created(std::string_view file);
std::string not_written(std::string_view file);
std::string not_a_file(std::string_view file);
std::string is_the_score_file(std::string_view file);
std::string no_memory();

// The usage errors of the report's own options.
std::string usage_bad_date(std::string_view value);
std::string usage_empty_course(std::string_view value);
std::string usage_course_count(std::size_t given, int needed);

// repeated_number_message: a class holding the number `num` in its records
// `first` and `second` (from 1), which a comparison cannot match.
std::string repeated_number_message(std::string_view file, std::int32_t num, std::size_t first,
                                    std::size_t second);

std::string report_help_text();  // several lines, each with its line end
std::string report_version_text();
