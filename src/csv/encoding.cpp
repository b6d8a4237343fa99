// SPDX-License-Identifier: MIT
// Which encoding a CSV file is in, and its text as UTF-8.
#include "encoding.h"

#include <algorithm>
#include <cstdint>

#include "charset.h"
#include "platform.h"
#include "readings.h"
#include "table.h"

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The first line (from 1) of `text` that `fits` refuses; the last line when
// each passes alone (the text fails only as a whole).
// `bad` is set to that line's text.
template <typename Fits>
int first_bad_line(std::string_view text, Fits fits, std::string_view& bad) {
  int line = 1;
  for (std::size_t start = 0;; ++line) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    bad = text.substr(start, end - start);
    if (!fits(bad) || end == text.size()) return line;
    start = end + 1;
  }
}

constexpr std::size_t kBlock = 1 << 16;  // bytes read at a time

// The length of the longest front of `bytes` that ends where a character of
// `encoding` does (a sequence cut short by the block's end is left over).
std::size_t whole_characters(std::string_view bytes, Encoding encoding) {
  const std::size_t n = bytes.size();
  if (encoding == Encoding::gbk) {
    // 0x80 and 0xFF lead nothing: each stands alone, as GbkNames reads them.
    std::size_t i = 0;
    while (i < n) {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c < 0x81 || c == 0xFF)
        ++i;
      else if (i + 1 < n)
        i += 2;
      else
        break;
    }
    return i;
  }
  for (std::size_t k = 1; k <= 3 && k <= n; ++k) {
    const unsigned char c = static_cast<unsigned char>(bytes[n - k]);
    if ((c & 0xC0) == 0x80) continue;
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > k ? n - k : n;
  }
  return n;
}

bool gbk_text(std::string_view bytes) {
  std::string ignored;
  return platform_gbk_to_utf8(bytes, ignored);
}

// Whether a file is text in one encoding, given in blocks: the first line
// where it is not, and whether that reading holds Chinese text somewhere
// and nothing else anywhere.
class TextCheck {
 public:
  explicit TextCheck(Encoding encoding) : encoding_(encoding) {}

  void feed(std::string_view block) {
    if (bad_line_ > 0) return;
    work_.assign(carry_).append(block);
    const std::size_t whole = whole_characters(work_, encoding_);
    check(std::string_view(work_).substr(0, whole));
    carry_.assign(work_, whole);
  }
  // The end of the file: a character cut short there is not text.
  void finish() {
    if (!carry_.empty()) check(carry_);
    carry_.clear();
  }
  bool ok() const { return bad_line_ == 0; }
  int bad_line() const { return bad_line_; }
  // The first bad line's bytes, when they were all seen (a line far longer
  // than a block may begin out of sight).
  const std::optional<std::string>& bad_text() const { return bad_text_; }
  bool some_chinese() const { return some_chinese_; }
  bool only_chinese() const { return only_chinese_; }
  // UTF-8: whether every character beyond ASCII is a letter of one alphabet.
  bool one_alphabet() const { return alphabet_ != Alphabet::none && alphabet_ != Alphabet::other; }

 private:
  void check(std::string_view piece) {
    std::string_view bad;
    if (encoding_ == Encoding::utf8) {
      if (!valid_utf8(piece)) {
        const int k = first_bad_line(piece, valid_utf8, bad);
        bad_line_ = line_ + k - 1;
        keep_bad(k, bad);
      } else {
        if (!some_chinese_) some_chinese_ = has_chinese(piece);
        for (std::size_t i = 0; i < piece.size() && alphabet_ != Alphabet::other;) {
          const std::uint32_t cp = next_code_point(piece, i);
          if (cp < 0x80) continue;
          const Alphabet a = alphabet_of(cp);
          alphabet_ = alphabet_ == Alphabet::none || alphabet_ == a ? a : Alphabet::other;
        }
      }
    } else {
      if (!platform_gbk_to_utf8(piece, converted_)) {
        const int k = first_bad_line(piece, gbk_text, bad);
        bad_line_ = line_ + k - 1;
        keep_bad(k, bad);
      } else if (only_chinese_) {
        only_chinese_ = common_gbk(piece);
      }
    }
    line_ += static_cast<int>(std::count(piece.begin(), piece.end(), '\n'));
    // The start of the line that the next piece goes on with.
    const std::size_t last = piece.rfind('\n');
    if (last != std::string_view::npos) {
      tail_.assign(piece.substr(last + 1));
      tail_whole_ = true;
    } else if (tail_whole_ && tail_.size() + piece.size() <= kBlock) {
      tail_.append(piece);
    } else {
      tail_.clear();
      tail_whole_ = false;
    }
  }
  // The bad line, the k-th of the piece: the first goes on from the last.
  void keep_bad(int k, std::string_view bad) {
    if (k > 1)
      bad_text_ = std::string(bad);
    else if (tail_whole_)
      bad_text_ = tail_ + std::string(bad);
  }
  std::string tail_;
  bool tail_whole_ = true;
  std::optional<std::string> bad_text_;

