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
  const std::string lead = "<p class=\"note\">不是有限数的成绩（按菜单第10项的规则计入分数段）：";
  EXPECT_NE(notes[0].find(lead + "1 a：inf → 100。</p>"), std::string::npos) << notes[0];
  EXPECT_EQ(notes[1].find("class=\"note\""), std::string::npos) << notes[1];
  EXPECT_NE(notes[2].find(lead + "3 c：-inf → &lt;60。</p>"), std::string::npos) << notes[2];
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

std::string page_with(const std::vector<RecordRow>& rows, int courses, const PageOptions& options) {
  TestList list(rows);
  ScoreFileClass loaded{list.head, static_cast<std::int32_t>(rows.size()), courses};
  return report_page(summarise(loaded), "student.txt", options);
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Page, TheTitleTheDateAndTheCoursesNamesStandWhereTheirDefaultsStood) {
  const std::vector<RecordRow> rows = {{1, "a", {90, 55}}, {2, "b", {70, 80}}};
  PageOptions options;
  options.title = "高一(3)班 <期中>";
  options.date = "2027年1月2日";
  options.courses = {"语文", "数&学"};
  const std::string named = page_with(rows, 2, options);
  const std::string plain = page_with(rows, 2, {});
  EXPECT_NE(named.find("<title>高一(3)班 &lt;期中&gt;</title>"), std::string::npos);
  EXPECT_NE(named.find("<h1>高一(3)班 &lt;期中&gt;</h1>\n<p class=\"meta\">日期：2027年1月2日</p>"),
            std::string::npos);
  EXPECT_NE(plain.find("<title>班级成绩报告</title>"), std::string::npos);
  EXPECT_EQ(plain.find("日期"), std::string::npos);
  // Each place a course is named: the overview, the bands' heading and
  // chart, the key of all courses, the transcript's heading.
  for (int j = 1; j <= 2; ++j) {
    const std::string name = j == 1 ? "语文" : "数&amp;学";
    const std::string number = "课程" + std::to_string(j);
    EXPECT_EQ(count_of(named, name), count_of(plain, number)) << name;
    EXPECT_EQ(count_of(named, number), 0u) << number;
  }
  EXPECT_GE(count_of(plain, "课程1"), 5u);
}

TEST(Page, AMedianOfMinusAndPlusInfinityIsNan) {
  const std::string page =
      page_of({{1, "a", {-kInf}}, {2, "b", {kInf}}, {3, "c", {50}}, {4, "d", {50}}}, 1);
  const std::string overview = between(page, "<section id=\"overview\">", "</section>");
  // Totals, average, highest, lowest, median: the median of -inf, 50, 50, inf is 50.
  EXPECT_NE(overview.find("<td>inf</td><td>-inf</td><td>50.0</td>"), std::string::npos) << overview;
  const std::string odd = page_of({{1, "a", {-kInf}}, {2, "b", {kInf}}}, 1);
  EXPECT_NE(odd.find("<td>inf</td><td>-inf</td><td>nan</td>"), std::string::npos);
}

TEST(Page, TheMeansLabelStandsAboveEveryBarsCount) {
  // One bin holds the whole class: its count stands at the top of the chart,
  // and the mean falls in that same bin.
  const std::string histogram = histogram_of(page_of({{1, "a", {55}}, {2, "b", {56}}}, 1));
  static const std::regex count(
      "<text x=\"[0-9.]+\" y=\"([0-9]+)\" text-anchor=\"middle\" "
      "font-size=\"12\">[0-9]+</text>");
  static const std::regex mean(
      "<text x=\"[0-9.]+\" y=\"([0-9]+)\" text-anchor=\"middle\" "
      "font-size=\"12\">平均 ");
  static const std::regex line(
      "<line x1=\"([0-9.]+)\" y1=\"([0-9]+)\" x2=\"[0-9.]+\" y2=\"200\" "
      "stroke=\"#000\" stroke-width=\"1.6\"");
  std::smatch c, m, l;
  ASSERT_TRUE(std::regex_search(histogram, c, count));
  ASSERT_TRUE(std::regex_search(histogram, m, mean));
  ASSERT_TRUE(std::regex_search(histogram, l, line));
  // A label of 12 units reaches 12 above its baseline and a little below it
  // (a Chinese glyph's descent): 4 units of room between the two. The dashed line
  // starts below the count's baseline.
  EXPECT_LE(std::stoi(m[1]), std::stoi(c[1]) - 12 - 4);
  EXPECT_GT(std::stoi(l[2]), std::stoi(c[1]));
}

