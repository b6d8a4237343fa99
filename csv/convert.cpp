// SPDX-License-Identifier: MIT
// Export and import: the checks a CSV file must pass before anything is
// written, and the rows an exported class becomes.
#include "convert.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "console.h"
#include "platform.h"
#include "table.h"

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::size_t kMaxNameBytes = kNameSize - 1;
constexpr char kFormulaGuard = '\'';

// --- Cells to values ------------------------------------------------------------

// A whole 32-bit number: an optional sign and digits, nothing else.
std::optional<std::int32_t> whole_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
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
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty() || v.front() == '+') return Read::not_number;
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

// A value as the program's listing shows it: "%.0f".
std::string whole_text(float v) {
  std::string text;
  Writer w = Writer::to_string(&text);
  w.put_fixed(v, 0);
  return text;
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

// The first line (from 1) of `text` that `fits` refuses.
template <typename Fits>
int first_bad_line(std::string_view text, Fits fits) {
  int line = 1;
  for (std::size_t start = 0; start <= text.size(); ++line) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (!fits(text.substr(start, end - start))) return line;
    start = end + 1;
  }
  return line;
}

// The file's text as UTF-8, or the problem with its encoding. `guessed` is
// set when both readings were possible and differed.
std::optional<Problem> decode(std::string_view bytes, std::optional<Encoding> encoding,
                              std::string& text, std::optional<Encoding>& guessed) {
  auto gbk_line = [](std::string_view line) {
    std::string ignored;
    return platform_gbk_to_utf8(line, ignored);
  };
  const bool bom = bytes.substr(0, kBom.size()) == kBom;
  bool as_gbk = encoding == Encoding::gbk;
  if (!encoding && !bom) {
    // Valid UTF-8 is seldom GBK text by chance, but short GBK names often are
    // valid UTF-8 (谢梅 reads as "л÷"): when the UTF-8 reading has nothing of
    // Chinese text and the GBK reading nothing else, the file is GBK.
    const bool utf8 = valid_utf8(bytes);
    std::string gbk_text;
    const bool gbk = platform_gbk_to_utf8(bytes, gbk_text);
    as_gbk = !utf8;
    if (utf8 && gbk && gbk_text != bytes) {
      as_gbk = !has_chinese(bytes) && chinese_text(gbk_text);
      guessed = as_gbk ? Encoding::gbk : Encoding::utf8;
    }
    if (as_gbk && gbk) {
      text = std::move(gbk_text);
      return std::nullopt;
    }
  }
  if (as_gbk) {
    if (platform_gbk_to_utf8(bytes, text)) return std::nullopt;
    if (encoding) return Problem{Fault::not_gbk, first_bad_line(bytes, gbk_line)};
    return Problem{Fault::not_text, first_bad_line(bytes, [&](std::string_view line) {
                     return valid_utf8(line) || gbk_line(line);
                   })};
  }
  if (bom) bytes.remove_prefix(kBom.size());
  if (!valid_utf8(bytes)) return Problem{Fault::not_utf8, first_bad_line(bytes, valid_utf8)};
  text.assign(bytes);
  return std::nullopt;
}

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
      if (layout.courses.size() == kMaxCourses)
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

std::optional<Problem> take_name(const CsvRow& row, Student& s) {
  std::string_view name = row.cells[1];
  auto problem = [&](Fault f) { return Problem{f, row.line, 2, row.cells[1]}; };
  // The apostrophe that export puts before a name a spreadsheet would run as a formula.
  if (!name.empty() && name.front() == kFormulaGuard) name.remove_prefix(1);
  if (name.empty()) return Problem{Fault::name_empty, row.line, 2};
  // Other control bytes the score file keeps in a name, and so must this.
  for (unsigned char c : name)
    if (is_space_byte(c)) return problem(Fault::name_space);
  std::string bytes;
  if (!platform_utf8_to_gbk(name, bytes)) return problem(Fault::name_not_gbk);
  if (bytes.size() > kMaxNameBytes) return problem(Fault::name_too_long);
  std::memset(s.name, 0, sizeof s.name);
  bytes.copy(s.name, bytes.size());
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
    if (!fits_columns(s.score[j])) return Problem{Fault::too_wide, row.line, column, cells[c]};
  }
  // Whatever a total or average column holds is ignored: a spreadsheet's total
  // is only as right as the last time someone retyped it. As choice 3 works
  // them out: in single precision, in course order.
  s.sum = 0;
  for (std::size_t j = 0; j < layout.courses.size(); ++j) s.sum += s.score[j];
  s.aver = s.sum / static_cast<float>(layout.courses.size());
  if (!fits_columns(s.sum)) return Problem{Fault::too_wide, row.line, 0, value_text(s.sum)};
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