  Encoding encoding_;
  std::string carry_;  // the start of a character the next block ends
  std::string work_;
  std::string converted_;
  int line_ = 1;
  int bad_line_ = 0;
  bool some_chinese_ = false;
  bool only_chinese_ = true;
  Alphabet alphabet_ = Alphabet::none;
};

// The first pass over a file: what it is as UTF-8 and as GBK, or as the
// UTF-16 its byte-order mark says.
struct Scan {
  TextCheck utf8{Encoding::utf8};
  TextCheck gbk{Encoding::gbk};
  bool bom = false;
  bool beyond_ascii = false;
  Utf16 utf16 = Utf16::none;
  int utf16_bad_line = 0;
  // Zero bytes at every other place of the first block, as UTF-16 without
  // a byte-order mark has them beside each ASCII character.
  bool zeros_alternate = false;
};

// Whether a quarter of `block`'s bytes or more are zeros in even places, or
// in odd ones: no text but UTF-16 has them so.
bool zeros_alternate(std::string_view block) {
  std::size_t zeros[2] = {0, 0};
  for (std::size_t i = 0; i < block.size(); ++i) zeros[i % 2] += block[i] == '\0';
  return block.size() >= 4 && std::max(zeros[0], zeros[1]) * 4 >= block.size();
}

// Decodes one block of a UTF-16 file, keeping the first bad line.
void check_utf16(std::string_view b, Utf16Decoder& decoder, int& line, int& bad_line) {
  std::string text;
  if (bad_line > 0) return;
  const bool ok = decoder.feed(b, text);
  line += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  if (!ok) bad_line = line;
}

// Reads `in` whole once; false on a read error.
bool scan(CsvInput& in, bool as_utf8, bool as_gbk, Scan& s) {
  std::string block(kBlock, '\0');
  std::string start;  // the first bytes, for the byte-order mark
  Utf16Decoder utf16(Utf16::none);
  int utf16_line = 1;
  for (bool first = true;; first = false) {
    long n = in.read(block.data(), block.size());
    if (n < 0) return false;
    if (n == 0) break;
    std::string_view b(block.data(), static_cast<std::size_t>(n));
    if (first && as_utf8 && as_gbk && b.size() >= 2) {
      if (b.substr(0, 2) == "\xFF\xFE") s.utf16 = Utf16::little_endian;
      if (b.substr(0, 2) == "\xFE\xFF") s.utf16 = Utf16::big_endian;
      s.zeros_alternate = zeros_alternate(b);
      if (s.utf16 != Utf16::none) {
        utf16 = Utf16Decoder(s.utf16);
        b.remove_prefix(2);
      }
    }
    if (s.utf16 != Utf16::none) {
      check_utf16(b, utf16, utf16_line, s.utf16_bad_line);
      continue;
    }
    if (start.size() < kBom.size()) start.append(b.substr(0, kBom.size() - start.size()));
    for (std::size_t i = 0; i < b.size() && !s.beyond_ascii; ++i)
      s.beyond_ascii = static_cast<unsigned char>(b[i]) >= 0x80;
    if (as_utf8) s.utf8.feed(b);
    if (as_gbk) s.gbk.feed(b);
    // Neither reading holds: both first bad lines are known.
    if ((!as_utf8 || !s.utf8.ok()) && (!as_gbk || !s.gbk.ok())) break;
  }
  s.utf8.finish();
  s.gbk.finish();
  s.bom = start == kBom;
  if (s.utf16 != Utf16::none && s.utf16_bad_line == 0 && !utf16.finished())
    s.utf16_bad_line = utf16_line;
  return true;
}

// `p` with the column and the text of the first cell of the bad line that is
// not text in `encoding`, when the line was seen whole. The delimiter is
// found as the rows' reader finds it (it is ASCII in every encoding here).
Problem at_cell(Problem p, const TextCheck& check, Encoding encoding) {
  if (!check.bad_text()) return p;
  const std::string_view line = *check.bad_text();
  const char delimiter = find_delimiter(line);
  const auto fits = [&](std::string_view cell) {
    return encoding == Encoding::utf8 ? valid_utf8(cell) : gbk_text(cell);
  };
  bool quoted = false;
  int column = 1;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] == '"') quoted = !quoted;
    if (i < line.size() && (quoted || line[i] != delimiter)) continue;
    std::string_view cell = line.substr(start, i - start);
    if (!cell.empty() && cell.back() == '\r') cell.remove_suffix(1);
    if (!fits(cell)) {
      p.column = column;
      p.text = shown_bytes(cell, encoding);
      return p;
    }
    ++column;
    start = i + 1;
  }
  return p;
}

