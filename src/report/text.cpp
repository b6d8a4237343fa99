// SPDX-License-Identifier: MIT
#include "text.h"

std::string html_escaped(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    // Plain char may be signed: a UTF-8 byte such as 0xE5 would then be negative, pass the `<
    // 0x20` test and come out as \xNN.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        if (u < 0x20 || u == 0x7F)
          append_hex(out, u);
        else
          out += c;
    }
  }
  return out;
}

std::string gbk_text(std::string_view gbk) {
  std::string utf8;
  name_in_utf8(gbk, utf8);  // a byte that is no character shows as \xNN
  return utf8;
}

std::string name_text(std::string_view gbk) {
  return html_escaped(gbk_text(gbk));
}

std::string argument_utf8(std::string_view bytes) {
  return valid_utf8(bytes) ? std::string(bytes) : gbk_text(bytes);
}

std::vector<std::string> course_names(std::string_view utf8) {
  // One name is open from the start, so back() is valid and n separators give n + 1 names: "a,,b"
  // gives "a", "" and "b", and empty input gives one empty name.
  std::vector<std::string> names(1);
  for (std::size_t i = 0; i < utf8.size();) {
    if (utf8[i] == ',') {
      names.emplace_back();
      ++i;
    } else if (utf8.compare(i, 3, "、") == 0) {
      names.emplace_back();
      // The mark takes three bytes in UTF-8, and its first is never a continuation byte, so in
      // valid UTF-8 a match cannot begin inside another character.
      i += 3;
    } else {
      names.back() += utf8[i++];
    }
  }
  return names;
}

std::string date_text(std::string_view iso) {
  const auto digits = [&](std::size_t from, std::size_t n, int& value) {
    value = 0;
    for (std::size_t k = from; k < from + n; ++k) {
      if (iso[k] < '0' || iso[k] > '9') return false;
      value = value * 10 + (iso[k] - '0');
    }
    return true;
  };
  int year = 0, month = 0, day = 0;
  // The length is tested first, because the fixed indexes and digits() read `iso` unchecked.
  if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-' || !digits(0, 4, year) ||
      !digits(5, 2, month) || !digits(8, 2, day))
    return "";
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is tested before it indexes kDays. The bool adds a day to a leap February:
  // 2024-02-29 passes, 2023-02-29 gives "".
  if (year < 1 || month < 1 || month > 12 || day < 1 ||
      day > kDays[month - 1] + (month == 2 && leap))
    return "";
  return std::to_string(year) + "年" + std::to_string(month) + "月" + std::to_string(day) + "日";
}

std::string path_text(std::string_view bytes) {
  std::string utf8;
  while (!bytes.empty()) {
    std::size_t n = utf8_length(bytes);
    if (n == 0) {
      append_hex(utf8, static_cast<unsigned char>(bytes.front()));
      // Taking one byte keeps the loop advancing, and decoding resumes at the very next byte.
      n = 1;
    } else {
      utf8.append(bytes.substr(0, n));
    }
    bytes.remove_prefix(n);
  }
  return html_escaped(utf8);
}
