// SPDX-License-Identifier: MIT
// Export: a loaded class as the rows of a CSV file.
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

#include "charset.h"
#include "convert.h"
#include "core.h"
#include "platform.h"
#include "table.h"

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr char kFormulaGuard = '\'';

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
  std::string utf8;
  if (!name_in_utf8(name, utf8)) return false;
  out += encoding == Encoding::gbk ? name : std::string_view(utf8);
  return true;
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
  for (int j = 0; j < used; ++j) {
    w.put(',');
    put_value(w, s.score[j]);
  }
  const float sum = student_total(s, courses);
  w.put(',');
  w.put_fixed(sum, 0);
  w.put(',');
  w.put_fixed(sum / static_cast<float>(courses), 0);
  w.put("\r\n");
}

}  // namespace

std::string value_text(float v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc()) return "nan";  // 64 characters hold every float
  return std::string(buf, end);
}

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
