// SPDX-License-Identifier: MIT
// Texts on their way into the page: every byte from a score file or a
// command line becomes UTF-8 that HTML cannot mistake for markup.
#pragma once

#include <string>
#include <string_view>

#include "charset.h"  // valid_utf8, utf8_length

// html_escaped: UTF-8 text with &, <, >, " and ' as character references, a
// control character (U+0001 to U+001F, U+007F; a tab and a line feed too) as
// \xNN, a zero byte as \x00. Cannot fail but for memory.
std::string html_escaped(std::string_view utf8);

// name_text: a name from the score file (GBK bytes) as UTF-8, ready for the
// page: each GBK character converted, every byte that is not part of one
// written \xNN, then escaped as html_escaped does.
std::string name_text(std::string_view gbk);

// path_text: a file name as the user gave it, for the page: the UTF-8 in it
// kept, every other byte written \xNN, then escaped as html_escaped does.
std::string path_text(std::string_view bytes);
