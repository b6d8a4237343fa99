// SPDX-License-Identifier: MIT
// Import: the checks a CSV file must pass before anything is written, and
// the records its rows become.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "cells.h"
#include "charset.h"
#include "convert.h"
#include "core.h"
#include "encoding.h"
#include "platform.h"
#include "table.h"

namespace {

constexpr char kFormulaGuard = '\'';  // export's, before a name a spreadsheet would run

bool is_space_byte(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// --- The columns ------------------------------------------------------------------

// What each column of the file holds, by its place (from 0).
struct Layout {
  std::vector<std::size_t> courses;
  std::optional<std::size_t> total;
  std::optional<std::size_t> average;
  std::size_t width = 0;             // columns of a full row
  int line = 0;                      // the row that set it
  std::vector<std::string> heading;  // the heading row's cells; empty without one
};

// A first row is a heading only when its first cell is no student number and
// none of its score cells is a number: a row of typos must be reported, not
// make the first student vanish as a heading.
bool is_heading(const CsvRow& row, bool decimal_comma) {
  if (whole_number(ascii_forms(row.cells[0]))) return false;
  float ignored;
  for (std::size_t c = 2; c < row.cells.size(); ++c)
    if (number(ascii_forms(row.cells[c]), decimal_comma, ignored) != Read::not_number) return false;
  return true;
}

std::optional<Problem> lay_out(const CsvRow& first, bool heading, Layout& layout) {
  layout.width = first.cells.size();
  layout.line = first.line;
  if (heading) {
    layout.heading = first.cells;
    // A spreadsheet writes "?" for each character the character set it was
    // told to save in lacks: the heading would no longer be known.
    for (std::size_t c = 0; c < layout.width; ++c)
      if (first.cells[c].find('?') != std::string::npos)
        return Problem{Fault::unsaved_character, first.line, static_cast<int>(c) + 1,
                       first.cells[c]};
  }
  for (std::size_t c = 2; c < layout.width; ++c) {
    const std::string& cell = first.cells[c];
    const int column = static_cast<int>(c) + 1;
    const HeadingWord word = heading ? heading_word(cell) : HeadingWord::none;
    if (word == HeadingWord::total) {
      if (layout.total) return Problem{Fault::repeated_column, first.line, column, cell};
      layout.total = c;
    } else if (word == HeadingWord::average) {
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
    return Problem{first.cells.size() < 2 ? Fault::heading_not_first : Fault::no_scores,
                   first.line};
  return std::nullopt;
}

// What the rows say of the file as a whole, checked once all are read.
struct Seen {
  // A score cell with a decimal point, and the first in decimal-comma form
  // that only a comma-separated file's quotes kept whole.
  bool decimal_point = false;
  std::optional<Problem> decimal_comma;
  // Whether the last course column has held the total, or the average, of
  // the scores before it in every row so far (a total under a heading not
  // known).
  bool last_is_total = true;
  bool last_is_average = true;
  // ...in rows where that says something: the total not just one score
  // beside zeros, the average not of scores all alike. One such row may be
  // chance (3, 71, 74); it takes two to tell a rule.
  int total_told = 0;
  int average_told = 0;
  // The course columns (by course) that have held a score in some row: a
  // column that never did may be no course at all (备注).
  std::vector<bool> held;
};

// Whether `cell` shows `v` to as many decimals as it is written with.
bool shows(std::string_view cell, float cell_value, float v) {
  const std::size_t point = cell.find_first_of(".,");
  const std::size_t decimals = point == std::string_view::npos ? 0 : cell.size() - point - 1;
  return std::fabs(static_cast<double>(cell_value) - v) <=
         0.5 * std::pow(10.0, -static_cast<double>(std::min<std::size_t>(decimals, 6))) + 1e-6;
}

// --- One row ----------------------------------------------------------------------

std::optional<Problem> take_name(const CsvRow& row, bool from_gbk, Student& s) {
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
  if (name.find('?') != std::string_view::npos) return problem(Fault::unsaved_character);
  std::string bytes;
  if (!name_in_gbk(name, bytes)) return problem(Fault::name_not_gbk);
  if (from_gbk && utf8_among_gbk(bytes)) {
    // The cell as its own bytes say, not as the rest of the file reads.
    Problem p = problem(Fault::mixed_encoding);
    p.text = bytes;
    return p;
  }
  // No zero byte is left in it: what name_fits still refuses is its length.
  if (!name_fits(bytes)) return problem(Fault::name_too_long);
  bytes.copy(s.name, bytes.size());  // the record is zeroed: the name's zero follows
  return std::nullopt;
}

std::optional<Problem> take_row(const CsvRow& row, const Layout& layout, char delimiter,
                                bool from_gbk, Seen& seen, Student& s) {
  const std::vector<std::string>& cells = row.cells;
  // A course column's heading, for the messages of a column taken as a course.
  auto as_course = [&](Problem p, std::size_t c) {
    for (std::size_t j = 0; j < layout.courses.size(); ++j)
      if (layout.courses[j] == c && c < layout.heading.size() && !seen.held[j])
        p.heading = layout.heading[c];
    return p;
  };
  seen.held.resize(layout.courses.size());
  if (cells.size() > layout.width)
    return Problem{Fault::scores_differ, row.line, static_cast<int>(layout.width) + 1,
                   cells[layout.width], layout.line};
  // A short row may leave out only total and average columns at its end.
  for (std::size_t c = cells.size(); c < layout.width; ++c) {
    bool needed = c < 2;
    for (std::size_t k : layout.courses) needed = needed || k == c;
    if (needed)
      return as_course(Problem{Fault::scores_differ, row.line, static_cast<int>(c) + 1,
                               std::nullopt, layout.line},
                       c);
  }
  s = Student{};
  auto num = whole_number(ascii_forms(cells[0]));
  if (!num) return Problem{Fault::bad_number, row.line, 1, cells[0]};
  s.num = *num;
  if (auto p = take_name(row, from_gbk, s)) return p;
  for (std::size_t j = 0; j < layout.courses.size(); ++j) {
    std::size_t c = layout.courses[j];
    const int column = static_cast<int>(c) + 1;
    const std::string cell = ascii_forms(cells[c]);
    // A comma inside a cell of a comma-separated file was quoted: in
    // decimal-comma form it can only be a German or French score.
    const bool quoted_comma = delimiter == ',' && decimal_comma_form(cell);
    Read r = number(cell, delimiter != ',' || quoted_comma, s.score[j]);
    if (r == Read::not_number)
      return as_course(Problem{Fault::score_not_number, row.line, column, cells[c]}, c);
    if (r == Read::out_of_range)
      return Problem{Fault::score_not_finite, row.line, column, cells[c]};
    if (!field_fits(s.score[j])) return Problem{Fault::too_wide, row.line, column, cells[c]};
    if (quoted_comma && !seen.decimal_comma)
      seen.decimal_comma = Problem{Fault::mixed_decimals, row.line, column, cells[c]};
    if (cell.find('.') != std::string::npos) seen.decimal_point = true;
    seen.held[j] = true;
  }
  // Whatever a total or average column holds is ignored: a spreadsheet's total
  // is only as right as the last time someone retyped it. As choice 3 works
  // them out: in single precision, in course order.
  s.sum = student_total(s, static_cast<int>(layout.courses.size()));
  s.aver = s.sum / static_cast<float>(layout.courses.size());
  if (!field_fits(s.sum)) return Problem{Fault::too_wide, row.line, 0, value_text(s.sum)};
  // The last course against the total and average of those before it.
  const std::size_t n = layout.courses.size();
  if (n >= 3 && (seen.last_is_total || seen.last_is_average)) {
    const float before = student_total(s, static_cast<int>(n) - 1);
    const float average = before / static_cast<float>(n - 1);
    const std::string& cell = cells[layout.courses[n - 1]];
    const float last = s.score[n - 1];
    seen.last_is_total = seen.last_is_total && shows(cell, last, before);
    seen.last_is_average = seen.last_is_average && shows(cell, last, average);
    bool one_of_them = false, all_alike = true;
    for (std::size_t j = 0; j + 1 < n; ++j) {
      one_of_them = one_of_them || before == s.score[j];
      all_alike = all_alike && s.score[j] == s.score[0];
    }
    seen.total_told += seen.last_is_total && !one_of_them ? 1 : 0;
    seen.average_told += seen.last_is_average && !all_alike ? 1 : 0;
  }
  return std::nullopt;
}

// A problem in a column that had held no score yet names its heading as the
// column taken as a course (a 备注 column), unless the rows after it show a
// score there: then it is a course with a typo, and the note would mislead.
Problem course_or_not(Problem p, CsvReader<TextStream>& reader, char delimiter) {
  if (!p.heading) return p;
  const auto c = static_cast<std::size_t>(p.column - 1);
  CsvRow row;
  float ignored;
  while (reader.next(row)) {
    if (c >= row.cells.size()) continue;
    const std::string cell = ascii_forms(row.cells[c]);
    if (number(cell, delimiter != ',' || decimal_comma_form(cell), ignored) == Read::value) {
      p.heading.reset();
      break;
    }
  }
  return p;
}

}  // namespace

std::optional<Problem> import_csv(CsvInput& in, std::optional<Encoding> encoding, Imported& out) {
  out.records.clear();
  out.courses = 0;
  out.course_names.clear();
  out.guessed.reset();
  TextEncoding chosen;
  if (auto p = detect_encoding(in, encoding, chosen)) return p;
  out.guessed = chosen.guessed;
  if (!in.restart()) return Problem{Fault::not_read};
  TextStream text(in, chosen);
  const char delimiter = find_delimiter(text.first_line());
  CsvReader<TextStream> reader(text, delimiter);
  CsvRow row;
  Layout layout;
  Seen seen;
  bool first = true;
  while (reader.next(row)) {
    if (first) {
      first = false;
      const bool heading = is_heading(row, delimiter != ',');
      if (auto p = lay_out(row, heading, layout)) return p;
      if (heading) continue;
    }
    Student record{};
    if (auto p = take_row(row, layout, delimiter, chosen.encoding == Encoding::gbk, seen, record))
      return course_or_not(*p, reader, delimiter);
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
  // "85,5" beside "85.5" in one file: which is the decimal separator is not known.
  if (seen.decimal_comma && seen.decimal_point) return seen.decimal_comma;
  // Only the file's last column: a course before the total and average
  // columns (as export writes them) is a course, whatever its scores.
  if (!layout.heading.empty() && layout.courses.size() >= 3 &&
      layout.courses.back() + 1 == layout.heading.size() &&
      ((seen.last_is_total && seen.total_told >= 2) ||
       (seen.last_is_average && seen.average_told >= 2))) {
    const std::size_t c = layout.courses.back();
    return Problem{Fault::unknown_total, layout.line, static_cast<int>(c) + 1, layout.heading[c]};
  }
  out.courses = static_cast<int>(layout.courses.size());
  if (!layout.heading.empty())
    for (std::size_t c : layout.courses) out.course_names.push_back(layout.heading[c]);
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

bool FileInput::open() {
  fd_ = platform_open_for_reading(path_.c_str());
  return fd_ >= 0;
}

long FileInput::read(char* data, std::size_t n) {
  return fd_ < 0 ? -1 : platform_read(fd_, data, n);
}

bool FileInput::restart() {
  close();
  return open();
}

void FileInput::close() {
  if (fd_ >= 0) platform_close(fd_);
  fd_ = -1;
}
