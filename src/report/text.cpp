// SPDX-License-Identifier: MIT
#include "text.h"

#include <cstdio>

#include "platform.h"

namespace {

void put_hex(std::string& out, unsigned char byte) {
  char hex[5];
  std::snprintf(hex, sizeof hex, "\\x%02X", byte);
  out += hex;
}

}  // namespace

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
    std::size_t n = utf8_length(bytes);
    if (n == 0) return false;
    bytes.remove_prefix(n);
  }
  return true;
}

std::string html_escaped(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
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
          put_hex(out, u);
        else
          out += c;
    }
  }
  return out;
}

std::string name_text(std::string_view gbk) {
  std::string utf8;
  if (!platform_gbk_to_utf8(gbk, utf8)) {
    // Character by character: a two-byte character where the pair converts,
    // else the byte alone (ASCII) or its escape.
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
        put_hex(utf8, lead);
        ++i;
      }
    }
  }
  return html_escaped(utf8);
}

std::string path_text(std::string_view bytes) {
  std::string utf8;
  while (!bytes.empty()) {
    std::size_t n = utf8_length(bytes);
    if (n == 0) {
      put_hex(utf8, static_cast<unsigned char>(bytes.front()));
      n = 1;
    } else {
      utf8.append(bytes.substr(0, n));
    }
    bytes.remove_prefix(n);
  }
  return html_escaped(utf8);
}
