// SPDX-License-Identifier: MIT
// The report page's frame: the document's head and style, the sections in
// their order, and the numbers as every section spells them.
#include "page.h"

#include <charconv>
#include <cmath>

#include "output.h"
#include "page_parts.h"
#include "text.h"

namespace {

constexpr const char kStyle[] = R"(<style>
@page { size: A4; margin: 14mm 12mm; }
* { box-sizing: border-box; }
body { font-family: "Noto Sans CJK SC", "Source Han Sans SC", "Microsoft YaHei", "PingFang SC",
       "SimHei", sans-serif; color: #000; background: #fff; font-size: 10.5pt; line-height: 1.45;
       max-width: 186mm; margin: 8mm auto; padding: 0 4mm; }
@media print { body { margin: 0 auto; padding: 0; } }
h1 { font-size: 19pt; margin: 0 0 2pt; }
h2 { font-size: 14pt; border-bottom: 1.5pt solid #000; margin: 18pt 0 6pt; padding-bottom: 1pt;
     break-after: avoid; page-break-after: avoid; }
h3 { font-size: 11.5pt; margin: 10pt 0 4pt; break-after: avoid; page-break-after: avoid; }
p { margin: 3pt 0; }
.meta { color: #333; }
table { border-collapse: collapse; margin: 2pt 0 6pt; }
th, td { border: 0.75pt solid #555; padding: 1.5pt 6pt; text-align: right; white-space: nowrap; }
th { background: #e6e6e6; font-weight: bold; }
th.text, td.text { text-align: left; }
thead { display: table-header-group; }
tr, .keep, svg { break-inside: avoid; page-break-inside: avoid; }
.band { display: flex; gap: 14pt; align-items: flex-start; }
.band table { flex: none; }
.note { font-size: 9pt; color: #222; }
.fail { font-weight: bold; text-decoration: underline; background: #ececec; }
.fail::after { content: "*"; }
.raw { font-family: monospace; }
svg { display: block; max-width: 100%; height: auto; }
svg text { font-family: inherit; fill: #000; }
table.transcript { width: 100%; }
table.transcript td, table.transcript th { padding: 1pt 4pt; }
#compare, #slips { break-before: page; page-break-before: always; }
.slip { border-top: 1pt dashed #000; padding: 5pt 0 4pt; break-inside: avoid; page-break-inside: avoid; }
.slip:last-child { border-bottom: 1pt dashed #000; }
table.slip { width: 100%; margin: 0; }
tr.average td { font-size: 9pt; }
</style>
)";

}  // namespace

// The numbers, each in one place.
std::string whole(float v) {  // as the course totals of the menu show it: "%.0f"
  std::string t;
  Writer w = Writer::to_string(&t);
  w.put_fixed(v, 0);
  return t;
}
std::string fixed(double v, int decimals) {
  std::string t;
  Writer w = Writer::to_string(&t);
  w.put_fixed(v, decimals);
  return t;
}
std::string integer(long long v) {
  std::string t;
  Writer w = Writer::to_string(&t);
  w.put_int(v);
  return t;
}
// A score or total as the file holds it: the shortest text that reads back
// as the same float ("85.5", "60", "inf", "nan").
std::string exact(float v) {
  char text[64];
  auto r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}
// A median of -inf and inf is not a number: shown as the file's own nan is.
std::string median_text(double v) {
  return std::isnan(v) ? "nan" : fixed(v, 1);
}
std::string share(std::size_t count, std::int32_t students) {
  return share_text(static_cast<std::int64_t>(count), students) + "%";
}

std::string Page::course(int j) const {
  const auto at = static_cast<std::size_t>(j);
  // An empty heading cell names no course.
  if (at < options.courses.size() && !options.courses[at].empty())
    return html_escaped(options.courses[at]);
  return "课程" + integer(j + 1);
}

// A student's name for a note: number and name.
std::string who(const Student& s) {
  return integer(s.num) + " " + name_text(std::string_view(s.name));
}

void write_report_page(Writer& out, const ClassSummary& c, std::string_view source,
                       const PageOptions& options) {
  Page p{out, options};
  const std::string heading = options.title.empty() ? "班级成绩报告" : html_escaped(options.title);
  p << "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
       "<title>"
    << heading << "</title>\n"
    << kStyle << "</head>\n<body>\n<h1>" << heading << "</h1>\n";
  if (!options.date.empty())
    p << "<p class=\"meta\">日期：" << html_escaped(options.date) << "</p>\n";
  p << "<p class=\"meta\">成绩文件：<span class=\"raw\">" << path_text(source) << "</span></p>\n";
  if (c.ranked.empty()) {
    p << "<p>这个班级没有学生，没有成绩可以统计。</p>\n";
  } else {
    overview(p, c);
    bands(p, c);
    distribution(p, c);
    transcript(p, c);
  }
  int section = 5;
  if (options.earlier != nullptr) comparison(p, *options.earlier, c, section++);
  if (options.slips && !c.ranked.empty()) slips(p, c, section++);
  p << "</body>\n</html>\n";
}

std::string report_page(const ClassSummary& c, std::string_view source,
                        const PageOptions& options) {
  std::string page;
  Writer w = Writer::to_string(&page);
  write_report_page(w, c, source, options);
  return page;
}
