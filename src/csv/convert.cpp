// SPDX-License-Identifier: MIT
// Export and import: the checks a CSV file must pass before anything is
// written, and the rows an exported class becomes.
#include "convert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "core.h"
#include "platform.h"
#include "table.h"

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr char kFormulaGuard = '\'';

// --- Cells to values ------------------------------------------------------------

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

enum class Read { value, not_number, out_of_range };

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

bool is_space_byte(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// --- Decoding the file ------------------------------------------------------------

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

// Whether valid UTF-8 `text` holds any character of Chinese text.
bool has_chinese(std::string_view text) {
  for (std::size_t i = 0; i < text.size();)
    if (chinese_code_point(next_code_point(text, i))) return true;
  return false;
}

// The first line (from 1) of `text` that `fits` refuses; the last line when
// each passes alone (the text fails only as a whole).
template <typename Fits>
int first_bad_line(std::string_view text, Fits fits) {
  int line = 1;
  for (std::size_t start = 0;; ++line) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (!fits(text.substr(start, end - start)) || end == text.size()) return line;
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
  bool some_chinese() const { return some_chinese_; }
  bool only_chinese() const { return only_chinese_; }

 private:
  void check(std::string_view piece) {
    if (encoding_ == Encoding::utf8) {
      if (!valid_utf8(piece))
        bad_line_ = line_ + first_bad_line(piece, valid_utf8) - 1;
      else if (!some_chinese_)
        some_chinese_ = has_chinese(piece);
    } else {
      if (!platform_gbk_to_utf8(piece, converted_))
        bad_line_ = line_ + first_bad_line(piece, gbk_text) - 1;
      else if (only_chinese_)
        only_chinese_ = chinese_text(converted_);
    }
    line_ += static_cast<int>(std::count(piece.begin(), piece.end(), '\n'));
  }

  Encoding encoding_;
  std::string carry_;  // the start of a character the next block ends
  std::string work_;
  std::string converted_;
  int line_ = 1;
  int bad_line_ = 0;
  bool some_chinese_ = false;
  bool only_chinese_ = true;
};

// The first pass over a file: what it is as UTF-8 and as GBK.
struct Scan {
  TextCheck utf8{Encoding::utf8};
  TextCheck gbk{Encoding::gbk};
  bool bom = false;
  bool beyond_ascii = false;
};

// Reads `in` whole once; false on a read error.
bool scan(CsvInput& in, bool as_utf8, bool as_gbk, Scan& s) {
  std::string block(kBlock, '\0');
  std::string start;  // the first bytes, for the byte-order mark
  for (;;) {
    long n = in.read(block.data(), block.size());
    if (n < 0) return false;
    if (n == 0) break;
    std::string_view b(block.data(), static_cast<std::size_t>(n));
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
  return true;
}

// The encoding the file is read in, or the problem with it. `guessed` is set
// when both readings were possible and differed.
std::optional<Problem> choose(const Scan& s, std::optional<Encoding> encoding, Encoding& chosen,
                              std::optional<Encoding>& guessed) {
  if (encoding == Encoding::gbk) {
    chosen = Encoding::gbk;
    if (!s.gbk.ok()) return Problem{Fault::not_gbk, s.gbk.bad_line()};
    return std::nullopt;
  }
  chosen = Encoding::utf8;
  if (encoding || s.bom) {
    if (!s.utf8.ok()) return Problem{Fault::not_utf8, s.utf8.bad_line()};
    return std::nullopt;
  }
  if (!s.utf8.ok() && !s.gbk.ok())
    return Problem{Fault::not_text, std::max(s.utf8.bad_line(), s.gbk.bad_line())};
  if (!s.utf8.ok()) {
    chosen = Encoding::gbk;
  } else if (s.gbk.ok() && s.beyond_ascii) {
    // Valid UTF-8 is seldom GBK text by chance, but short GBK names often are
    // valid UTF-8 (谢梅 reads as "л÷"): when the UTF-8 reading has nothing of
    // Chinese text and the GBK reading nothing else, the file is GBK.
    chosen = !s.utf8.some_chinese() && s.gbk.only_chinese() ? Encoding::gbk : Encoding::utf8;
    guessed = chosen;
  }
  return std::nullopt;
}

// The second pass: the file's text as UTF-8, a block at a time, as
// CsvReader reads it.
class TextStream {
 public:
  TextStream(CsvInput& in, Encoding encoding, bool bom)
      : in_(in), encoding_(encoding), skip_(bom ? kBom.size() : 0), block_(kBlock, '\0') {}

  int peek(std::size_t k = 0) {
    if (pos_ + k < buf_.size()) return static_cast<unsigned char>(buf_[pos_ + k]);
    return peek_more(k);
  }
  void advance(std::size_t k = 1) { pos_ += k; }

  // The text ahead up to the end of its first line (quoted line ends not
  // counted), or as much of it as kFirstLine bytes hold.
  std::string_view first_line() {
    static constexpr std::size_t kFirstLine = 1 << 20;
    while (!ended_ && buf_.size() - pos_ < kFirstLine && !has_line_end(buffered())) fill();
    return buffered();
  }
  // A read error, or text that no longer converts (the file changed since
  // the first pass).
  bool read_failed() const { return read_failed_; }
  bool not_text() const { return not_text_; }
  int line() const { return line_; }

 private:
  std::string_view buffered() const { return std::string_view(buf_).substr(pos_); }

  static bool has_line_end(std::string_view text) {
    bool quoted = false;
    for (char c : text) {
      if (c == '"') quoted = !quoted;
      if (!quoted && (c == '\n' || c == '\r')) return true;
    }
    return false;
  }

  int peek_more(std::size_t k) {
    while (pos_ + k >= buf_.size())
      if (!fill()) return -1;
    return static_cast<unsigned char>(buf_[pos_ + k]);
  }

  // Reads one more block onto the text; false at the end.
  bool fill() {
    if (ended_) return false;
    buf_.erase(0, pos_);
    pos_ = 0;
    long n = in_.read(block_.data(), block_.size());
    if (n <= 0) {
      ended_ = true;
      read_failed_ = n < 0;
      not_text_ = !carry_.empty();
      return false;
    }
    work_.assign(carry_).append(block_.data(), static_cast<std::size_t>(n));
    std::string_view piece(work_);
    const std::size_t skip = std::min(skip_, piece.size());
    piece.remove_prefix(skip);
    skip_ -= skip;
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
  bool stop() {
    ended_ = true;
    not_text_ = true;
    return false;
  }

  CsvInput& in_;
  Encoding encoding_;
  std::size_t skip_;   // bytes of the byte-order mark still to skip
  std::string block_;  // the bytes read
  std::string carry_;  // the start of a character the next block ends
  std::string work_;   // carry_ and the block
  std::string converted_;
  std::string buf_;  // text, UTF-8; buf_[pos_] is the next byte
  std::size_t pos_ = 0;
  int line_ = 1;  // the line where the text read so far ends
  bool ended_ = false;
  bool read_failed_ = false;
  bool not_text_ = false;
};

// --- The columns ------------------------------------------------------------------

// What each column of the file holds, by its place (from 0).
struct Layout {
  std::vector<std::size_t> courses;
  std::optional<std::size_t> total;
  std::optional<std::size_t> average;
  std::size_t width = 0;  // columns of a full row
  int line = 0;           // the row that set it
};

// Whether `cell` names a total or average column: the program's own word or
// the English one, in any case.
bool names(std::string_view cell, std::string_view chinese, std::string_view english) {
  if (cell == chinese) return true;
  if (cell.size() != english.size()) return false;
  for (std::size_t i = 0; i < cell.size(); ++i)
    if ((cell[i] | 0x20) != english[i]) return false;
  return true;
}

// A first row is a heading only when none of its score cells is a number:
// one typo in the student number of a file without a heading must be
// reported, not make the first student vanish as a heading.
bool is_heading(const CsvRow& row, bool decimal_comma) {
  float ignored;
  for (std::size_t c = 2; c < row.cells.size(); ++c)
    if (number(row.cells[c], decimal_comma, ignored) != Read::not_number) return false;
  return true;
}

std::optional<Problem> lay_out(const CsvRow& first, bool heading, Layout& layout) {
  layout.width = first.cells.size();
  layout.line = first.line;
  for (std::size_t c = 2; c < layout.width; ++c) {
    const std::string& cell = first.cells[c];
    const int column = static_cast<int>(c) + 1;
    if (heading && names(cell, "总分", "total")) {
      if (layout.total) return Problem{Fault::repeated_column, first.line, column, cell};
      layout.total = c;
    } else if (heading && names(cell, "平均分", "average")) {
      if (layout.average) return Problem{Fault::repeated_column, first.line, column, cell};
      layout.average = c;
    } else {
      if (!courses_fit(static_cast<int>(layout.courses.size()) + 1))
        return Problem{Fault::too_many_scores, first.line, column};
      layout.courses.push_back(c);
    }
  }
  // A class without courses exports as a heading with only the total and
  // average after the name.
  if (layout.courses.empty() && !layout.total && !layout.average)
    return Problem{Fault::no_scores, first.line};
  return std::nullopt;
}

// --- One row ----------------------------------------------------------------------

// UTF-8 names to GBK a character at a time, each character converted by the
// platform once and then remembered (see GbkNames, the other way).
class Utf8Names {
 public:
  // convert: `name`, valid UTF-8, as GBK in `out`; false when GBK cannot
  // hold one of its characters.
  bool convert(std::string_view name, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < name.size();) {
      const std::size_t start = i;
      const std::uint32_t cp = next_code_point(name, i);
      if (cp < 0x80) {
        out += static_cast<char>(cp);
        continue;
      }
      const std::string_view bytes = name.substr(start, i - start);
      if (cp >= kKnown) {
        std::string gbk;
        if (!platform_utf8_to_gbk(bytes, gbk)) return false;
        out += gbk;
        continue;
      }
      if (known_.empty()) known_.resize(kKnown);
      Known& k = known_[cp];
      if (k.length == 0) k = look_up(bytes);
      if (k.length == kNone) return false;
      out.append(k.bytes, k.length);
    }
    return true;
  }

 private:
  static constexpr std::uint32_t kKnown = 0x10000;  // GBK holds nothing beyond
  static constexpr std::uint8_t kNone = 0xFF;
  struct Known {
    std::uint8_t length = 0;  // 0: not looked up yet; kNone: GBK has none
    char bytes[2] = {};
  };
  static Known look_up(std::string_view utf8) {
    std::string gbk;
    Known k;
    k.length = kNone;
    if (platform_utf8_to_gbk(utf8, gbk) && gbk.size() <= sizeof k.bytes) {
      k.length = static_cast<std::uint8_t>(gbk.size());
      gbk.copy(k.bytes, gbk.size());
    }
    return k;
  }
  std::vector<Known> known_;  // by code point
};

Utf8Names names_in_gbk;

std::optional<Problem> take_name(const CsvRow& row, Student& s) {
  std::string_view name = row.cells[1];
  auto problem = [&](Fault f) { return Problem{f, row.line, 2, row.cells[1]}; };
  // The apostrophe that export puts before a name a spreadsheet would run as a formula.
  if (!name.empty() && name.front() == kFormulaGuard) name.remove_prefix(1);
  if (name.empty()) return Problem{Fault::name_empty, row.line, 2};
  // Other control bytes the score file keeps in a name, and so must this.
  for (unsigned char c : name) {
    if (is_space_byte(c)) return problem(Fault::name_space);
    // A zero byte would end the name in the record; the score file has none.
    if (c == 0) return problem(Fault::name_zero_byte);
  }
  std::string bytes;
  if (!names_in_gbk.convert(name, bytes)) return problem(Fault::name_not_gbk);
  // No zero byte is left in it: what name_fits still refuses is its length.
  if (!name_fits(bytes)) return problem(Fault::name_too_long);
  bytes.copy(s.name, bytes.size());  // the record is zeroed: the name's zero follows
  return std::nullopt;
}

std::optional<Problem> take_row(const CsvRow& row, const Layout& layout, bool decimal_comma,
                                Student& s) {
  const std::vector<std::string>& cells = row.cells;
  if (cells.size() > layout.width)
    return Problem{Fault::scores_differ, row.line, static_cast<int>(layout.width) + 1,
                   cells[layout.width], layout.line};
  // A short row may leave out only total and average columns at its end.
  for (std::size_t c = cells.size(); c < layout.width; ++c) {
    bool needed = c < 2;
    for (std::size_t k : layout.courses) needed = needed || k == c;
    if (needed)
      return Problem{Fault::scores_differ, row.line, static_cast<int>(c) + 1, std::nullopt,
                     layout.line};
  }
  s = Student{};
  auto num = whole_number(cells[0]);
  if (!num) return Problem{Fault::bad_number, row.line, 1, cells[0]};
  s.num = *num;
  if (auto p = take_name(row, s)) return p;
  for (std::size_t j = 0; j < layout.courses.size(); ++j) {
    std::size_t c = layout.courses[j];
    const int column = static_cast<int>(c) + 1;
    Read r = number(cells[c], decimal_comma, s.score[j]);
    if (r == Read::not_number) return Problem{Fault::score_not_number, row.line, column, cells[c]};
    if (r == Read::out_of_range)
      return Problem{Fault::score_not_finite, row.line, column, cells[c]};
    if (!field_fits(s.score[j])) return Problem{Fault::too_wide, row.line, column, cells[c]};
  }
  // Whatever a total or average column holds is ignored: a spreadsheet's total
  // is only as right as the last time someone retyped it. As choice 3 works
  // them out: in single precision, in course order.
  s.sum = 0;
  for (std::size_t j = 0; j < layout.courses.size(); ++j) s.sum += s.score[j];
  s.aver = s.sum / static_cast<float>(layout.courses.size());
  if (!field_fits(s.sum)) return Problem{Fault::too_wide, row.line, 0, value_text(s.sum)};
  return std::nullopt;
}

}  // namespace

bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t more;
    std::uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (n - i <= more) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      unsigned char t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = cp << 6 | (t & 0x3F);
    }
    if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += more + 1;
  }
  return true;
}

