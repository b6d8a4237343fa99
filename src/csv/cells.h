// SPDX-License-Identifier: MIT
// Cells to values: what a spreadsheet's cell may hold for a student number, a
// score, or the heading of a total or an average column.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// ascii_forms: `cell` (UTF-8) with the full-width digits, point, comma and
// signs a Chinese input method types (０-９ ． ， ＋ －) as their ASCII forms.
std::string ascii_forms(std::string_view cell);

// whole_number: a whole 32-bit number: an optional sign and digits, nothing else.
std::optional<std::int32_t> whole_number(std::string_view text);

enum class Read { value, not_number, out_of_range };

// number: a decimal number with an optional sign, point and exponent; inf and
// nan too. With `decimal_comma` a comma may stand for the point.
Read number(std::string_view text, bool decimal_comma, float& out);

// decimal_comma_form: digits, one comma, digits (a sign before them allowed),
// as a German or French spreadsheet writes 85.5.
bool decimal_comma_form(std::string_view text);

// The heading words of a total or an average column, in simplified and
// traditional Chinese and in English, matched without case or the space
// around them.
enum class HeadingWord { none, total, average };
HeadingWord heading_word(std::string_view cell);
// known_heading_words: every one of them, for a message ("总分, 合计, ...").
std::string known_heading_words();