TEST(Page, ASlipForEveryStudentInRankOrder) {
  PageOptions options;
  options.slips = true;
  options.courses = {"语文", "数学"};
  const std::string page =
      page_with({{7, "a", {50, 60}}, {8, "b", {95, 90}}, {9, "c", {80, 75}}}, 2, options);
  const std::string slips = between(page, "<section id=\"slips\">", "</section>");
  EXPECT_EQ(count_of(slips, "<div class=\"slip\">"), 3u);
  const std::string heading =
      "<thead><tr><th>学号</th><th class=\"text\">姓名</th><th>语文</th><th>数学</th>"
      "<th>总分</th><th>平均分</th><th>名次</th></tr></thead>";
  EXPECT_EQ(count_of(slips, heading), 3u);
  const std::string averages =
      "<tr class=\"average\"><td></td><td class=\"text\">全班平均</td><td>75.0</td><td>75.0</td>"
      "<td></td><td></td><td></td></tr>";
  EXPECT_EQ(count_of(slips, averages), 3u);
  const std::size_t b = slips.find(
      "<tr><td>8</td><td class=\"text\">b</td><td>95</td><td>90</td>"
      "<td>185</td><td>92.5</td><td>1</td></tr>");
  const std::size_t c = slips.find(
      "<tr><td>9</td><td class=\"text\">c</td><td>80</td><td>75</td>"
      "<td>155</td><td>77.5</td><td>2</td></tr>");
  const std::size_t a = slips.find(
      "<tr><td>7</td><td class=\"text\">a</td><td class=\"fail\">50"
      "</td><td>60</td><td>110</td><td>55.0</td><td>3</td></tr>");
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  ASSERT_NE(a, std::string::npos);
  EXPECT_LT(b, c);
  EXPECT_LT(c, a);
  EXPECT_EQ(page_of({{7, "a", {50, 60}}}, 2).find("id=\"slips\""), std::string::npos);
}

