// SPDX-License-Identifier: MIT
#include "text.h"

std::string html_escaped(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    // Keeps bytes from 0x80 up out of the control range where char is signed.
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

std::string name_text(std::string_view gbk) {
  std::string utf8;
  name_in_utf8(gbk, utf8);  // a byte that is no character shows as \xNN
  return html_escaped(utf8);
}

std::string path_text(std::string_view bytes) {
  std::string utf8;
  while (!bytes.empty()) {
    std::size_t n = utf8_length(bytes);
    // Only the one bad byte is spelled out, and reading resumes at the next: the bytes E4 41 give
    // \xE4A.
    if (n == 0) {
      append_hex(utf8, static_cast<unsigned char>(bytes.front()));
      n = 1;
    } else {
      utf8.append(bytes.substr(0, n));
    }
    bytes.remove_prefix(n);
  }
  // Escaping comes last and once, over the kept text and the spelled-out bytes alike; a backslash
  // spelling passes through it unchanged.
  return html_escaped(utf8);
}