// The encoding the file is read in, or the problem with it. `guessed` is set
// when both readings were possible and differed.
std::optional<Problem> choose(const Scan& s, std::optional<Encoding> encoding, Encoding& chosen,
                              std::optional<Encoding>& guessed) {
  if (encoding == Encoding::gbk) {
    chosen = Encoding::gbk;
    if (!s.gbk.ok())
      return at_cell(Problem{Fault::not_gbk, s.gbk.bad_line()}, s.gbk, Encoding::gbk);
    return std::nullopt;
  }
  chosen = Encoding::utf8;
  if (s.utf16 != Utf16::none) {
    if (s.utf16_bad_line > 0) return Problem{Fault::not_utf16, s.utf16_bad_line};
    return std::nullopt;
  }
  if (!encoding && s.zeros_alternate) return Problem{Fault::utf16_without_bom, 1};
  if (encoding || s.bom) {
    if (!s.utf8.ok())
      return at_cell(Problem{Fault::not_utf8, s.utf8.bad_line()}, s.utf8, Encoding::utf8);
    return std::nullopt;
  }
  if (!s.utf8.ok() && !s.gbk.ok())
    return s.gbk.bad_line() > s.utf8.bad_line()
               ? at_cell(Problem{Fault::not_text, s.gbk.bad_line()}, s.gbk, Encoding::gbk)
               : at_cell(Problem{Fault::not_text, s.utf8.bad_line()}, s.utf8, Encoding::utf8);
  if (!s.utf8.ok()) {
    chosen = Encoding::gbk;
  } else if (s.gbk.ok() && s.beyond_ascii) {
    // Valid UTF-8 is seldom GBK text by chance, but short GBK names often are
    // valid UTF-8 (谢梅 reads as "л÷"). A reading is plausible when it is
    // text people write: UTF-8 with Chinese in it or names of one alphabet,
    // GBK of the characters in common use. Of two plausible readings, GBK
    // wins when the UTF-8 one has nothing Chinese, and the user is told.
    const bool utf8 = s.utf8.some_chinese() || s.utf8.one_alphabet();
    const bool gbk = s.gbk.only_chinese();
    chosen = gbk && !s.utf8.some_chinese() ? Encoding::gbk : Encoding::utf8;
    if (utf8 && gbk) guessed = chosen;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Problem> detect_encoding(CsvInput& in, std::optional<Encoding> given,
                                       TextEncoding& out) {
  out = TextEncoding{};
  Scan s;
  if (!scan(in, given != Encoding::gbk, given != Encoding::utf8, s))
    return Problem{Fault::not_read};
  out.bom = s.bom;
  out.utf16 = s.utf16;
  return choose(s, given, out.encoding, out.guessed);
}

TextStream::TextStream(CsvInput& in, const TextEncoding& encoding)
    : in_(in),
      encoding_(encoding.encoding),
      utf16_(encoding.utf16),
      utf16_decoder_(encoding.utf16),
      skip_(encoding.utf16 != Utf16::none                         ? 2
            : encoding.encoding == Encoding::utf8 && encoding.bom ? kBom.size()
                                                                  : 0),
      block_(kBlock, '\0') {}

std::string_view TextStream::first_line() {
  static constexpr std::size_t kFirstLine = 1 << 20;
  const auto has_line_end = [](std::string_view text) {
    bool quoted = false;
    for (char c : text) {
      if (c == '"') quoted = !quoted;
      if (!quoted && (c == '\n' || c == '\r')) return true;
    }
    return false;
  };
  while (!ended_ && buf_.size() - pos_ < kFirstLine && !has_line_end(buffered())) fill();
  return buffered();
}

int TextStream::peek_more(std::size_t k) {
  while (pos_ + k >= buf_.size())
    if (!fill()) return -1;
  return static_cast<unsigned char>(buf_[pos_ + k]);
}

bool TextStream::fill() {
  if (ended_) return false;
  buf_.erase(0, pos_);
  pos_ = 0;
  long n = in_.read(block_.data(), block_.size());
  if (n <= 0) {
    ended_ = true;
    read_failed_ = n < 0;
    not_text_ = !carry_.empty() || !utf16_decoder_.finished();
    return false;
  }
  work_.assign(carry_).append(block_.data(), static_cast<std::size_t>(n));
  std::string_view piece(work_);
  const std::size_t skip = std::min(skip_, piece.size());
  piece.remove_prefix(skip);
  skip_ -= skip;
  if (utf16_ != Utf16::none) {
    const std::size_t before = buf_.size();
    if (!utf16_decoder_.feed(piece, buf_)) return stop();
    line_ +=
        static_cast<int>(std::count(buf_.begin() + static_cast<long>(before), buf_.end(), '\n'));
    return true;
  }
  const std::size_t whole = whole_characters(piece, encoding_);
  line_ += static_cast<int>(std::count(piece.begin(), piece.begin() + whole, '\n'));
  if (encoding_ == Encoding::utf8) {
    if (!valid_utf8(piece.substr(0, whole))) return stop();
    buf_.append(piece.substr(0, whole));
  } else {
    if (!platform_gbk_to_utf8(piece.substr(0, whole), converted_)) return stop();
    buf_.append(converted_);
  }
  carry_.assign(piece.substr(whole));
  return true;
}

bool TextStream::stop() {
  ended_ = true;
  not_text_ = true;
  return false;
}