TEST(Page, TheComparisonShowsEachChangeTheListsAndTheScatter) {
  TestList then_list({{1, "a", {90}}, {2, "b", {80}}, {3, "c", {70}}, {4, "d", {60}}});
  const ClassSummary then = summarise({then_list.head, 4, 1});
  PageOptions options;
  options.earlier = &then;
  options.earlier_source = "期中<1>.txt";
  const std::string page =
      page_with({{4, "d", {95}}, {1, "a", {85}}, {2, "b", {85}}, {5, "e", {10}}}, 1, options);
  const std::string section = between(page, "<section id=\"compare\">", "</section>");
  EXPECT_NE(section.find("<h2>5 两次考试对比</h2>"), std::string::npos);
  EXPECT_NE(section.find("<span class=\"raw\">期中&lt;1&gt;.txt</span>"), std::string::npos);
  // d rose from 4th to 1st, b from 2nd to 2nd (equal with a), a fell to 2nd.
  const std::string rows = between(section, "<h3>名次变化</h3>", "</table>");
  const std::size_t d = rows.find(
      "<tr><td>4</td><td class=\"text\">d</td><td>60</td><td>4</td>"
      "<td>95</td><td>1</td><td>↑3</td></tr>");
  const std::size_t b = rows.find(
      "<tr><td>2</td><td class=\"text\">b</td><td>80</td><td>2</td>"
      "<td>85</td><td>2</td><td>持平</td></tr>");
  const std::size_t a = rows.find(
      "<tr><td>1</td><td class=\"text\">a</td><td>90</td><td>1</td>"
      "<td>85</td><td>2</td><td>↓1</td></tr>");
  ASSERT_NE(d, std::string::npos) << rows;
  ASSERT_NE(b, std::string::npos) << rows;
  ASSERT_NE(a, std::string::npos) << rows;
  EXPECT_LT(d, b);
  EXPECT_LT(b, a);
  EXPECT_NE(section.find("<p>本次新有：5 e。</p>"), std::string::npos);
  EXPECT_NE(section.find("<p>本次没有：3 c。</p>"), std::string::npos);
  EXPECT_NE(section.find("<tr><td class=\"text\">课程1</td><td>75.0</td><td>68.8</td></tr>"),
            std::string::npos);
  const std::string chart = between(section, "aria-label=\"两次总分散点图\"", "</svg>");
  EXPECT_EQ(count_of(chart, "<circle "), 3u);
  EXPECT_NE(chart.find("上次考试的总分"), std::string::npos);
  EXPECT_NE(chart.find("本次考试的总分"), std::string::npos);
  // d at (60, 95): x 66 + 60/100 * 384, y 386 - 95/100 * 370.
  EXPECT_NE(chart.find("<circle cx=\"296.4\" cy=\"34.5\""), std::string::npos) << chart;
}

}  // namespace

// The page's texts as a reader sees them: no style sheet, no markup, the
// entities left as they are (none of them is punctuation).
std::string shown_text(const std::string& page) {
  std::string text = std::regex_replace(page, std::regex("<style>[^]*?</style>"), "");
  return std::regex_replace(text, std::regex("<[^>]*>"), "\n");
}

// Whether `text` at `at` starts a Chinese character (any of U+3000 to U+9FFF,
// the full-width forms U+FF00 to U+FFEF).
bool chinese_at(const std::string& text, std::size_t at) {
  if (at + 3 > text.size()) return false;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  return (b(0) >= 0xE3 && b(0) <= 0xE9) || (b(0) == 0xEF && b(1) >= 0xBC && b(1) <= 0xBF);
}

TEST(Page, ChineseSentencesTakeChinesePunctuation) {
  // Every section and every note the page can have: slips, a comparison with
  // students who joined and left, an odd score, a total that is no number.
  TestList then_list({{1, "a", {90, 70}}, {2, "b", {80, 60}}, {9, "z", {70, 50}}});
  const ClassSummary then = summarise({then_list.head, 3, 2});
  PageOptions options;
  options.title = "Class 3";
  options.date = "2027年1月2日";
  options.slips = true;
  options.earlier = &then;
  options.earlier_source = "mid.txt";
  const std::string page = page_with(
      {{1, "a", {85, 60}}, {2, "b", {95, 40}}, {3, "c", {-1, kInf}}, {4, "d", {100, -kInf}}}, 2,
      options);
  const std::string text = shown_text(page);
  for (const char* part : {"本次新有", "每个点是", "按名次的变化排列", "上次考试的成绩文件"})
    ASSERT_NE(text.find(part), std::string::npos) << part;
  // An ASCII mark beside a Chinese character, spaces between allowed.
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (std::string_view(",;:()!?").find(text[at]) == std::string_view::npos) continue;
    std::size_t before = at, after = at + 1;
    while (before > 0 && text[before - 1] == ' ') --before;
    while (after < text.size() && text[after] == ' ') ++after;
    const bool beside = (before >= 3 && chinese_at(text, before - 3)) || chinese_at(text, after);
    EXPECT_FALSE(beside) << text.substr(before >= 30 ? before - 30 : 0, 60);
  }
}
