// SPDX-License-Identifier: MIT
// The text of a CSV file: which encoding its bytes are in (UTF-8, with or
// without a byte-order mark, or GBK), and those bytes as UTF-8 text, a block
// at a time, for the reader of its rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "companion.h"  // Encoding
#include "convert.h"    // CsvInput, Problem
#include "readings.h"   // Utf16, Utf16Decoder

// How a file's text is to be read.
struct TextEncoding {
  Encoding encoding = Encoding::utf8;
  bool bom = false;  // a UTF-8 byte-order mark starts the file
  // UTF-16 with a byte-order mark ("Unicode" in a spreadsheet's save), read
  // as its UTF-8; `encoding` is then utf8.
  Utf16 utf16 = Utf16::none;
  // Set when the file was both UTF-8 and GBK, read differently, and neither
  // the caller nor a byte-order mark decided: the reading taken.
  std::optional<Encoding> guessed;
};

// detect_encoding: reads `in` whole once and sets `out`: `given` when the
// user gave one, else what the bytes are. The problem when the file is not
// text in that encoding (the first line where it is not); Fault::not_read
// when `in` fails.
std::optional<Problem> detect_encoding(CsvInput& in, std::optional<Encoding> given,
                                       TextEncoding& out);

// TextStream: the text of `in` (from its first byte) as UTF-8, a block at a
// time, as CsvReader reads it.
class TextStream {
 public:
  TextStream(CsvInput& in, const TextEncoding& encoding);

  int peek(std::size_t k = 0) {
    if (pos_ + k < buf_.size()) return static_cast<unsigned char>(buf_[pos_ + k]);
    return peek_more(k);
  }
  void advance(std::size_t k = 1) { pos_ += k; }

  // The text ahead up to the end of its first line (quoted line ends not
  // counted), or as much of it as a megabyte holds.
  std::string_view first_line();
  // A read error, or text that no longer converts (the file changed since
  // detect_encoding read it).
  bool read_failed() const { return read_failed_; }
  bool not_text() const { return not_text_; }
  int line() const { return line_; }  // where the text read so far ends

 private:
  std::string_view buffered() const { return std::string_view(buf_).substr(pos_); }
  int peek_more(std::size_t k);
  bool fill();  // one more block onto the text; false at the end
  bool stop();

  CsvInput& in_;
  Encoding encoding_;
  Utf16 utf16_;
  Utf16Decoder utf16_decoder_;
  std::size_t skip_;   // bytes of the byte-order mark still to skip
  std::string block_;  // the bytes read
  std::string carry_;  // the start of a character the next block ends
  std::string work_;   // carry_ and the block
  std::string converted_;
  std::string buf_;  // text, UTF-8; buf_[pos_] is the next byte
  std::size_t pos_ = 0;
  int line_ = 1;
  bool ended_ = false;
  bool read_failed_ = false;
  bool not_text_ = false;
};