bool chinese_text(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    std::uint32_t cp = next_code_point(utf8, i);
    if (cp >= 0x80 && !chinese_code_point(cp)) return false;
  }
  return true;
}

std::string value_text(float v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc()) return "nan";  // 64 characters hold every float
  return std::string(buf, end);
}

std::optional<Problem> import_csv(CsvInput& in, std::optional<Encoding> encoding, Imported& out) {
  out.records.clear();
  out.courses = 0;
  out.guessed.reset();
  Scan s;
  if (!scan(in, encoding != Encoding::gbk, encoding != Encoding::utf8, s))
    return Problem{Fault::not_read};
  Encoding chosen = Encoding::utf8;
  if (auto p = choose(s, encoding, chosen, out.guessed)) return p;
  if (!in.restart()) return Problem{Fault::not_read};
  TextStream text(in, chosen, chosen == Encoding::utf8 && s.bom);
  const char delimiter = find_delimiter(text.first_line());
  const bool decimal_comma = delimiter != ',';
  CsvReader<TextStream> reader(text, delimiter);
  CsvRow row;
  Layout layout;
  bool first = true;
  while (reader.next(row)) {
    if (first) {
      first = false;
      const bool heading = is_heading(row, decimal_comma);
      if (auto p = lay_out(row, heading, layout)) return p;
      if (heading) continue;
    }
    Student record{};
    if (auto p = take_row(row, layout, decimal_comma, record)) return p;
    out.records.add(record);
  }
  if (text.read_failed()) return Problem{Fault::not_read};
  if (text.not_text())
    return Problem{chosen == Encoding::gbk ? Fault::not_gbk : Fault::not_utf8, text.line()};
  if (reader.fault() == CsvFault::unclosed_quote)
    return Problem{Fault::unclosed_quote, reader.fault_line(), reader.fault_column()};
  if (reader.fault() == CsvFault::text_after_quote)
    return Problem{Fault::text_after_quote, reader.fault_line(), reader.fault_column()};
  if (first) return Problem{Fault::no_records};
  // A heading alone is the empty class when it has the total or average
  // column that export writes; otherwise a row of words is no class at all.
  if (out.records.size() == 0 && !layout.total && !layout.average)
    return Problem{Fault::no_records};
  out.courses = static_cast<int>(layout.courses.size());
  return std::nullopt;
}

