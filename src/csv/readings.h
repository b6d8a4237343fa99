// SPDX-License-Identifier: MIT
// What the bytes of a CSV file read as: whether a reading is Chinese text,
// the characters in common use, or names of one alphabet, which decide
// between UTF-8 and GBK; and UTF-16 decoded to UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "companion.h"  // Encoding

// The byte order of a file in UTF-16, which its byte-order mark tells.
enum class Utf16 { none, little_endian, big_endian };

// Utf16Decoder: UTF-16 bytes of one order as UTF-8, a block at a time (a
// character cut by a block's end is finished by the next).
class Utf16Decoder {
 public:
  explicit Utf16Decoder(Utf16 order) : big_(order == Utf16::big_endian) {}
  // feed: the UTF-8 of `bytes` appended to `out`; false at a surrogate
  // without its other half.
  bool feed(std::string_view bytes, std::string& out);
  // finished: whether the text ended with a whole character.
  bool finished() const { return !odd_ && high_ == 0; }

 private:
  bool big_;
  bool odd_ = false;  // a byte of a unit is waiting for the other
  unsigned char first_ = 0;
  std::uint32_t high_ = 0;  // a high surrogate waiting for the low one
};

// next_code_point: the code point of the UTF-8 sequence at text[i] (valid
// UTF-8), i moved past it.
std::uint32_t next_code_point(std::string_view text, std::size_t& i);

// has_chinese: whether valid UTF-8 `text` holds any character of Chinese text.
bool has_chinese(std::string_view text);

// chinese_text: whether `utf8` (valid UTF-8) holds only ASCII and characters
// of the ranges Chinese text uses: CJK ideographs, CJK and full-width
// punctuation, and the few general punctuation marks Chinese text takes.
bool chinese_text(std::string_view utf8);

// common_gbk: whether GBK bytes hold only ASCII and the characters in common
// use (GB2312's), none of them next to a Latin letter.
bool common_gbk(std::string_view bytes);

// The letters beyond ASCII that a UTF-8 reading holds.
enum class Alphabet { none, latin, greek, cyrillic, other };
Alphabet alphabet_of(std::uint32_t cp);

// utf8_among_gbk: whether the bytes of a cell of a GBK file are rather
// UTF-8 Chinese text (rows appended in a UTF-8 terminal): UTF-8 with Chinese
// in it whose GBK reading is not of the characters in common use.
bool utf8_among_gbk(std::string_view gbk);

// shown_bytes: a cell's bytes as a message can show them: the characters of
// `encoding` in UTF-8, every other byte as \xNN.
std::string shown_bytes(std::string_view cell, Encoding encoding);