bool fits_columns(float v) {
  if (!std::isfinite(v)) return true;
  double whole = std::nearbyint(static_cast<double>(v));
  return whole <= 99999999999.0 && whole >= -9999999999.0;
}

std::optional<Problem> import_csv(std::string_view bytes, std::optional<Encoding> encoding,
                                  Imported& out) {
  std::string text;
  out.guessed.reset();
  if (auto p = decode(bytes, encoding, text, out.guessed)) return p;
  const char delimiter = find_delimiter(text);
  CsvTable table = read_csv(text, delimiter);
  if (table.fault == CsvFault::unclosed_quote)
    return Problem{Fault::unclosed_quote, table.fault_line, table.fault_column};
  if (table.fault == CsvFault::text_after_quote)
    return Problem{Fault::text_after_quote, table.fault_line, table.fault_column};
  if (table.rows.empty()) return Problem{Fault::no_records};
  const bool heading = is_heading(table.rows.front(), delimiter != ',');
  Layout layout;
  if (auto p = lay_out(table.rows.front(), heading, layout)) return p;
  out.records.clear();
  out.courses = static_cast<int>(layout.courses.size());
  for (std::size_t r = heading ? 1 : 0; r < table.rows.size(); ++r) {
    Student s{};
    if (auto p = take_row(table.rows[r], layout, delimiter != ',', s)) return p;
    out.records.push_back(s);
  }
  // A heading alone is the empty class when it has the total or average
  // column that export writes; otherwise a row of words is no class at all.
  if (out.records.empty() && !layout.total && !layout.average) return Problem{Fault::no_records};
  return std::nullopt;
}

std::optional<Problem> export_csv(const Student* head, int students, int courses, Encoding encoding,
                                  std::string& out) {
  out.clear();
  // CSV has no place for a negative count, which the program keeps as an
  // empty class or records without scores.
  if (students < 0) return Problem{Fault::students_negative, 1};
  if (courses < 0) return Problem{Fault::courses_negative, 1};
  std::vector<std::string> cells = {"学号", "姓名"};
  for (int j = 1; j <= courses; ++j) cells.push_back(std::string("课程").append(std::to_string(j)));
  cells.push_back("总分");
  cells.push_back("平均分");
  std::string heading;
  put_csv_row(heading, cells);
  if (encoding == Encoding::utf8) {
    out = std::string(kBom) + heading;
  } else {
    platform_utf8_to_gbk(heading, out);  // cannot fail: every character of it is GBK
  }
  const Student* s = head;
  for (int i = 0; i < students && s != nullptr; ++i, s = s->next) {
    cells.clear();
    cells.push_back(std::to_string(s->num));
    std::string_view name(s->name, strnlen(s->name, sizeof s->name));
    std::string name_text(name);
    // Import takes text only, so a name that is not GBK cannot come back.
    if (!platform_gbk_to_utf8(name, name_text))
      return Problem{Fault::file_name_not_gbk, 0, 0, std::nullopt, i + 1};
    if (encoding == Encoding::gbk) name_text.assign(name);
    // A name beginning with = + - @ would be run as a formula by a
    // spreadsheet (OWASP's CSV injection); an apostrophe keeps it text, and
    // one already there is doubled so that import can remove exactly one.
    if (!name_text.empty() &&
        std::string_view("=+-@'").find(name_text.front()) != std::string_view::npos)
      name_text.insert(name_text.begin(), kFormulaGuard);
    cells.push_back(name_text);
    for (int j = 0; j < courses && j < kMaxCourses; ++j) cells.push_back(value_text(s->score[j]));
    // The total and average the listing shows after choice 3, never the
    // file's own: those were rounded when saved, or never computed.
    float sum = 0;
    for (int j = 0; j < courses && j < kMaxCourses; ++j) sum += s->score[j];
    cells.push_back(whole_text(sum));
    cells.push_back(whole_text(sum / static_cast<float>(courses)));
    put_csv_row(out, cells);
  }
  return std::nullopt;
}
