// SPDX-License-Identifier: MIT
// The report page's SVG charts: a course's score bands, every course's bands
// side by side, the histogram of totals and the scatter of two exams' totals.
// Drawn in black, greys and hatching, so that they print in black and white.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "compare.h"
#include "page_parts.h"
#include "text.h"

namespace {

// Black-and-white print tells the courses apart by shade and hatching.
// Two more than six courses need, so that a larger course limit still builds.
constexpr const char* kCourseFills[] = {"#1a1a1a",     "#8c8c8c", "#ffffff", "url(#hatch)",
                                        "url(#cross)", "#d0d0d0", "#4d4d4d", "#b0b0b0"};
static_assert(std::size(kCourseFills) >= kMaxCourses, "a fill for every course a class may have");

}  // namespace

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
