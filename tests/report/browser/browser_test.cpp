// SPDX-License-Identifier: MIT
// The report in a real browser: headless Chromium renders the page to PNG and
// prints it to PDF; poppler's tools read the PDF back. Skipped, saying why,
// where Chromium, poppler-utils or fonts-noto-cjk is missing, unless
// STUDENT_REPORT_BROWSER is set (scripts/test-report installs them and sets it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gbk.h"
#include "report_program.h"

namespace fs = std::filesystem;

namespace {

// The file stands for the whole fonts-noto-cjk package: missing_tools() looks for it, so a machine
// without the font skips instead of failing in CjkFontEmbedded().
constexpr char kCjkFont[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// The first PATH directory holding an executable `name` wins, as in a shell; an unset PATH falls
// back to the two usual directories.
std::optional<std::string> in_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  // With "/usr/bin:/bin" (13 characters) the pieces are 0 to 8 and 9 to 13. The last piece has no
  // colon, so `to` becomes the size and `from` then 14, which ends the loop.
  for (std::size_t from = 0; from <= dirs.size();) {
    std::size_t to = dirs.find(':', from);
    if (to == std::string::npos) to = dirs.size();
    const std::string candidate = dirs.substr(from, to - from) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    from = to + 1;
  }
  return std::nullopt;
}

// Why the browser tests cannot run here, or nothing.
std::optional<std::string> missing_tools() {
  // Stops at the first tool not found, so the reason names one tool even when several are absent.
  for (const char* tool : {"chromium", "pdfinfo", "pdftotext", "pdffonts"})
    if (!in_path(tool)) return std::string(tool) + " is not installed";
  if (!fs::exists(kCjkFont)) return std::string("fonts-noto-cjk is not installed");
  return std::nullopt;
}

// A macro, since FAIL() and GTEST_SKIP() return from the function they stand in: inside a helper
// they would leave only the helper, and the test would run on. The variable counts as set even
// when its value is empty.
#define SKIP_WITHOUT_BROWSER()                                                               \
  do {                                                                                       \
    if (auto why = missing_tools()) {                                                        \
      if (std::getenv("STUDENT_REPORT_BROWSER")) FAIL() << *why;                             \
      GTEST_SKIP() << *why << " (scripts/test-report installs what the browser tests need)"; \
    }                                                                                        \
  } while (false)

// A nonzero status is recorded as a failure but does not stop the test; the output, perhaps empty,
// still goes back. Callers must therefore cope with no text, as pages_of() does with 0 and IsA4()
// with its count.
std::string tool(const std::vector<std::string>& argv) {
  int status = -1;
  std::string out = run_tool(argv, status);
  EXPECT_EQ(status, 0) << argv.front();
  return out;
}

// Chromium on `html`, with a profile of its own in `dir`.
void chromium(const TempDir& dir, const std::string& html, const std::string& option) {
  // `option` says what to produce and where. `html` must be an absolute path, or its first part
  // would be read as the host of the file URL. Chromium's own header and footer are off because
  // their date, title and page numbers would mix with the text the tests read line by line.
  tool({"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
        "--no-first-run", "--user-data-dir=" + dir.file("profile"), "--no-pdf-header-footer",
        option, "file://" + html});
}

// Gives 0 when pdfinfo prints no page count. `info` has to be a named string: the match holds
// iterators into it.
int pages_of(const std::string& pdf) {
  std::smatch m;
  const std::string info = tool({"pdfinfo", pdf});
  static const std::regex pages("Pages:\\s+(\\d+)");
  return std::regex_search(info, m, pages) ? std::stoi(m[1]) : 0;
}

// Page 0 means the whole document; pages count from 1. With `layout` the text keeps its place on
// the paper, so a table row comes out as one line, which the row patterns below depend on.
std::string page_text(const std::string& pdf, int page, bool layout = false) {
  std::vector<std::string> argv = {"pdftotext", "-enc", "UTF-8"};
  if (layout) argv.push_back("-layout");
  if (page > 0) argv.insert(argv.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
  argv.insert(argv.end(), {pdf, "-"});
  return tool(argv);
}

// Every page A4 (210 x 297 mm: 595 x 842 points).
::testing::AssertionResult IsA4(const std::string& pdf) {
  // Without a page range pdfinfo prints a single "Page size:" line, which has no page number and
  // would not match the pattern. A last page past the end is cut to the real one.
  const std::string info = tool({"pdfinfo", "-f", "1", "-l", "999", pdf});
  static const std::regex size("Page +\\d+ size: +([\\d.]+) x ([\\d.]+) pts");
  int n = 0;
  for (std::sregex_iterator i(info.begin(), info.end(), size), end; i != end; ++i, ++n) {
    const double w = std::stod((*i)[1]), h = std::stod((*i)[2]);
    // 210 mm is 210 / 25.4 * 72 = 595.3 points and 297 mm is 841.9. The 1.5 points of slack let a
    // rounded 595 x 842 pass, while US Letter, 612 x 792, fails.
    if (std::abs(w - 595.3) > 1.5 || std::abs(h - 841.9) > 1.5)
      return ::testing::AssertionFailure() << "page " << n + 1 << ": " << w << " x " << h;
  }
  // Without this, output that the pattern does not fit would pass with no page looked at.
  if (n == 0) return ::testing::AssertionFailure() << "no page sizes in:\n" << info;
  return ::testing::AssertionSuccess();
}

// Every font embedded, and Noto Sans CJK among them (Chromium embeds it as
// Type 3 glyphs, whose font descriptor keeps the name).
::testing::AssertionResult CjkFontEmbedded(const std::string& pdf) {
  const std::string fonts = tool({"pdffonts", pdf});
  // The three yes/no columns are embedded, subset and Unicode map, followed by the two numbers of
  // the object ID. Name, type and encoding may contain spaces, so the first group takes them
  // together and group 2 is "embedded". The table's title and rule lines do not match and are
  // skipped.
  static const std::regex row("^(.*\\S)\\s+(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$");
  int n = 0;
  std::istringstream lines(fonts);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    ++n;
    if (m[2] != "yes") return ::testing::AssertionFailure() << "not embedded: " << line;
  }
  if (n == 0) return ::testing::AssertionFailure() << "no fonts:\n" << fonts;
  // An embedded subset's name starts with six capitals and a plus sign. The search runs over the
  // raw bytes of the PDF, so it needs the font descriptors to be stored uncompressed.
  static const std::regex noto("/FontName */[A-Z]{6}\\+NotoSansCJK");
  if (!std::regex_search(read_file(pdf), noto))
    return ::testing::AssertionFailure() << "no Noto Sans CJK among the embedded fonts:\n" << fonts;
  return ::testing::AssertionSuccess();
}

// The texts appear in this order in `text`.
::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& texts) {
  // Each search starts where the previous match ended, so a text listed twice must appear twice,
  // and an early stray mention cannot satisfy a later entry.
  std::size_t at = 0;
  for (const std::string& t : texts) {
    std::size_t found = text.find(t, at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure() << "\"" << t << "\" not found after offset " << at;
    at = found + t.size();
  }
  return ::testing::AssertionSuccess();
}

// These are the sections of a report made without options; --compare and --slips each add a
// section 5, which their own tests look for.
const std::vector<std::string> kHeadings = {"班级成绩报告", "1 概览", "2 分数段", "3 总分分布",
                                            "4 成绩单"};

// The names of the transcript, as the page shows them (unescaped for text).
std::vector<std::string> transcript_names(const std::string& html) {
  std::vector<std::string> names;
  // If the section is missing, find() gives npos and substr() throws std::out_of_range, which
  // fails the test.
  const std::string t = html.substr(html.find("<section id=\"transcript\">"));
  static const std::regex cell("<td class=\"text\">([^<]*)</td>");
  for (std::sregex_iterator i(t.begin(), t.end(), cell), end; i != end; ++i) {
    std::string n = (*i)[1];
    // `&amp;` has to come last: replaced first, it would turn "&amp;lt;" into "&lt;", which the
    // next entry would turn into "<".
    for (auto [from, to] : {std::pair<std::string, std::string>{"&lt;", "<"},
                            {"&gt;", ">"},
                            {"&quot;", "\""},
                            {"&#39;", "'"},
                            {"&amp;", "&"}})
      for (std::size_t p; (p = n.find(from)) != std::string::npos;) n.replace(p, from.size(), to);
    names.push_back(n);
  }
  return names;
}

TEST(ReportBrowser, TheReadmePictureAndItsPdf) {
  SKIP_WITHOUT_BROWSER();
  TempDir dir;
  int status = -1;
  run_tool(
      {STUDENT_SOURCE_DIR "/scripts/screenshot-report", "--program", STUDENT_REPORT_COMMAND,
       "--pdf", dir.file("report.pdf"), "--html", dir.file("report.html"), dir.file("report.png")},
      status);
  // Fatal, because everything below reads the files the script was to write.
  ASSERT_EQ(status, 0);
  // A PNG of the window's size.
  const std::string png = read_file(dir.file("report.png"));
  // The signature takes 8 bytes, then the IHDR chunk has 4 of length and 4 of type, so the width
  // is at 16 and the height at 20. Reading both needs 24 bytes.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
  // PNG numbers are big-endian. The casts matter where char is signed: a byte from 0x80 up would
  // otherwise widen to a negative number and set all the higher bits. Width 820 is 00 00 03 34,
  // that is 3 * 256 + 52.
  auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) |
           (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 820);
  EXPECT_EQ(be32(20), 1280);

  const std::string pdf = dir.file("report.pdf");
  EXPECT_TRUE(IsA4(pdf));
  EXPECT_TRUE(CjkFontEmbedded(pdf));
  const std::string text = page_text(pdf, 0);
  EXPECT_TRUE(InOrder(text, kHeadings));
  const std::vector<std::string> names = transcript_names(read_file(dir.file("report.html")));
  // Pins the count, so that the loop below cannot pass on an empty list.
  EXPECT_EQ(names.size(), 8u);
  for (const std::string& name : names) EXPECT_NE(text.find(name), std::string::npos) << name;
}

