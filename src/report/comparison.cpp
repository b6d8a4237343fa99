// SPDX-License-Identifier: MIT
// The report page's comparison of two exams of a class: the courses'
// averages, who rose and fell most, the scatter of totals, every change of
// rank, and who sat only one of them.
#include <algorithm>
#include <vector>

#include "compare.h"
#include "page_parts.h"
#include "text.h"

namespace {

// A change of rank as the comparison writes it.
std::string change_text(long long change) {
  // The arrow carries the direction, so a fall is negated before it is written: 3 gives "↑3" and
  // -5 gives "↓5".
  if (change > 0) return "↑" + integer(change);
  if (change < 0) return "↓" + integer(-change);
  return "持平";
}

// `which` holds indices into `m.both`, so it must come from the same Comparison; its order is the
// order of the rows.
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

// An empty list is written as "无", so the sentence still reads whole; otherwise the separator goes
// before each name but the first.
void apart(Page& p, const char* what, const std::vector<const StudentLine*>& who_) {
  p << "<p>" << what << "：";
  if (who_.empty()) p << "无";
  for (std::size_t i = 0; i < who_.size(); ++i) p << (i > 0 ? "、" : "") << who(*who_[i]->record);
  p << "。</p>\n";
}

}  // namespace

// Matches the two classes once and draws every part of the section from that one result. `m`
// points into `earlier` and `c`, which the caller keeps alive throughout. Student numbers must be
// unique within each class, as compare requires.
void comparison(Page& p, const ClassSummary& earlier, const ClassSummary& c, int number) {
  const Comparison m = compare(earlier, c);
  p << "<section id=\"compare\">\n<h2>" << number << " 两次考试对比</h2>\n";
  p << "<p class=\"meta\">上次考试的成绩文件：<span class=\"raw\">"
    << path_text(p.options.earlier_source) << "</span>；两次都有的学生 "
    << static_cast<long long>(m.both.size()) << " 人。</p>\n";
  p << "<div class=\"keep\">\n<h3>各课程平均分</h3>\n";
  p << "<table>\n<thead><tr><th class=\"text\">课程</th><th>上次</th><th>本次</th></tr></thead>\n"
       "<tbody>\n";
  // The larger count gives a row to a course that only one exam had. With 3 courses earlier and 4
  // now, the fourth row shows "—" under the earlier exam, and the test on `j` keeps the shorter
  // list from being indexed past its courses.
  const int courses = std::max(earlier.courses, c.courses);
  for (int j = 0; j < courses; ++j) {
    const auto at = static_cast<std::size_t>(j);
    p << "<tr><td class=\"text\">" << p.course(j) << "</td><td>"
      << (j < earlier.courses ? fixed(earlier.course[at].average, 1) : "—") << "</td><td>"
      << (j < c.courses ? fixed(c.course[at].average, 1) : "—") << "</td></tr>\n";
  }
  p << "</tbody>\n</table>\n</div>\n";
  p << "<div class=\"band\">\n<div class=\"keep\">\n<h3>进步最多</h3>\n";
  // Empty when no student in both exams has a positive change, which includes the case of no
  // student in common.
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
  // With the larger course count both axes reach at least 100 points per course of the fuller
  // exam, 400 for four courses. Students whose total is not finite in either exam get no dot, but
  // still have a row in the table below.
  scatter(p, m, courses);
  p << "</div>\n";
  p << "<h3>名次变化</h3>\n";
  p << "<p class=\"note\">按名次的变化排列，上升最多的在前；名次按总分排，"
       "总分相同者名次相同。</p>\n";
  p << "<table class=\"transcript\">\n<thead><tr><th>学号</th><th class=\"text\">姓名</th>"
       "<th>上次总分</th><th>上次名次</th><th>本次总分</th><th>本次名次</th><th>变化</th></tr>"
       "</thead>\n<tbody>\n";
  // Already sorted by compare, so the rows are written as they come. Students are matched by
  // number alone, and the name shown is the later record's.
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
