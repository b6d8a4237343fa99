// SPDX-License-Identifier: MIT
#include "page.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "compare.h"
#include "output.h"
#include "text.h"

namespace {

// Black-and-white print tells the courses apart by shade and hatching.
// Two more than six courses need, so that a larger course limit still builds.
constexpr const char* kCourseFills[] = {"#1a1a1a",     "#8c8c8c", "#ffffff", "url(#hatch)",
                                        "url(#cross)", "#d0d0d0", "#4d4d4d", "#b0b0b0"};
static_assert(std::size(kCourseFills) >= kMaxCourses, "a fill for every course a class may have");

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

// The page goes into its Writer as it is made, so that no more than a line
// of it is held at once.
struct Page {
  Writer& out;
  const PageOptions& options;
  Page& operator<<(std::string_view s) {
    out.put(s);
    return *this;
  }
  Page& operator<<(long long v) {
    out.put_int(v);
    return *this;
  }
  // The name of course j (from 0) as the page shows it.
  std::string course(int j) const {
    const auto at = static_cast<std::size_t>(j);
    // An empty heading cell names no course.
    if (at < options.courses.size() && !options.courses[at].empty())
      return html_escaped(options.courses[at]);
    return "课程" + integer(j + 1);
  }
};

// A student's name for a note: number and name.
std::string who(const Student& s) {
  return integer(s.num) + " " + name_text(std::string_view(s.name));
}

// bar_chart: one course's six bands as bars, the count on each bar, the label
// and the share under it.
void bar_chart(Page& p, const CourseSummary& k, std::int32_t students, int j) {
  constexpr int kWidth = 330, kHeight = 200, kLeft = 12, kBase = 150, kTop = 22, kStep = 52,
                kBar = 36;
  const std::int32_t most = std::max(1, *std::max_element(std::begin(k.bands), std::end(k.bands)));
  p << "<svg class=\"chart\" viewBox=\"0 0 " << kWidth << " " << kHeight << "\" width=\"" << kWidth
    << "\" height=\"" << kHeight << "\" role=\"img\" aria-label=\"" << p.course(j) << "分数段\">\n";
  p << "<line x1=\"" << kLeft - 4 << "\" y1=\"" << kBase << "\" x2=\"" << kWidth - 4 << "\" y2=\""
    << kBase << "\" stroke=\"#000\" stroke-width=\"1\"/>\n";
  for (int b = 0; b < kBands; ++b) {
    const int height = static_cast<int>(std::lround(double(k.bands[b]) * (kBase - kTop) / most));
    const int x = kLeft + b * kStep;
    const int middle = x + kBar / 2;
    p << "<rect x=\"" << x << "\" y=\"" << kBase - height << "\" width=\"" << kBar << "\" height=\""
      << height << "\" fill=\"#8c8c8c\" stroke=\"#000\" stroke-width=\"0.8\"/>";
    p << "<text x=\"" << middle << "\" y=\"" << kBase - height - 4
      << "\" text-anchor=\"middle\" font-size=\"12\">" << k.bands[b] << "</text>";
    p << "<text x=\"" << middle << "\" y=\"" << kBase + 16
      << "\" text-anchor=\"middle\" font-size=\"12\">" << html_escaped(band_label(b)) << "</text>";
    p << "<text x=\"" << middle << "\" y=\"" << kBase + 32
      << "\" text-anchor=\"middle\" font-size=\"10.5\">" << share_text(k.bands[b], students)
      << "%</text>\n";
  }
  p << "</svg>\n";
}

// all_courses_chart: the bands of every course side by side, one bar per
// course in each band, told apart by fill (a key above).
void all_courses_chart(Page& p, const ClassSummary& c) {
  constexpr int kWidth = 680, kHeight = 250, kLeft = 14, kBase = 200, kTop = 48, kStep = 110;
  const int bar = std::min(16, 96 / std::max(1, c.courses));
  std::int32_t most = 1;
  for (const CourseSummary& k : c.course)
    most = std::max(most, *std::max_element(std::begin(k.bands), std::end(k.bands)));
  p << "<svg class=\"chart\" viewBox=\"0 0 " << kWidth << " " << kHeight << "\" width=\"" << kWidth
    << "\" height=\"" << kHeight << "\" role=\"img\" aria-label=\"各课程分数段对比\">\n";
  p << "<defs><pattern id=\"hatch\" width=\"5\" height=\"5\" patternUnits=\"userSpaceOnUse\" "
       "patternTransform=\"rotate(45)\"><rect width=\"5\" height=\"5\" fill=\"#fff\"/>"
       "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"5\" stroke=\"#000\" stroke-width=\"1.6\"/></pattern>"
       "<pattern id=\"cross\" width=\"5\" height=\"5\" patternUnits=\"userSpaceOnUse\">"
       "<rect width=\"5\" height=\"5\" fill=\"#fff\"/><path d=\"M0 0L5 5M5 0L0 5\" stroke=\"#000\" "
       "stroke-width=\"0.8\"/></pattern></defs>\n";
  for (int j = 0; j < c.courses; ++j) {
    const int x = kLeft + j * 100;
    p << "<rect x=\"" << x << "\" y=\"8\" width=\"14\" height=\"14\" fill=\"" << kCourseFills[j]
      << "\" stroke=\"#000\" stroke-width=\"0.8\"/><text x=\"" << x + 20
      << "\" y=\"20\" font-size=\"12\">" << p.course(j) << "</text>\n";
  }
  p << "<line x1=\"" << kLeft - 4 << "\" y1=\"" << kBase << "\" x2=\"" << kWidth - 4 << "\" y2=\""
    << kBase << "\" stroke=\"#000\" stroke-width=\"1\"/>\n";
  for (int b = 0; b < kBands; ++b) {
    const int group = kLeft + b * kStep;
    for (int j = 0; j < c.courses; ++j) {
      const std::int32_t n = c.course[static_cast<std::size_t>(j)].bands[b];
      const int height = static_cast<int>(std::lround(double(n) * (kBase - kTop) / most));
      const int x = group + j * bar;
      p << "<rect x=\"" << x << "\" y=\"" << kBase - height << "\" width=\"" << bar
        << "\" height=\"" << height << "\" fill=\"" << kCourseFills[j]
        << "\" stroke=\"#000\" stroke-width=\"0.8\"/><text x=\"" << x + bar / 2 << "\" y=\""
        << kBase - height - 3 << "\" text-anchor=\"middle\" font-size=\"9\">" << n << "</text>";
    }
    p << "<text x=\"" << group + c.courses * bar / 2 << "\" y=\"" << kBase + 18
      << "\" text-anchor=\"middle\" font-size=\"12\">" << html_escaped(band_label(b))
      << "</text>\n";
  }
  p << "</svg>\n";
}

// histogram: the finite totals in ten equal bins from 0 (or the lowest total)
// to the most a class of these courses can score (or the highest total), the
// class mean marked by a dashed line.
void histogram(Page& p, const ClassSummary& c) {
  std::vector<float> totals;
  for (const StudentLine& s : c.ranked)
    if (std::isfinite(s.total)) totals.push_back(s.total);
  if (totals.empty()) {
    p << "<p>没有一个学生的总分是有限的数，无法画出分布。</p>\n";
    return;
  }
  constexpr int kBins = 10, kWidth = 680, kHeight = 250, kLeft = 30, kRight = 660, kBase = 200,
                kTop = 40;
  const auto [low_it, high_it] = std::minmax_element(totals.begin(), totals.end());
  const double low = std::min(0.0, double(*low_it));
  double high = std::max(100.0 * c.courses, double(*high_it));
  if (high <= low) high = low + kBins;
  const double width = (high - low) / kBins;
  std::int32_t bins[kBins] = {};
  double sum = 0;
  for (float t : totals) {
    const int b = std::clamp(static_cast<int>((t - low) / width), 0, kBins - 1);
    ++bins[b];
    sum += t;
  }
  const double mean = sum / static_cast<double>(totals.size());
  const std::int32_t most = std::max(1, *std::max_element(std::begin(bins), std::end(bins)));
  const double step = double(kRight - kLeft) / kBins;
  const auto x_of = [&](double v) { return kLeft + (v - low) / width * step; };

  p << "<svg class=\"chart\" viewBox=\"0 0 " << kWidth << " " << kHeight << "\" width=\"" << kWidth
    << "\" height=\"" << kHeight << "\" role=\"img\" aria-label=\"总分分布\">\n";
  p << "<line x1=\"" << kLeft << "\" y1=\"" << kBase << "\" x2=\"" << kRight << "\" y2=\"" << kBase
    << "\" stroke=\"#000\" stroke-width=\"1\"/>\n";
  for (int b = 0; b < kBins; ++b) {
    const int height = static_cast<int>(std::lround(double(bins[b]) * (kBase - kTop) / most));
    const double x = kLeft + b * step;
    p << "<rect x=\"" << fixed(x + 2, 1) << "\" y=\"" << kBase - height << "\" width=\""
      << fixed(step - 4, 1) << "\" height=\"" << height
      << "\" fill=\"#b4b4b4\" stroke=\"#000\" stroke-width=\"0.8\"/>";
    if (bins[b] > 0)
      p << "<text x=\"" << fixed(x + step / 2, 1) << "\" y=\"" << kBase - height - 4
        << "\" text-anchor=\"middle\" font-size=\"12\">" << bins[b] << "</text>";
    p << "\n";
  }
  for (int b = 0; b <= kBins; ++b)
    p << "<text x=\"" << fixed(kLeft + b * step, 1) << "\" y=\"" << kBase + 16
      << "\" text-anchor=\"middle\" font-size=\"10.5\">" << fixed(low + b * width, 0) << "</text>";
  const std::string mx = fixed(x_of(mean), 1);
  // The line starts at the top of the tallest bar and its label stands above
  // every bar's count, so that neither crosses one.
  p << "\n<line x1=\"" << mx << "\" y1=\"" << kTop << "\" x2=\"" << mx << "\" y2=\"" << kBase
    << "\" stroke=\"#000\" stroke-width=\"1.6\" stroke-dasharray=\"5 3\"/>";
  p << "<text x=\"" << mx << "\" y=\"" << kTop - 22
    << "\" text-anchor=\"middle\" font-size=\"12\">平均 " << fixed(mean, 1) << "</text>\n";
  p << "<text x=\"" << (kLeft + kRight) / 2 << "\" y=\"" << kBase + 38
    << "\" text-anchor=\"middle\" font-size=\"11\">总分（每段含左端，最后一段含两端）</text>\n";
  p << "</svg>\n";
  p << "<p class=\"note\">" << integer(static_cast<long long>(totals.size()))
    << " 名学生的总分，平均 " << fixed(mean, 1) << "（虚线）。</p>\n";
}

void overview(Page& p, const ClassSummary& c) {
  p << "<section id=\"overview\">\n<h2>1 概览</h2>\n";
  p << "<p>学生 " << c.students << " 人，课程 " << c.courses << " 门。</p>\n";
  if (c.courses == 0) {
    p << "<p>成绩文件中没有课程，没有成绩可以统计。</p>\n</section>\n";
    return;
  }
  p << "<table class=\"keep\">\n<thead><tr><th class=\"text\">课程</th><th>总分</th><th>平均分</th>"
       "<th>最高分</th><th>最低分</th><th>中位数</th><th>60分及以上</th></tr></thead>\n<tbody>\n";
  for (int j = 0; j < c.courses; ++j) {
    const CourseSummary& k = c.course[static_cast<std::size_t>(j)];
    const bool any = k.numbers > 0;
    p << "<tr><td class=\"text\">" << p.course(j) << "</td><td>" << whole(k.total) << "</td><td>"
      << whole(k.average) << "</td><td>" << (any ? exact(k.highest) : "—") << "</td><td>"
      << (any ? exact(k.lowest) : "—") << "</td><td>" << (any ? median_text(k.median) : "—")
      << "</td><td>" << share(k.passed, c.students) << "</td></tr>\n";
  }
  p << "</tbody>\n</table>\n";
  p << "<p class=\"note\">总分与平均分与菜单第2项显示的相同：取整到整数，正好是 .5 的数取相邻的偶数"
       "（80.5 显示为 80，81.5 显示为 82）；"
       "中位数为中间的成绩，人数为偶数时取中间两个的平均；60分及以上的比例以全班人数为分母。</p>\n";
  p << "</section>\n";
}

void bands(Page& p, const ClassSummary& c) {
  p << "<section id=\"bands\">\n<h2>2 分数段</h2>\n";
  if (c.courses == 0) {
    p << "<p>没有课程，没有分数段可以统计。</p>\n</section>\n";
    return;
  }
  for (int j = 0; j < c.courses; ++j) {
    const CourseSummary& k = c.course[static_cast<std::size_t>(j)];
    p << "<div class=\"keep\">\n<h3>" << p.course(j) << "</h3>\n<div class=\"band\">\n";
    p << "<table>\n<thead><tr><th class=\"text\">分数段</th><th>人数</th><th>比例</th></tr></thead>"
         "\n<tbody>\n";
    for (int b = 0; b < kBands; ++b)
      p << "<tr><td class=\"text\">" << html_escaped(band_label(b)) << "</td><td>" << k.bands[b]
        << "</td><td>" << share_text(k.bands[b], c.students) << "%</td></tr>\n";
    p << "</tbody>\n</table>\n";
    bar_chart(p, k, c.students, j);
    p << "</div>\n";
    bool first = true;
    for (const OddScore& o : c.odd) {
      if (o.course != j) continue;
      p << (first ? "<p class=\"note\">不是有限数的成绩（按菜单第10项的规则计入分数段）：" : "；")
        << who(*o.record) << "：" << exact(o.value) << " → " << html_escaped(band_label(o.band));
      first = false;
    }
    if (!first) p << "。</p>\n";
    p << "</div>\n";
  }
  p << "<div class=\"keep\">\n<h3>各课程对比</h3>\n";
  all_courses_chart(p, c);
  p << "</div>\n</section>\n";
}

void distribution(Page& p, const ClassSummary& c) {
  p << "<section id=\"totals\">\n<h2>3 总分分布</h2>\n";
  if (c.courses == 0) {
    p << "<p>没有课程，没有总分可以统计。</p>\n</section>\n";
    return;
  }
  p << "<div class=\"keep\">\n";
  histogram(p, c);
  bool first = true;
  for (const StudentLine& s : c.ranked) {
    if (std::isfinite(s.total)) continue;
    p << (first ? "<p class=\"note\">总分不是有限数，不在图中：" : "；") << who(*s.record) << "："
      << exact(s.total);
    first = false;
  }
  if (!first) p << "。</p>\n";
  p << "</div>\n</section>\n";
}

void transcript(Page& p, const ClassSummary& c) {
  p << "<section id=\"transcript\">\n<h2>4 成绩单</h2>\n";
  p << "<p class=\"note\">按总分从高到低排列，总分相同者名次相同；低于60分的成绩以粗体、下划线和"
       "星号（*）标出。</p>\n";
  p << "<table class=\"transcript\">\n<thead><tr><th>名次</th><th>学号</th><th class=\"text\">"
       "姓名</th>";
  for (int j = 0; j < c.courses; ++j) p << "<th>" << p.course(j) << "</th>";
  p << "<th>总分</th><th>平均分</th></tr></thead>\n<tbody>\n";
  for (const StudentLine& s : c.ranked) {
    p << "<tr><td>" << static_cast<long long>(s.rank) << "</td><td>" << s.record->num
      << "</td><td class=\"text\">" << name_text(std::string_view(s.record->name)) << "</td>";
    for (int j = 0; j < c.courses; ++j) {
      const float v = s.record->score[j];
      p << (v < 60 ? "<td class=\"fail\">" : "<td>") << exact(v) << "</td>";
    }
    p << "<td>" << exact(s.total) << "</td><td>" << (c.courses > 0 ? fixed(s.average, 1) : "—")
      << "</td></tr>\n";
  }
  p << "</tbody>\n</table>\n</section>\n";
}

// A change of rank as the comparison writes it.
std::string change_text(long long change) {
  if (change > 0) return "↑" + integer(change);
  if (change < 0) return "↓" + integer(-change);
  return "持平";
}

// scatter: each student in both exams a dot at (earlier total, later total),
// the diagonal of equal totals drawn; the axes run from 0 (or the lowest
// total) to the most the courses allow (or the highest total).
void scatter(Page& p, const Comparison& m, int courses) {
  constexpr int kWidth = 470, kHeight = 440, kLeft = 66, kRight = 450, kTop = 16, kBottom = 386;
  double low = 0, high = 100.0 * std::max(1, courses);
  std::size_t shown = 0;
  for (const RankChange& r : m.both) {
    if (!std::isfinite(r.earlier->total) || !std::isfinite(r.later->total)) continue;
    low = std::min({low, double(r.earlier->total), double(r.later->total)});
    high = std::max({high, double(r.earlier->total), double(r.later->total)});
    ++shown;
  }
  const auto x_of = [&](double v) { return kLeft + (v - low) / (high - low) * (kRight - kLeft); };
  const auto y_of = [&](double v) { return kBottom - (v - low) / (high - low) * (kBottom - kTop); };
  p << "<svg class=\"chart\" viewBox=\"0 0 " << kWidth << " " << kHeight << "\" width=\"" << kWidth
    << "\" height=\"" << kHeight << "\" role=\"img\" aria-label=\"两次总分散点图\">\n";
  p << "<rect x=\"" << kLeft << "\" y=\"" << kTop << "\" width=\"" << kRight - kLeft
    << "\" height=\"" << kBottom - kTop
    << "\" fill=\"none\" stroke=\"#000\" stroke-width=\"1\"/>\n";
  p << "<line x1=\"" << kLeft << "\" y1=\"" << kBottom << "\" x2=\"" << kRight << "\" y2=\"" << kTop
    << "\" stroke=\"#000\" stroke-width=\"0.8\" stroke-dasharray=\"4 3\"/>\n";
  constexpr int kTicks = 5;
  for (int t = 0; t <= kTicks; ++t) {
    const double v = low + (high - low) * t / kTicks;
    p << "<text x=\"" << fixed(x_of(v), 1) << "\" y=\"" << kBottom + 16
      << "\" text-anchor=\"middle\" font-size=\"10.5\">" << fixed(v, 0) << "</text>";
    p << "<text x=\"" << kLeft - 6 << "\" y=\"" << fixed(y_of(v) + 4, 1)
      << "\" text-anchor=\"end\" font-size=\"10.5\">" << fixed(v, 0) << "</text>\n";
  }
  for (const RankChange& r : m.both) {
    if (!std::isfinite(r.earlier->total) || !std::isfinite(r.later->total)) continue;
    p << "<circle cx=\"" << fixed(x_of(r.earlier->total), 1) << "\" cy=\""
      << fixed(y_of(r.later->total), 1) << "\" r=\"3\" fill=\"#000\"/>\n";
  }
  p << "<text x=\"" << (kLeft + kRight) / 2 << "\" y=\"" << kBottom + 36
    << "\" text-anchor=\"middle\" font-size=\"12\">上次考试的总分</text>\n";
  p << "<text x=\"14\" y=\"" << (kTop + kBottom) / 2
    << "\" text-anchor=\"middle\" font-size=\"12\" "
    << "transform=\"rotate(-90 14 " << (kTop + kBottom) / 2 << ")\">本次考试的总分</text>\n";
  p << "</svg>\n";
  p << "<p class=\"note\">每个点是两次考试都有的一名学生（" << static_cast<long long>(shown)
    << " 名）；虚线上的点两次总分相同，虚线以上的进步了。</p>\n";
}

void change_table(Page& p, const Comparison& m, const std::vector<std::size_t>& which) {
  p << "<table>\n<thead><tr><th>学号</th><th class=\"text\">姓名</th><th>上次名次</th>"
       "<th>本次名次</th><th>变化</th></tr></thead>\n<tbody>\n";
  for (std::size_t i : which) {
    const RankChange& r = m.both[i];
    p << "<tr><td>" << r.later->record->num << "</td><td class=\"text\">"
      << name_text(std::string_view(r.later->record->name)) << "</td><td>"
      << static_cast<long long>(r.earlier->rank) << "</td><td>"
      << static_cast<long long>(r.later->rank) << "</td><td>" << change_text(r.change)
      << "</td></tr>\n";
  }
  p << "</tbody>\n</table>\n";
}

void apart(Page& p, const char* what, const std::vector<const StudentLine*>& who_) {
  p << "<p>" << what << "：";
  if (who_.empty()) p << "无";
  for (std::size_t i = 0; i < who_.size(); ++i) p << (i > 0 ? "、" : "") << who(*who_[i]->record);
  p << "。</p>\n";
}

void comparison(Page& p, const ClassSummary& earlier, const ClassSummary& c, int number) {
  const Comparison m = compare(earlier, c);
  p << "<section id=\"compare\">\n<h2>" << number << " 两次考试对比</h2>\n";
  p << "<p class=\"meta\">上次考试的成绩文件：<span class=\"raw\">"
    << path_text(p.options.earlier_source) << "</span>；两次都有的学生 "
    << static_cast<long long>(m.both.size()) << " 人。</p>\n";
  p << "<div class=\"keep\">\n<h3>各课程平均分</h3>\n";
  p << "<table>\n<thead><tr><th class=\"text\">课程</th><th>上次</th><th>本次</th></tr></thead>\n"
       "<tbody>\n";
  const int courses = std::max(earlier.courses, c.courses);
  for (int j = 0; j < courses; ++j) {
    const auto at = static_cast<std::size_t>(j);
    p << "<tr><td class=\"text\">" << p.course(j) << "</td><td>"
      << (j < earlier.courses ? fixed(earlier.course[at].average, 1) : "—") << "</td><td>"
      << (j < c.courses ? fixed(c.course[at].average, 1) : "—") << "</td></tr>\n";
  }
  p << "</tbody>\n</table>\n</div>\n";
  p << "<div class=\"band\">\n<div class=\"keep\">\n<h3>进步最多</h3>\n";
  if (m.rose.empty())
    p << "<p>没有名次上升的学生。</p>\n";
  else
    change_table(p, m, m.rose);
  p << "</div>\n<div class=\"keep\">\n<h3>退步最多</h3>\n";
  if (m.fell.empty())
    p << "<p>没有名次下降的学生。</p>\n";
  else
    change_table(p, m, m.fell);
  p << "</div>\n</div>\n";
  p << "<div class=\"keep\">\n<h3>两次总分</h3>\n";
  scatter(p, m, courses);
  p << "</div>\n";
  p << "<h3>名次变化</h3>\n";
  p << "<p class=\"note\">按名次的变化排列，上升最多的在前；名次按总分排，"
       "总分相同者名次相同。</p>\n";
  p << "<table class=\"transcript\">\n<thead><tr><th>学号</th><th class=\"text\">姓名</th>"
       "<th>上次总分</th><th>上次名次</th><th>本次总分</th><th>本次名次</th><th>变化</th></tr>"
       "</thead>\n<tbody>\n";
  for (const RankChange& r : m.both)
    p << "<tr><td>" << r.later->record->num << "</td><td class=\"text\">"
      << name_text(std::string_view(r.later->record->name)) << "</td><td>"
      << exact(r.earlier->total) << "</td><td>" << static_cast<long long>(r.earlier->rank)
      << "</td><td>" << exact(r.later->total) << "</td><td>"
      << static_cast<long long>(r.later->rank) << "</td><td>" << change_text(r.change)
      << "</td></tr>\n";
  p << "</tbody>\n</table>\n";
  p << "<div class=\"keep\">\n<h3>只在一次考试中的学生</h3>\n";
  apart(p, "本次新有", m.joined);
  apart(p, "本次没有", m.left);
  p << "</div>\n</section>\n";
}

// slips: one slip per student in rank order, to be cut apart along the
// dashed lines: the heading, the student's line, the class's averages.
void slips(Page& p, const ClassSummary& c, int number) {
  p << "<section id=\"slips\">\n<h2>" << number << " 成绩条</h2>\n";
  std::string heading = "<thead><tr><th>学号</th><th class=\"text\">姓名</th>";
  for (int j = 0; j < c.courses; ++j) heading += "<th>" + p.course(j) + "</th>";
  heading += "<th>总分</th><th>平均分</th><th>名次</th></tr></thead>\n";
  std::string averages = "<tr class=\"average\"><td></td><td class=\"text\">全班平均</td>";
  for (int j = 0; j < c.courses; ++j)
    averages += "<td>" + fixed(c.course[static_cast<std::size_t>(j)].average, 1) + "</td>";
  averages += "<td></td><td></td><td></td></tr>\n";
  for (const StudentLine& s : c.ranked) {
    p << "<div class=\"slip\">\n<table class=\"slip\">\n"
      << heading << "<tbody>\n<tr><td>" << s.record->num << "</td><td class=\"text\">"
      << name_text(std::string_view(s.record->name)) << "</td>";
    for (int j = 0; j < c.courses; ++j) {
      const float v = s.record->score[j];
      p << (v < 60 ? "<td class=\"fail\">" : "<td>") << exact(v) << "</td>";
    }
    p << "<td>" << exact(s.total) << "</td><td>" << (c.courses > 0 ? fixed(s.average, 1) : "—")
      << "</td><td>" << static_cast<long long>(s.rank) << "</td></tr>\n"
      << averages << "</tbody>\n</table>\n</div>\n";
  }
  p << "</section>\n";
}

}  // namespace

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
