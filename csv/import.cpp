// SPDX-License-Identifier: MIT
// Import: the checks a CSV file must pass before anything is written, and
// the records its rows become.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "charset.h"
#include "convert.h"
#include "core.h"
#include "encoding.h"
#include "table.h"

namespace {

constexpr char kFormulaGuard = '\'';  // export's, before a name a spreadsheet would run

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
  if (!name_in_gbk(name, bytes)) return problem(Fault::name_not_gbk);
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

std::optional<Problem> import_csv(CsvInput& in, std::optional<Encoding> encoding, Imported& out) {
  out.records.clear();
  out.courses = 0;
  out.guessed.reset();
  TextEncoding chosen;
  if (auto p = detect_encoding(in, encoding, chosen)) return p;
  out.guessed = chosen.guessed;
  if (!in.restart()) return Problem{Fault::not_read};
  TextStream text(in, chosen);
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
    return Problem{chosen.encoding == Encoding::gbk ? Fault::not_gbk : Fault::not_utf8,
                   text.line()};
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
