// SPDX-License-Identifier: MIT
#include "charset.h"

#include <cstdio>

#include "platform.h"

std::size_t utf8_length(std::string_view b) {
  if (b.empty()) return 0;
  const auto u = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
  const unsigned char lead = u(0);
  if (lead < 0x80) return 1;
  std::size_t n;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (b.size() < n || u(1) < low || u(1) > high) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (u(i) < 0x80 || u(i) > 0xBF) return 0;
  return n;
}

bool valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    // ASCII runs are most of a file: skip them without the full check.
    if (static_cast<unsigned char>(bytes.front()) < 0x80) {
      bytes.remove_prefix(1);
      continue;
    }
    std::size_t n = utf8_length(bytes);
    if (n == 0) return false;
    bytes.remove_prefix(n);
  }
  return true;
}

void append_hex(std::string& out, unsigned char byte) {
  char hex[5];
  std::snprintf(hex, sizeof hex, "\\x%02X", byte);
  out += hex;
}

bool name_in_utf8(std::string_view gbk, std::string& utf8) {
  utf8.clear();
  if (platform_gbk_to_utf8(gbk, utf8)) return true;
  // Character by character: a two-byte character where the pair converts,
  // else the byte alone (ASCII) or its spelling.
  utf8.clear();
  std::string piece;
  for (std::size_t i = 0; i < gbk.size();) {
    const auto lead = static_cast<unsigned char>(gbk[i]);
    if (lead < 0x80) {
      utf8 += gbk[i++];
    } else if (i + 1 < gbk.size() && platform_gbk_to_utf8(gbk.substr(i, 2), piece)) {
      utf8 += piece;
      i += 2;
    } else {
      append_hex(utf8, lead);
      ++i;
    }
  }
  return false;
}

bool name_in_gbk(std::string_view utf8, std::string& gbk) {
  return platform_utf8_to_gbk(utf8, gbk);
}
