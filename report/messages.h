// SPDX-License-Identifier: MIT
// Every text student-report shows, in one place (UTF-8), and the way they
// reach the user: in UTF-8 or GBK, as the console or the locale asks.
#pragma once

#include <string>
#include <string_view>

#include "student.h"

// score_file_message: why the score file `file` was not loaded, "FILE:LINE:
// reason" (the line left out where loading stopped nowhere in particular).
std::string score_file_message(std::string_view file, ScoreFileFault fault, int line);

// Why the report `file` was not written; each says the old report stays.
std::string not_created(std::string_view file);
std::string not_written(std::string_view file);
std::string not_a_file(std::string_view file);
std::string is_the_score_file(std::string_view file);
std::string no_memory();

std::string usage_unknown_option(std::string_view word);
std::string usage_missing_value(std::string_view option);
std::string usage_extra_argument(std::string_view word);
std::string usage_hint();  // the line after every usage error
std::string help_text();   // several lines, each with its line end
std::string version_text();

// in_message_encoding: UTF-8 text in the encoding messages are read in
// (platform_message_codeset): GBK for the GBK family, UTF-8 otherwise; a
// character GBK cannot hold becomes "?". Cannot fail but for memory.
std::string in_message_encoding(std::string_view utf8);
