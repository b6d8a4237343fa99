// SPDX-License-Identifier: MIT
// The report page's sections on one class: the overview, the score bands,
// the distribution of totals, the ranked transcript and the slips.
#include <cmath>

#include "page_parts.h"
#include "text.h"

// Runs only for a class with students, as write_report_page checks, so the percentages always have
// a denominator above zero.
void overview(Page& p, const ClassSummary& c) {
  p << "<section id=\"overview\">\n<h2>1 概览</h2>\n";
  p << "<p>学生 " << c.students << " 人，课程 " << c.courses << " 门。</p>\n";
  // Closes the section itself before returning; the tags below are not reached.
  if (c.courses == 0) {
    p << "<p>成绩文件中没有课程，没有成绩可以统计。</p>\n</section>\n";
    return;
  }
  p << "<table class=\"keep\">\n<thead><tr><th class=\"text\">课程</th><th>总分</th><th>平均分</th>"
       "<th>最高分</th><th>最低分</th><th>中位数</th><th>60分及以上</th></tr></thead>\n<tbody>\n";
  for (int j = 0; j < c.courses; ++j) {
    const CourseSummary& k = c.course[static_cast<std::size_t>(j)];
    // summarise sets highest, lowest and median only when a course has a score other than nan;
    // without one, dashes stand in for values that mean nothing. Infinities count as numbers here,
    // so "inf" can appear.
    const bool any = k.numbers > 0;
    // The average is rounded to a whole number here but has one decimal on the slips. A nan score
    // is not counted as passed, yet its student stays in the denominator.
    p << "<tr><td class=\"text\">" << p.course(j) << "</td><td>" << whole(k.total) << "</td><td>"
      << whole(k.average) << "</td><td>" << (any ? exact(k.highest) : "—") << "</td><td>"
      << (any ? exact(k.lowest) : "—") << "</td><td>" << (any ? median_text(k.median) : "—")
      << "</td><td>" << share(k.passed, c.students) << "</td></tr>\n";
  }
  p << "</tbody>\n</table>\n";
  // Explains to the reader the rounding of whole, the even case of median_of and the denominator
  // of share; it has to change with them.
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
    // share_text gives the bare number, so the percent sign is added here.
    for (int b = 0; b < kBands; ++b)
      p << "<tr><td class=\"text\">" << html_escaped(band_label(b)) << "</td><td>" << k.bands[b]
        << "</td><td>" << share_text(k.bands[b], c.students) << "%</td></tr>\n";
    p << "</tbody>\n</table>\n";
    bar_chart(p, k, c.students, j);
    p << "</div>\n";
    // The note's paragraph is opened by the first odd score found and closed below only if it was
    // opened, so a course without any leaves no empty paragraph.
    bool first = true;
    // c.odd holds the scores of all courses in file order, so each course picks out its own and
    // names students in file order, not by rank.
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
  // Follows the ranking, so totals of inf are named first, then -inf, and nan last.
  for (const StudentLine& s : c.ranked) {
    if (std::isfinite(s.total)) continue;
    p << (first ? "<p class=\"note\">总分不是有限数，不在图中：" : "；") << who(*s.record) << "："
      << exact(s.total);
    first = false;
  }
  if (!first) p << "。</p>\n";
  p << "</div>\n</section>\n";
}

// Has no early return for a class without courses: the table then lists the students with their
// totals and a dash for the average.
void transcript(Page& p, const ClassSummary& c) {
  p << "<section id=\"transcript\">\n<h2>4 成绩单</h2>\n";
  p << "<p class=\"note\">按总分从高到低排列，总分相同者名次相同；低于60分的成绩以粗体、下划线和"
       "星号（*）标出。</p>\n";
  p << "<table class=\"transcript\">\n<thead><tr><th>名次</th><th>学号</th><th class=\"text\">"
       "姓名</th>";
  // One heading cell per course; the rows below loop over the same count, which keeps the columns
  // aligned.
  for (int j = 0; j < c.courses; ++j) p << "<th>" << p.course(j) << "</th>";
  p << "<th>总分</th><th>平均分</th></tr></thead>\n<tbody>\n";
  // Equal totals share a rank and the next one skips: 270, 270, 260 are ranked 1, 1, 3.
  for (const StudentLine& s : c.ranked) {
    p << "<tr><td>" << static_cast<long long>(s.rank) << "</td><td>" << s.record->num
      << "</td><td class=\"text\">" << name_text(std::string_view(s.record->name)) << "</td>";
    for (int j = 0; j < c.courses; ++j) {
      const float v = s.record->score[j];
      // A score of 59.5 is marked and 60 is not. A nan compares false, so it is left unmarked
      // although it is not counted as passed either.
      p << (v < 60 ? "<td class=\"fail\">" : "<td>") << exact(v) << "</td>";
    }
    // With no courses the average came from a division by zero, so it is not shown.
    p << "<td>" << exact(s.total) << "</td><td>" << (c.courses > 0 ? fixed(s.average, 1) : "—")
      << "</td></tr>\n";
  }
  p << "</tbody>\n</table>\n</section>\n";
}

// slips: one slip per student in rank order, to be cut apart along the
// dashed lines: the heading, the student's line, the class's averages.
void slips(Page& p, const ClassSummary& c, int number) {
  // The number is 5, or 6 when the comparison comes first.
  p << "<section id=\"slips\">\n<h2>" << number << " 成绩条</h2>\n";
  // Built once, as it is the same on every slip. The rank is the last column here, not the first
  // as in the transcript.
  std::string heading = "<thead><tr><th>学号</th><th class=\"text\">姓名</th>";
  for (int j = 0; j < c.courses; ++j) heading += "<th>" + p.course(j) + "</th>";
  heading += "<th>总分</th><th>平均分</th><th>名次</th></tr></thead>\n";
  // The three empty cells at the end stand under total, average and rank: with 3 courses the row
  // has 2 + 3 + 3 = 8 cells, as many as the heading.
  std::string averages = "<tr class=\"average\"><td></td><td class=\"text\">全班平均</td>";
  for (int j = 0; j < c.courses; ++j)
    averages += "<td>" + fixed(c.course[static_cast<std::size_t>(j)].average, 1) + "</td>";
  averages += "<td></td><td></td><td></td></tr>\n";
  // Each slip is a complete table with its own heading and averages, so it can still be read once
  // cut off.
  for (const StudentLine& s : c.ranked) {
    p << "<div class=\"slip\">\n<table class=\"slip\">\n"
      << heading << "<tbody>\n<tr><td>" << s.record->num << "</td><td class=\"text\">"
      << name_text(std::string_view(s.record->name)) << "</td>";
    for (int j = 0; j < c.courses; ++j) {
      const float v = s.record->score[j];
      // The same limit as in the transcript, so a score is marked alike in both places.
      p << (v < 60 ? "<td class=\"fail\">" : "<td>") << exact(v) << "</td>";
    }
    p << "<td>" << exact(s.total) << "</td><td>" << (c.courses > 0 ? fixed(s.average, 1) : "—")
      << "</td><td>" << static_cast<long long>(s.rank) << "</td></tr>\n"
      << averages << "</tbody>\n</table>\n</div>\n";
  }
  p << "</section>\n";
}