TEST(ReportBrowser, NamesThatLookLikeMarkupPrintAsText) {
  SKIP_WITHOUT_BROWSER();
  TempDir dir;
  // A tag, a ready-made entity, both kinds of quotes, and the byte 0xFF, which cannot start a GBK
  // character. The first three must print exactly as typed, and the stray byte as the four visible
  // characters \xFF.
  write_file(dir.file("student.txt"),
             "4\t1\n 1 <b>bold</b> 90 0 0\n 2 a&amp;b 80 0 0\n"
             " 3 \"q\"'s' 70 0 0\n 4 x\xFFy 50 0 0\n");
  ReportOutcome o = run_report(dir, {});
  ASSERT_EQ(o.status, 0) << o.err;
  chromium(dir, dir.file("report.html"), "--print-to-pdf=" + dir.file("report.pdf"));
  const std::string text = page_text(dir.file("report.pdf"), 0);
  for (const char* shown : {"<b>bold</b>", "a&amp;b", "\"q\"'s'", "x\\xFFy"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << " in:\n" << text;
}

// A class of 200 with names none of which is part of another, four courses,
// scores from the whole range.
std::string class_of_200() {
  // The standard fixes the sequence of mt19937 for a given seed, so the class is the same on every
  // platform. Plain `%` keeps it so; the results of uniform_int_distribution differ between
  // libraries.
  std::mt19937 rng(200);
  std::string file = "200\t4\n";
  for (int i = 1; i <= 200; ++i) {
    char name[16];
    // Three digits each, because a search for "学生1" would also succeed on "学生10".
    std::snprintf(name, sizeof name, "%03d", i);
    file += " " + std::to_string(240000 + i) + " " + gbk("学生") + name;
    // `rng() % 71` is 0 to 70, so scores run from 30 to 100 and can fall in each of the six bands.
    for (int j = 0; j < 4; ++j) file += " " + std::to_string(30 + rng() % 71);
    file += " 0 0\n";
  }
  return file;
}

TEST(ReportBrowser, ClassOf200SpansPagesWithTheHeadingOnEach) {
  SKIP_WITHOUT_BROWSER();
  TempDir dir;
  const std::string file = class_of_200();
  write_file(dir.file("student.txt"), file);
  ReportOutcome o = run_report(dir, {});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string pdf = dir.file("report.pdf");
  chromium(dir, dir.file("report.html"), "--print-to-pdf=" + pdf);
  EXPECT_TRUE(IsA4(pdf));
  EXPECT_TRUE(CjkFontEmbedded(pdf));
  const int pages = pages_of(pdf);
  ASSERT_GE(pages, 4);

  const std::string all = page_text(pdf, 0);
  EXPECT_TRUE(InOrder(all, kHeadings));
  for (int i = 1; i <= 200; ++i) {
    char name[16];
    // Here the name is UTF-8, as pdftotext prints it, while the score file held the same name in
    // GBK.
    std::snprintf(name, sizeof name, "学生%03d", i);
    EXPECT_NE(all.find(name), std::string::npos) << name;
  }
  // From the page where the transcript starts, every page opens its part of
  // the table with the heading row.
  static const std::regex heading(
      "名次\\s+学号\\s+姓名\\s+课程1\\s+课程2\\s+课程3\\s+课程4\\s+总分\\s+平均分");
  // Stays 0 if no page has the transcript's heading; the assertion then stops the test before the
  // loops that count from `first`.
  int first = 0;
  for (int p = 1; p <= pages && first == 0; ++p)
    if (page_text(pdf, p).find("4 成绩单") != std::string::npos) first = p;
  ASSERT_GT(first, 0);
  EXPECT_LT(first, pages) << "the transcript of 200 takes more than one page";
  for (int p = first; p <= pages; ++p) {
    std::string text = page_text(pdf, p, true);
    // On later pages only the first line with text is kept, so a heading row further down would
    // not count. On the first page other content may stand above the table, so the whole page is
    // searched.
    if (p > first) {  // the heading row first of all
      text.erase(0, text.find_first_not_of(" \n"));
      text = text.substr(0, text.find('\n'));
    }
    EXPECT_TRUE(std::regex_search(text, heading)) << "page " << p << ":\n" << text.substr(0, 400);
  }

  // No chart parted from its heading: on every page as many chart headings
  // (a course's, and the one of all courses) as charts, each whole down to
  // its labels.
  static const std::regex chart_heading("^ *(课程\\d|各课程对比) *$");
  // The six labels on one line are a chart's axis; the band tables have one label to a line and do
  // not match.
  static const std::regex chart_labels("<60 +60-69 +70-79 +80-89 +90-99 +100");
  int charts = 0;
  for (int p = 1; p < first; ++p) {
    // A heading left at the foot of one page with its chart on the next gives 1 against 0 there
    // and 0 against 1 after it, so both pages fail.
    int headings = 0, labels = 0;
    std::istringstream lines(page_text(pdf, p, true));
    for (std::string line; std::getline(lines, line);) {
      headings += std::regex_search(line, chart_heading);
      labels += std::regex_search(line, chart_labels);
    }
    EXPECT_EQ(headings, labels) << "page " << p << ":\n" << page_text(pdf, p, true);
    charts += labels;
  }
  EXPECT_EQ(charts, 5) << "a chart for each course and one of them all";

  // The printed figures are the program's: each course's total and average,
  // then each course's band table, in page order.
  const ProgramFigures want = program_figures(file);
  // Fatal, since the loops below index four courses.
  ASSERT_EQ(want.bands.size(), 4u);
  const std::string laid_out = page_text(pdf, 0, true);
  std::size_t at = 0;
  // Looks for `pattern` from `at` on and moves `at` past the match, so successive calls also check
  // the order on paper. After a failure `at` stays put and the later figures are still looked for.
  // `rest` is a named string because the match points into it.
  const auto next = [&](const std::string& pattern, const std::string& what) {
    std::smatch m;
    const std::regex r(pattern);
    std::string rest = laid_out.substr(at);
    if (!std::regex_search(rest, m, r)) {
      ADD_FAILURE() << what << " not printed: " << pattern;
      return;
    }
    // The position counts from the start of `rest`, not of the whole text, hence the addition.
    at += static_cast<std::size_t>(m.position(0) + m.length(0));
  };
  for (std::size_t j = 0; j < 4; ++j)
    next("课程" + std::to_string(j + 1) + " +" + want.totals[j].first + " +" +
             want.totals[j].second + " ",
         "the totals of course " + std::to_string(j + 1));
  const char* labels[] = {"<60", "60-69", "70-79", "80-89", "90-99", "100"};
  // A row is recognised by its label at the start of a line, followed by the count and the
  // percentage.
  for (std::size_t j = 0; j < 4; ++j)
    for (std::size_t b = 0; b < 6; ++b)
      next(std::string("\n *") + labels[b] + " +" + want.bands[j][b].first + " +" +
               std::regex_replace(want.bands[j][b].second, std::regex("\\."), "\\.") + "%",
           "course " + std::to_string(j + 1) + " band " + labels[b]);
}

// A class of n, names "学生001" on, none part of another, four courses; the
// scores of one exam or, with another seed, of the next.
std::string class_of(int n, unsigned seed) {
  // Numbers and names depend on `n` alone and scores on the seed, so two seeds give the same
  // students with different results, which is what a comparison needs. Scores are 40 + 0 to 60.
  std::mt19937 rng(seed);
  std::string file = std::to_string(n) + "\t4\n";
  for (int i = 1; i <= n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d", i);
    file += " " + std::to_string(240000 + i) + " " + gbk("学生") + name;
    for (int j = 0; j < 4; ++j) file += " " + std::to_string(40 + rng() % 61);
    file += " 0 0\n";
  }
  return file;
}

// The page (from 1) whose text holds `what`, or 0.
int page_with(const std::string& pdf, int pages, const std::string& what) {
  // Runs pdftotext once for each page until a match. The 0 for "not found" must not be handed on
  // to page_text(), where it means the whole document.
  for (int p = 1; p <= pages; ++p)
    if (page_text(pdf, p).find(what) != std::string::npos) return p;
  return 0;
}

TEST(ReportBrowser, TitleDateAndCourseNamesPrint) {
  SKIP_WITHOUT_BROWSER();
  TempDir dir;
  write_file(dir.file("student.txt"), class_of(8, 1));
  // The course list mixes the ASCII comma with the Chinese enumeration comma; both must separate
  // names.
  ReportOutcome o = run_report(dir, {"--title", "高一(3)班 期中考试", "--date", "2027-01-02",
                                     "--courses", "语文,数学、英语,物理"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string pdf = dir.file("report.pdf");
  chromium(dir, dir.file("report.html"), "--print-to-pdf=" + pdf);
  EXPECT_TRUE(IsA4(pdf));
  const std::string first = page_text(pdf, 1);
  // The date given as 2027-01-02 prints without leading zeros.
  EXPECT_TRUE(InOrder(first, {"高一(3)班 期中考试", "日期：2027年1月2日", "1 概览", "语文", "数学",
                              "英语", "物理"}))
      << first;
  const std::string all = page_text(pdf, 0);
  EXPECT_EQ(all.find("课程1"), std::string::npos) << "every course by its name";
  static const std::regex heading("名次\\s+学号\\s+姓名\\s+语文\\s+数学\\s+英语\\s+物理\\s+总分");
  EXPECT_TRUE(std::regex_search(page_text(pdf, 0, true), heading));
}

TEST(ReportBrowser, AComparedClassPrintsItsScatterWithItsHeadingOnOnePage) {
  SKIP_WITHOUT_BROWSER();
  TempDir dir;
  write_file(dir.file("student.txt"), class_of(37, 2));
  // The same 37 students with other scores, so all of them have a point in the scatter and its
  // note must say 37.
  write_file(dir.file("earlier.txt"), class_of(37, 3));
  ReportOutcome o = run_report(dir, {"--compare", "earlier.txt", "--date", "2027-01-02"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string pdf = dir.file("report.pdf");
  chromium(dir, dir.file("report.html"), "--print-to-pdf=" + pdf);
  EXPECT_TRUE(IsA4(pdf));
  EXPECT_TRUE(CjkFontEmbedded(pdf));
  const int pages = pages_of(pdf);
  EXPECT_TRUE(InOrder(page_text(pdf, 0), {"4 成绩单", "5 两次考试对比", "各课程平均分", "进步最多",
                                          "退步最多", "两次总分", "名次变化"}));
  // The chart's heading, both its axes' labels and the note under it on one
  // page.
  int chart = 0;
  // The heading must fill its line, so the same words inside a sentence do not mark the page.
  for (int p = 1; p <= pages && chart == 0; ++p) {
    std::istringstream lines(page_text(pdf, p, true));
    for (std::string line; std::getline(lines, line);)
      if (std::regex_match(line, std::regex(" *两次总分 *"))) chart = p;
  }
  ASSERT_GT(chart, 0) << "the chart's heading on a line of its own";
  const std::string page = page_text(pdf, chart);
  for (const char* part : {"上次考试的总分", "每个点是两次考试都有的一名学生（37 名）"})
    EXPECT_NE(page.find(part), std::string::npos) << part << " on page " << chart << ":\n" << page;
  // The upright axis's label, turned, reads backwards in the PDF's text.
  EXPECT_TRUE(page.find("本次考试的总分") != std::string::npos ||
              page.find("分总的试考次本") != std::string::npos)
      << page;
}

TEST(ReportBrowser, SlipsOfAClassOf37PrintWholeEachWithItsHeading) {
  SKIP_WITHOUT_BROWSER();
  TempDir dir;
  write_file(dir.file("student.txt"), class_of(37, 4));
  ReportOutcome o = run_report(dir, {"--slips", "--date", "2027-01-02"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string pdf = dir.file("report.pdf");
  chromium(dir, dir.file("report.html"), "--print-to-pdf=" + pdf);
  EXPECT_TRUE(IsA4(pdf));
  const int pages = pages_of(pdf);
  const int first = page_with(pdf, pages, "5 成绩条");
  ASSERT_GT(first, 0);
  EXPECT_LT(first, pages) << "37 slips take more than a page";
  // Each slip is three lines: the heading, the student's line, the class's
  // averages. A page holds only whole ones.
  static const std::regex heading(
      "^ *学号 +姓名 +课程1 +课程2 +课程3 +课程4 +总分 +平均分 +名次 *$");
  // A failed score is marked with a star.
  static const std::regex student(
      "^ *2400(\\d\\d) +(学生\\d{3})( +\\d+\\*?){4} +\\d+ +[\\d.]+ +\\d+ *$");
  // Four figures only: this line has an average for each course but none under total, average or
  // rank.
  static const std::regex average("^ *全班平均 +[\\d.]+ +[\\d.]+ +[\\d.]+ +[\\d.]+ *$");
  std::vector<std::string> names;
  for (int p = first; p <= pages; ++p) {
    std::string text = page_text(pdf, p, true);
    // The transcript may end on the page where the slips begin, so whatever stands before their
    // heading is cut off.
    if (p == first) text = text.substr(text.find("5 成绩条"));
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Drops blank lines, the form feed pdftotext puts after a page, and the section heading,
    // leaving only lines of slips.
    for (std::string line; std::getline(in, line);)
      if (line.find_first_not_of(" \f") != std::string::npos &&
          line.find("5 成绩条") == std::string::npos)
        lines.push_back(line);
    // A slip cut by a page break leaves a remainder, such as 4 lines, 4 % 3 = 1. Being fatal, this
    // also keeps `i + 1` and `i + 2` below in range.
    ASSERT_EQ(lines.size() % 3, 0u) << "page " << p << ":\n" << text;
    // Zero lines would pass the check above.
    ASSERT_FALSE(lines.empty()) << "page " << p;
    for (std::size_t i = 0; i < lines.size(); i += 3) {
      std::smatch m;
      EXPECT_TRUE(std::regex_match(lines[i], heading)) << "page " << p << ": " << lines[i];
      if (std::regex_match(lines[i + 1], m, student))
        names.push_back(m[2]);
      else
        ADD_FAILURE() << "page " << p << ": " << lines[i + 1];
      EXPECT_TRUE(std::regex_match(lines[i + 2], average)) << "page " << p << ": " << lines[i + 2];
    }
  }
  // Sorted because the order of the slips is not under test. The zero-padded names built below are
  // already in this order, and comparing whole lists shows a missing name as well as a repeated
  // one.
  std::sort(names.begin(), names.end());
  std::vector<std::string> want;
  for (int i = 1; i <= 37; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "学生%03d", i);
    want.push_back(name);
  }
  EXPECT_EQ(names, want) << "every name once";
}

}  // namespace
