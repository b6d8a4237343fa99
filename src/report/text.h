// SPDX-License-Identifier: MIT
// Texts on their way into the page: every byte from a score file or a
// command line becomes UTF-8 that HTML cannot mistake for markup.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "charset.h"  // valid_utf8, utf8_length

// html_escaped: UTF-8 text with &, <, >, " and ' as character references, a
// control character (U+0001 to U+001F, U+007F; a tab and a line feed too) as
// \xNN, a zero byte as \x00. Cannot fail but for memory.
std::string html_escaped(std::string_view utf8);

// name_text: a name from the score file (GBK bytes) as UTF-8, ready for the
// page: each GBK character converted, every byte that is not part of one
// written \xNN, then escaped as html_escaped does.
std::string name_text(std::string_view gbk);

// gbk_text: GBK bytes as UTF-8, each GBK character converted and every byte
// that is not part of one written \xNN; not escaped.
std::string gbk_text(std::string_view gbk);

// argument_utf8: a word of the command line as UTF-8: kept when it is UTF-8,
// else read as GBK (the text a GBK locale types), as gbk_text reads it.
std::string argument_utf8(std::string_view bytes);

// course_names: the names in "语文,数学、英语": split at each comma and each
// 、, nothing trimmed; an empty name stays, for the caller to refuse.
std::vector<std::string> course_names(std::string_view utf8);

// date_text: a date "YYYY-MM-DD" (a day of the calendar, year 1 to 9999) as
// the page shows it, "2027年1月2日"; empty for anything else.
std::string date_text(std::string_view iso);

// path_text: a file name as the user gave it, for the page: the UTF-8 in it
// kept, every other byte written \xNN, then escaped as html_escaped does.
std::string path_text(std::string_view bytes);
