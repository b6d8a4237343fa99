// SPDX-License-Identifier: MIT
#include "readings.h"

#include "charset.h"

// The code point of the UTF-8 sequence at text[i] (valid UTF-8), i moved past it.
std::uint32_t next_code_point(std::string_view text, std::size_t& i) {
  unsigned char c = static_cast<unsigned char>(text[i++]);
  if (c < 0x80) return c;
  const std::size_t more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
  std::uint32_t cp = c & (0x3F >> more);
  for (std::size_t k = 0; k < more && i < text.size(); ++k)
    cp = cp << 6 | (static_cast<unsigned char>(text[i++]) & 0x3F);
  return cp;
}

namespace {

bool chinese_code_point(std::uint32_t cp) {
  return (cp >= 0x3000 && cp <= 0x303F)       // CJK symbols and punctuation
         || (cp >= 0x3400 && cp <= 0x4DBF)    // extension A
         || (cp >= 0x4E00 && cp <= 0x9FFF)    // CJK unified ideographs
         || (cp >= 0xF900 && cp <= 0xFAFF)    // compatibility ideographs
         || (cp >= 0xFE30 && cp <= 0xFE4F)    // CJK compatibility forms
         || (cp >= 0xFF00 && cp <= 0xFFEF)    // full-width forms
         || (cp >= 0x20000 && cp <= 0x3134F)  // extensions B to G
         || cp == 0x00B7 || cp == 0x2014 || cp == 0x2018 || cp == 0x2019 || cp == 0x201C ||
         cp == 0x201D || cp == 0x2026;  // · — ‘ ’ “ ” …
}

}  // namespace

// Whether GBK bytes hold only ASCII and the characters in common use: those
// of GB2312 (its 6,763 hanzi, rows B0-F7, and its punctuation and symbols,
// rows A1-A9). A GBK reading of other text is seldom only these.
bool common_gbk(std::string_view bytes) {
  // A character glued to a Latin letter ("呕aneta") is no Chinese either.
  const auto letter = [](unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
  bool after_letter = false, after_character = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      if (letter(lead) && after_character) return false;
      after_letter = letter(lead);
      after_character = false;
      continue;
    }
    if (i + 1 == bytes.size() || after_letter) return false;
    const auto trail = static_cast<unsigned char>(bytes[++i]);
    const bool row = (lead >= 0xA1 && lead <= 0xA9) || (lead >= 0xB0 && lead <= 0xF7);
    if (!row || trail < 0xA1 || trail > 0xFE) return false;
    after_character = true;
  }
  return true;
}

Alphabet alphabet_of(std::uint32_t cp) {
  if ((cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7)) return Alphabet::latin;
  if (cp >= 0x370 && cp <= 0x3FF) return Alphabet::greek;
  if (cp >= 0x400 && cp <= 0x52F) return Alphabet::cyrillic;
  return Alphabet::other;
}

// Whether valid UTF-8 `text` holds any character of Chinese text.
bool has_chinese(std::string_view text) {
  for (std::size_t i = 0; i < text.size();)
    if (chinese_code_point(next_code_point(text, i))) return true;
  return false;
}

// A cell's bytes as a message can show them: the characters of `encoding`
// in UTF-8, every other byte as \xNN.
std::string shown_bytes(std::string_view cell, Encoding encoding) {
  std::string out;
  if (encoding == Encoding::gbk) {
    name_in_utf8(cell, out);
    return out;
  }
  while (!cell.empty()) {
    std::size_t n = utf8_length(cell);
    if (n == 0) {
      append_hex(out, static_cast<unsigned char>(cell.front()));
      n = 1;
    } else {
      out.append(cell.substr(0, n));
    }
    cell.remove_prefix(n);
  }
  return out;
}

bool Utf16Decoder::feed(std::string_view bytes, std::string& out) {
  for (char byte : bytes) {
    if (!odd_) {
      first_ = static_cast<unsigned char>(byte);
      odd_ = true;
      continue;
    }
    odd_ = false;
    const auto second = static_cast<unsigned char>(byte);
    const std::uint32_t unit = big_ ? (first_ << 8 | second) : (second << 8 | first_);
    std::uint32_t cp = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (high_ != 0) return false;
      high_ = unit;
      continue;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (high_ == 0) return false;
      cp = 0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00);
      high_ = 0;
    } else if (high_ != 0) {
      return false;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | cp >> 18);
      out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return true;
}

bool utf8_among_gbk(std::string_view gbk) {
  return !common_gbk(gbk) && valid_utf8(gbk) && has_chinese(gbk) && chinese_text(gbk);
}

bool chinese_text(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    std::uint32_t cp = next_code_point(utf8, i);
    if (cp >= 0x80 && !chinese_code_point(cp)) return false;
  }
  return true;
}
