// SPDX-License-Identifier: MIT
#include "cells.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

constexpr std::string_view kTotalWords[] = {
    "总分",   "总成绩", "总分数", "合计",  "总计",        "總分", "總成績",
    "總分數", "合計",   "總計",   "total", "total score", "sum",  "score total",
};
constexpr std::string_view kAverageWords[] = {
    "平均分",  "平均",          "均分", "平均成绩", "平均分數",   "平均成績",
    "average", "average score", "avg",  "mean",     "mean score",
};

// ASCII letters folded to lower case, other bytes kept.
bool same_words(std::string_view cell, std::string_view word) {
  if (cell.size() != word.size()) return false;
  for (std::size_t i = 0; i < cell.size(); ++i) {
    char c = cell[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

}  // namespace

std::string ascii_forms(std::string_view cell) {
  std::string out;
  out.reserve(cell.size());
  for (std::size_t i = 0; i < cell.size(); ++i) {
    // U+FF01..U+FF5E are EF BC 81..BF and EF BD 80..9E; those wanted lie in
    // EF BC 8B..99: ＋ ， － ． ／ ０..９.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(cell[i + k]); };
    if (i + 2 < cell.size() && b(0) == 0xEF && b(1) == 0xBC && b(2) >= 0x8B && b(2) <= 0x99 &&
        b(2) != 0x8F) {
      out += static_cast<char>(b(2) - 0x8B + '+');
      i += 2;
      continue;
    }
    out += cell[i];
  }
  return out;
}

// A whole 32-bit number: an optional sign and digits, nothing else.
std::optional<std::int32_t> whole_number(std::string_view text) {
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || (plus && text.front() == '-')) return std::nullopt;
  std::int32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// A decimal number with an optional sign, point and exponent; inf and nan
// too. With `decimal_comma` (a file split by semicolons or tabs, as a
// European spreadsheet writes it) a comma may stand for the point.
Read number(std::string_view text, bool decimal_comma, float& out) {
  std::string s(text);
  if (decimal_comma && s.find(',') == s.rfind(',') && s.find('.') == std::string::npos) {
    std::size_t comma = s.find(',');
    if (comma != std::string::npos) s[comma] = '.';
  }
  std::string_view v = s;
  const bool plus = !v.empty() && v.front() == '+';
  if (plus) v.remove_prefix(1);
  if (v.empty() || v.front() == '+' || (plus && v.front() == '-')) return Read::not_number;
  // The score file's words for a value that is not finite, as it writes
  // them; from_chars would also take "INF", "infinity" and "nan(...)".
  const bool minus = v.front() == '-';
  std::string_view word = minus ? v.substr(1) : v;
  if (word == "inf" || word == "nan") {
    const float w = word == "inf" ? std::numeric_limits<float>::infinity()
                                  : std::numeric_limits<float>::quiet_NaN();
    out = minus ? -w : w;
    return Read::value;
  }
  if (!word.empty() && word.front() != '.' && (word.front() < '0' || word.front() > '9'))
    return Read::not_number;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out, std::chars_format::general);
  if (end != v.data() + v.size()) return Read::not_number;
  if (ec == std::errc::result_out_of_range) {
    // Too small for single precision is a score of about 0, not an infinite one.
    double d = 0;
    auto wide = std::from_chars(v.data(), v.data() + v.size(), d, std::chars_format::general);
    if (wide.ec != std::errc() || std::fabs(d) >= 1) return Read::out_of_range;
    out = static_cast<float>(d);
    return Read::value;
  }
  if (ec != std::errc()) return Read::not_number;
  return Read::value;
}

bool decimal_comma_form(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos || comma == 0 || comma + 1 == text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i != comma && (text[i] < '0' || text[i] > '9')) return false;
  return true;
}

HeadingWord heading_word(std::string_view cell) {
  while (!cell.empty() && (cell.front() == ' ' || cell.front() == '\t')) cell.remove_prefix(1);
  while (!cell.empty() && (cell.back() == ' ' || cell.back() == '\t')) cell.remove_suffix(1);
  for (std::string_view w : kTotalWords)
    if (same_words(cell, w)) return HeadingWord::total;
  for (std::string_view w : kAverageWords)
    if (same_words(cell, w)) return HeadingWord::average;
  return HeadingWord::none;
}

std::string known_heading_words() {
  std::string out;
  for (std::string_view w : kTotalWords) out.append(out.empty() ? "" : "、").append(w);
  for (std::string_view w : kAverageWords) out.append("、").append(w);
  return out;
}
