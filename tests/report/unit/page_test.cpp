// SPDX-License-Identifier: MIT
// The page's own rules, read off the page a small class makes: which scores
// are marked failed, the histogram's axis and bins, where a note of an odd
// score goes, the pass share's decimals, the score file's name as text.
#include "page.h"

#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "lists.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

std::string page_of(const std::vector<RecordRow>& rows, int courses,
                    std::string_view source = "student.txt") {
  TestList list(rows);
  ScoreFileClass loaded{list.head, static_cast<std::int32_t>(rows.size()), courses};
  return report_page(summarise(loaded), source);
}

std::string between(const std::string& page, const std::string& from, const std::string& to) {
  const std::size_t at = page.find(from);
  if (at == std::string::npos) return "";
  return page.substr(at, page.find(to, at) - at);
}

std::string histogram_of(const std::string& page) {
  return between(page, "aria-label=\"总分分布\"", "</svg>");
}

// The histogram's bars with a count on them: bin (0 to 9) and count, read
// from where each count stands (bins of 63 units from x = 30).
std::vector<std::pair<int, int>> counted_bins(const std::string& histogram) {
  static const std::regex count(
      "<text x=\"([0-9.]+)\" y=\"[0-9]+\" text-anchor=\"middle\" "
      "font-size=\"12\">([0-9]+)</text>");
  std::vector<std::pair<int, int>> bins;
  for (std::sregex_iterator i(histogram.begin(), histogram.end(), count), end; i != end; ++i)
    bins.push_back({static_cast<int>((std::stod((*i)[1]) - 30) / 63), std::stoi((*i)[2])});
  return bins;
}

// The axis labels under the histogram, left to right.
std::vector<std::string> axis_of(const std::string& histogram) {
  static const std::regex label("font-size=\"10.5\">([^<]*)</text>");
  std::vector<std::string> labels;
  for (std::sregex_iterator i(histogram.begin(), histogram.end(), label), end; i != end; ++i)
    labels.push_back((*i)[1]);
  return labels;
}

TEST(Page, ScoresBelowSixtyAreMarkedFailedAndSixtyIsNot) {
  const std::string page = page_of({{1, "a", {60, 59.99f, 60.5f, 0, -kInf, 100}}}, 6);
  const std::string row = between(page, "<td class=\"text\">a</td>", "</tr>");
  EXPECT_EQ(row,
            "<td class=\"text\">a</td><td>60</td><td class=\"fail\">59.99</td><td>60.5</td>"
            "<td class=\"fail\">0</td><td class=\"fail\">-inf</td><td>100</td><td>-inf</td>"
            "<td>-inf</td>");
}

TEST(Page, TheHistogramRunsFromZeroToTheMostTheCoursesAllow) {
  const struct {
    int courses;
    std::vector<RecordRow> rows;
    std::vector<std::string> axis;
  } cases[] = {
      // The highest total below the most possible: the axis still ends there.
      {3,
       {{1, "a", {50, 50, 50}}, {2, "b", {70, 60, 80}}},
       {"0", "30", "60", "90", "120", "150", "180", "210", "240", "270", "300"}},
      {1, {{1, "a", {45}}}, {"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}},
      // Beyond it, or below 0, the axis takes the total in.
      {1,
       {{1, "a", {200}}, {2, "b", {10}}},
       {"0", "20", "40", "60", "80", "100", "120", "140", "160", "180", "200"}},
      {1,
       {{1, "a", {-100}}, {2, "b", {100}}},
       {"-100", "-80", "-60", "-40", "-20", "0", "20", "40", "60", "80", "100"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.axis.back());
    EXPECT_EQ(axis_of(histogram_of(page_of(c.rows, c.courses))), c.axis);
  }
}

TEST(Page, EachTotalFallsInItsBinAndFullMarksInTheLast) {
  // Two courses, bins of 20: 200 is full marks, 180 opens the last bin, 179.5
  // is still in the one before, 0 is in the first, 20 opens the second.
  const std::string page = page_of({{1, "a", {100, 100}},
                                    {2, "b", {90, 90}},
                                    {3, "c", {89.5f, 90}},
                                    {4, "d", {0, 0}},
                                    {5, "e", {10, 10}},
                                    {6, "f", {100, 100}}},
                                   2);
  EXPECT_EQ(counted_bins(histogram_of(page)),
            (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {8, 1}, {9, 3}}));
}

TEST(Page, ANoteOfAnOddScoreStandsUnderItsOwnCourseOnly) {
  const std::string page =
      page_of({{1, "a", {kInf, 70, 80}}, {2, "b", {60, 70, 80}}, {3, "c", {60, 70, -kInf}}}, 3);
  const std::string notes[] = {
      between(page, "<h3>课程1</h3>", "<h3>课程2</h3>"),
      between(page, "<h3>课程2</h3>", "<h3>课程3</h3>"),
      between(page, "<h3>课程3</h3>", "<h3>各课程对比</h3>"),
  };
  const std::string lead = "<p class=\"note\">不是有限数的成绩(按菜单第10项的规则计入分数段): ";
  EXPECT_NE(notes[0].find(lead + "1 a: inf → 100。</p>"), std::string::npos) << notes[0];
  EXPECT_EQ(notes[1].find("class=\"note\""), std::string::npos) << notes[1];
  EXPECT_NE(notes[2].find(lead + "3 c: -inf → &lt;60。</p>"), std::string::npos) << notes[2];
  EXPECT_EQ(notes[2].find("1 a: inf"), std::string::npos) << notes[2];
}

TEST(Page, ThePassShareHasTwoDecimals) {
  const std::string page =
      page_of({{1, "a", {60, 59}}, {2, "b", {59, 100}}, {3, "c", {10, 61}}}, 2);
  const std::string overview = between(page, "<section id=\"overview\">", "</section>");
  EXPECT_NE(overview.find("<td>33.33%</td></tr>"), std::string::npos) << overview;
  EXPECT_NE(overview.find("<td>66.67%</td></tr>"), std::string::npos) << overview;
}

TEST(Page, TheScoreFilesNameIsTextNotMarkup) {
  const std::string page = page_of({{1, "a", {60}}}, 1, "a&<i>b.txt");
  EXPECT_NE(page.find("<span class=\"raw\">a&amp;&lt;i&gt;b.txt</span>"), std::string::npos);
  EXPECT_EQ(page.find("<i>"), std::string::npos);
}

}  // namespace