std::optional<Problem> import_csv(std::string_view bytes, std::optional<Encoding> encoding,
                                  Imported& out) {
  StringInput in(bytes);
  return import_csv(in, encoding, out);
}

void Records::add(const Student& s) {
  if (size_ % kChunk == 0) chunks_.emplace_back(new Student[kChunk]);
  Student* slot = &chunks_.back()[size_ % kChunk];
  *slot = s;
  slot->next = nullptr;
  (last_ != nullptr ? last_->next : head_) = slot;
  last_ = slot;
  ++size_;
}

void Records::clear() {
  chunks_.clear();
  size_ = 0;
  head_ = last_ = nullptr;
}

long StringInput::read(char* data, std::size_t n) {
  n = std::min(n, bytes_.size() - pos_);
  std::memcpy(data, bytes_.data() + pos_, n);
  pos_ += n;
  return static_cast<long>(n);
}

bool StringInput::restart() {
  pos_ = 0;
  return true;
}

namespace {

// GBK names to UTF-8 a character at a time, each character converted by the
// platform once and then remembered: a class of a million Chinese names
// holds a few thousand characters, and a conversion per name would cost as
// much as the rest of the export.
class GbkNames {
 public:
  // convert: `name` appended to *out (when given) as UTF-8; false, with *out
  // unspecified, when it is not GBK text.
  bool convert(std::string_view name, std::string* out) {
    for (std::size_t i = 0; i < name.size();) {
      const unsigned char c = static_cast<unsigned char>(name[i]);
      if (c < 0x80) {
        if (out) *out += static_cast<char>(c);
        ++i;
        continue;
      }
      // A lead byte takes the next one with it, as a GBK decoder reads.
      const std::size_t n = c == 0x80 || c == 0xFF || i + 1 == name.size() ? 1 : 2;
      const std::uint16_t code =
          static_cast<std::uint16_t>(n == 1 ? c : c << 8 | static_cast<unsigned char>(name[i + 1]));
      if (known_.empty()) known_.resize(1 << 16);
      Known& k = known_[code];
      if (k.length == 0) k = look_up(name.substr(i, n));
      if (k.length == kNone) return false;
      if (out) out->append(k.bytes, k.length);
      i += n;
    }
    return true;
  }

 private:
  static constexpr std::uint8_t kNone = 0xFF;
  struct Known {
    std::uint8_t length = 0;  // 0: not looked up yet; kNone: not GBK
    char bytes[3] = {};       // every GBK character is in the 16-bit plane
  };
  static Known look_up(std::string_view gbk) {
    std::string utf8;
    Known k;
    k.length = kNone;
    if (platform_gbk_to_utf8(gbk, utf8) && !utf8.empty() && utf8.size() <= sizeof k.bytes) {
      k.length = static_cast<std::uint8_t>(utf8.size());
      utf8.copy(k.bytes, utf8.size());
    }
    return k;
  }
  std::vector<Known> known_;  // by the character's one or two bytes
};

GbkNames names_in_utf8;

bool ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The name of a record as its CSV cell holds it, in `out`; false when it is
// not GBK text, which no CSV file can carry back.
bool name_cell(const Student& s, Encoding encoding, std::string& out) {
  std::string_view name = name_of(s);
  out.clear();
  // A name beginning with = + - @ would be run as a formula by a
  // spreadsheet (OWASP's CSV injection); an apostrophe keeps it text, and
  // one already there is doubled so that import can remove exactly one.
  if (!name.empty() && std::string_view("=+-@'").find(name.front()) != std::string_view::npos)
    out += kFormulaGuard;
  if (ascii(name)) {
    out += name;
    return true;
  }
  if (encoding == Encoding::gbk) {
    out += name;
    return names_in_utf8.convert(name, nullptr);
  }
  return names_in_utf8.convert(name, &out);
}

void put_value(Writer& w, float v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  w.put(ec == std::errc() ? std::string_view(buf, static_cast<std::size_t>(end - buf))
                          : std::string_view("nan"));  // 64 characters hold every float
}

void put_row(Writer& w, const Student& s, int courses, std::string_view name) {
  w.put_int(s.num);
  w.put(',');
  w.put(csv_cell(name));
  const int used = courses_in_use(courses);
  // The total and average the listing shows after choice 3, never the
  // file's own: those were rounded when saved, or never computed.
  float sum = 0;
  for (int j = 0; j < used; ++j) {
    w.put(',');
    put_value(w, s.score[j]);
    sum += s.score[j];
  }
  w.put(',');
  w.put_fixed(sum, 0);
  w.put(',');
  w.put_fixed(sum / static_cast<float>(courses), 0);
  w.put("\r\n");
}

}  // namespace

ScoreFileFault check_export(const char* path, std::optional<Problem>& problem, int& line) {
  problem.reset();
  line = 0;
  Reader in = Reader::from_fd(-1);
  ScoreFileOpen opened(path, in);
  if (!opened.opened()) return ScoreFileFault::not_opened;
  ScoreFileReader file(in);
  // Refused as the load refuses: a read that failed is a file not opened.
  auto refused = [&](ScoreFileFault f) {
    if (file.read_failed()) return ScoreFileFault::not_opened;
    line = file.line();
    return f;
  };
  if (ScoreFileFault f = file.header(); f != ScoreFileFault::none) return refused(f);
  Student s;
  std::string name;
  for (std::int32_t i = 0; i < file.students; ++i) {
    if (ScoreFileFault f = file.next(s); f != ScoreFileFault::none) return refused(f);
    if (!problem && !name_cell(s, Encoding::utf8, name))
      problem = Problem{Fault::file_name_not_gbk, 0, 0, std::nullopt, i + 1};
  }
  // CSV has no place for a negative count, which the program keeps as an
  // empty class or records without scores.
  if (file.students < 0) problem = Problem{Fault::students_negative, 1};
  if (file.courses < 0) problem = Problem{Fault::courses_negative, 1};
  return ScoreFileFault::none;
}

bool write_export(const char* path, Encoding encoding, Writer& out) {
  Reader in = Reader::from_fd(-1);
  ScoreFileOpen opened(path, in);
  ScoreFileReader file(in);
  if (!opened.opened() || file.header() != ScoreFileFault::none || file.students < 0 ||
      file.courses < 0)
    return false;
  std::vector<std::string> cells = {"学号", "姓名"};
  for (int j = 1; j <= file.courses; ++j)
    cells.push_back(std::string("课程").append(std::to_string(j)));
  cells.push_back("总分");
  cells.push_back("平均分");
  std::string heading;
  put_csv_row(heading, cells);
  if (encoding == Encoding::utf8) {
    out.put(kBom);
    out.put(heading);
  } else {
    std::string gbk;
    platform_utf8_to_gbk(heading, gbk);  // cannot fail: every character of it is GBK
    out.put(gbk);
  }
  Student s;
  std::string name;
  for (std::int32_t i = 0; i < file.students; ++i) {
    if (file.next(s) != ScoreFileFault::none || !name_cell(s, encoding, name)) return false;
    put_row(out, s, file.courses, name);
  }
  return true;
}
