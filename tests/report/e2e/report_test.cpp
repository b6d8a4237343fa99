// SPDX-License-Identifier: MIT
// student-report as a black box: its command line, the score files it
// refuses, a failed write that keeps the old report, the numbers against the
// program's own choices 2 and 10, names that must not become markup, and the
// fuzz target's score files.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "gbk.h"
#include "report_program.h"

namespace fs = std::filesystem;

namespace {

// Score files are written into a temporary directory, student-report runs there, and the tests
// then check its exit status, its messages, the page it wrote and the names left behind.
// run_report() gives the outcome, section() cuts the page into parts, and report_figures() turns
// parts of it back into numbers for comparison with program_figures(). OwnMarkupOnly() judges a
// page as a whole. Many tests share this class as GBK bytes: its sums are 254, 227 and 274, so 王小明
// ranks second, and 254 / 3 = 84.67 is stored as 85.
const std::string kClass =
    gbk("3\t3\n"
        "         101      王小明          86          90          78         254          85\n"
        "         102          Li          55          73          99         227          76\n"
        "         103        张三          95          88          91         274          91\n");

// Gives the text from the opening tag up to, but without, the first closing tag after it. A
// missing section gives an empty string, so a later search for expected text in it fails instead
// of matching elsewhere on the page.
std::string section(const std::string& page, const std::string& id) {
  const std::size_t from = page.find("<section id=\"" + id + "\">");
  if (from == std::string::npos) return "";
  return page.substr(from, page.find("</section>", from) - from);
}

// --- The command line ---------------------------------------------------------

TEST(ReportCommand, HelpListsEveryOptionAndTheManual) {
  // Both spellings must give the same help, and each runs in its own empty directory so that the
  // listing at the end can prove that no report was made.
  for (const char* option : {"--help", "-h"}) {
    TempDir dir;
    ReportOutcome o = run_report(dir, {option});
    EXPECT_EQ(o.status, 0) << option;
    EXPECT_EQ(o.err, "");
    const std::string help = o.out;
    // rfind() with position 0 tries only the start of the text, so the usage line must come first
    // and not merely appear somewhere.
    EXPECT_EQ(
        help.rfind(report_message("用法：student-report [成绩文件] [-o 输出文件] [--title 标题]"),
                   0),
        0u)
        << help;
    // The spaces and the "=" are part of what is searched: they tie a match to an option's own
    // entry in the list rather than to a mention of it in running text.
    for (const char* word : {"  -o, --output=", "  --title=", "  --date=", "  --courses=",
                             "  --compare=", "  --slips ", "  -h, --help ", "  --version "})
      EXPECT_NE(help.find(word), std::string::npos) << word;
    const std::string manual = report_message("详细说明：man student-report\n");
    // Sizes are unsigned, so a help text shorter than the manual line would make the subtraction
    // below wrap; the assertion ends the test first.
    ASSERT_GE(help.size(), manual.size());
    EXPECT_EQ(help.substr(help.size() - manual.size()), manual);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{}) << "nothing written";
  }
}

TEST(ReportCommand, VersionNamesTheCopyrightAndLicence) {
  TempDir dir;
  ReportOutcome o = run_report(dir, {"--version"});
  EXPECT_EQ(o.status, 0);
  // The holders come from the licence itself, so a change to that line must show up in the
  // program's output too.
  const std::string licence = read_file(STUDENT_SOURCE_DIR "/LICENSE");
  const std::size_t at = licence.find("Copyright (c) ");
  // Adding the prefix length to npos would wrap to a small, wrong position, so the search has to
  // succeed before it is used.
  ASSERT_NE(at, std::string::npos);
  const std::size_t holder = at + std::string("Copyright (c) ").size();
  const std::string holders = licence.substr(holder, licence.find('\n', at) - holder);
  // The same three lines as student's and student-csv's, as GNU programs print them.
  EXPECT_EQ(o.out, "student-report " STUDENT_VERSION "\nCopyright (C) " + holders +
                       "\nLicense MIT: <https://opensource.org/licenses/MIT>\n");
  EXPECT_EQ(o.err, "");
}

// One command line that must be refused. The tests put the program's name and the reason in
// `message`, and add the hint about --help themselves.
struct UsageCase {
  std::vector<std::string> args;
  std::string message;  // UTF-8, the first line
};

TEST(ReportCommand, UsageErrorsExitTwoAndWriteNothing) {
  // An empty value counts as a missing one: "--output=" is refused like "-o", and under the short
  // name, while "--output" at the end of the line is named as typed. The escape byte in an unknown
  // option is shown as \x1B, not sent to the terminal.
  const UsageCase cases[] = {
      {{"--bogus"}, "student-report: 未知的选项：\"--bogus\""},
      {{"-x\x1B"}, "student-report: 未知的选项：\"-x\\x1B\""},
      {{"-o"}, "student-report: 选项-o缺少参数"},
      {{"student.txt", "--output"}, "student-report: 选项--output缺少参数"},
      {{"--output="}, "student-report: 选项-o缺少参数"},
      {{"a.txt", "b.txt"}, "student-report: 多余的参数：\"b.txt\""},
  };
  for (const UsageCase& c : cases) {
    TempDir dir;
    // With a good score file under the default name in place, a refusal can only come from the
    // arguments.
    write_file(dir.file("student.txt"), kClass);
    ReportOutcome o = run_report(dir, c.args);
    EXPECT_EQ(o.status, 2) << c.message;
    // The whole of standard error is compared, so exactly two lines are allowed: the reason and
    // the hint.
    EXPECT_EQ(o.err, report_message(c.message + "\n用法见 student-report --help\n"));
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"student.txt"}) << c.message;
  }
}

TEST(ReportCommand, WritesWhereTheOptionsSay) {
  // The spellings of one option: value in the next word, joined to -o, or after "=". A "--" may
  // stand before the score file, and a value that begins with a dash, "-dash.html", is still taken
  // as the file name and not as an option.
  const struct {
    std::vector<std::string> args;
    const char* written;
  } cases[] = {
      {{}, "report.html"},
      {{"class.txt", "-o", "out.html"}, "out.html"},
      {{"-oout.html", "class.txt"}, "out.html"},
      {{"--output=out.html", "--", "class.txt"}, "out.html"},
      {{"--output", "-dash.html", "class.txt"}, "-dash.html"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // The default score file is student.txt; the others read class.txt.
    write_file(dir.file(c.args.empty() ? "student.txt" : "class.txt"), kClass);
    ReportOutcome o = run_report(dir, c.args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, "");
    // The file must exist before it is read back; the assertion names the path that was expected.
    ASSERT_TRUE(fs::is_regular_file(dir.file(c.written))) << c.written;
    const std::string page = read_file(dir.file(c.written));
    EXPECT_NE(page.find("王小明"), std::string::npos);
    // The page also names the score file it was made from, which shows that the right one was
    // read.
    EXPECT_NE(page.find(c.args.empty() ? "student.txt" : "class.txt"), std::string::npos);
    // The two names are the score file and the report; a temporary file left over would make
    // three.
    EXPECT_EQ(names_in(dir).size(), 2u) << "nothing else left behind";
  }
}

// Whether the page's markup is all its own (below).
::testing::AssertionResult OwnMarkupOnly(const std::string& page);

TEST(ReportCommand, TheReportsOwnOptionsRefuseWhatTheyCannotTake) {
  // 2027 is not a leap year, so 2027-02-29 has the right form but is no day of the calendar, and
  // it gets the same message as a wrong separator or order. "--slip" shows that a shortened option
  // name is not accepted for --slips.
  const UsageCase cases[] = {
      {{"--title"}, "student-report: 选项--title缺少参数"},
      {{"--date"}, "student-report: 选项--date缺少参数"},
      {{"--date="}, "student-report: 选项--date缺少参数"},
      {{"--courses"}, "student-report: 选项--courses缺少参数"},
      {{"--compare"}, "student-report: 选项--compare缺少参数"},
      {{"--date", "2027-02-29"},
       "student-report: 日期不是 年-月-日 的形式：\"2027-02-29\"（例如 2027-01-02）"},
      {{"--date=2027/01/02"},
       "student-report: 日期不是 年-月-日 的形式：\"2027/01/02\"（例如 2027-01-02）"},
      {{"--date", "1.2.2027"},
       "student-report: 日期不是 年-月-日 的形式：\"1.2.2027\"（例如 2027-01-02）"},
      {{"--courses", "Chinese,,Maths"}, "student-report: 课程名称中有空的名称：\"Chinese,,Maths\""},
      // The class has three courses.
      {{"--courses", "Chinese,Maths"},
       "student-report: --courses 给出了 2 门课程的名称，成绩文件有 3 门课程"},
      {{"--courses=A,B,C,D"},
       "student-report: --courses 给出了 4 门课程的名称，成绩文件有 3 门课程"},
      {{"--slip"}, "student-report: 未知的选项：\"--slip\""},
  };
  for (const UsageCase& c : cases) {
    TempDir dir;
    // The count of course names can be checked only against a score file, here one with three
    // courses. Two names or four are still usage errors with status 2, not the status 1 of a
    // refused file.
    write_file(dir.file("student.txt"), kClass);
    ReportOutcome o = run_report(dir, c.args);
    EXPECT_EQ(o.status, 2) << c.message;
    EXPECT_EQ(o.err, report_message(c.message + "\n用法见 student-report --help\n"));
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"student.txt"}) << c.message;
  }
}

TEST(ReportCommand, TitleDateAndCoursesReachThePage) {
  SKIP_ON_WINDOWS_BUILD(
      "a Windows program gets its arguments in the ANSI code page, which wine under C.UTF-8 "
      "does not make GBK: Chinese arguments arrive as question marks");
  TempDir dir;
  write_file(dir.file("student.txt"), kClass);
  // The course list is split at the ASCII comma and at the Chinese "、" alike, so three names come
  // out of a list that mixes them. The date loses its leading zeros on the page: 2027-01-02
  // becomes 2027年1月2日.
  ReportOutcome o = run_report(
      dir, {"--title", "高一(3)班 期中考试", "--date=2027-01-02", "--courses", "语文,数学、英语"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string page = read_file(dir.file("report.html"));
  EXPECT_NE(page.find("<h1>高一(3)班 期中考试</h1>\n<p class=\"meta\">日期：2027年1月2日</p>"),
            std::string::npos);
  EXPECT_NE(
      section(page, "transcript").find("<th>语文</th><th>数学</th><th>英语</th><th>总分</th>"),
      std::string::npos);
  EXPECT_TRUE(OwnMarkupOnly(page));
}

TEST(ReportCommand, ComparedWithAnEarlierExam) {
  TempDir dir;
  write_file(dir.file("student.txt"), kClass);
  // The earlier records store 0 as sum and average, so the 150 expected below has to be added up
  // from 50 + 50 + 50. 赵六 has 270, which puts 王小明 second then; now he is second again with 254
  // behind 274, hence 持平.
  write_file(dir.file("earlier.txt"), gbk("2\t3\n"
                                          " 101 王小明 50 50 50 0 0\n"
                                          " 104 赵六 90 90 90 0 0\n"));
  ReportOutcome o = run_report(dir, {"--compare", "earlier.txt", "--date", "2027-01-02"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string compared = section(read_file(dir.file("report.html")), "compare");
  EXPECT_NE(compared.find("<tr><td>101</td><td class=\"text\">王小明</td><td>150</td><td>2</td>"
                          "<td>254</td><td>2</td><td>持平</td></tr>"),
            std::string::npos)
      << compared;
  // The newcomers stand by rank and not by number or file order: 103 with 274 comes before 102
  // with 227.
  EXPECT_NE(compared.find("<p>本次新有：103 张三、102 Li。</p>"), std::string::npos);
  EXPECT_NE(compared.find("<p>本次没有：104 赵六。</p>"), std::string::npos);
}

TEST(ReportCommand, ANumberTwiceInEitherExamIsRefused) {
  // Number 7 is in the first and third records, with another student between them, so the check
  // may not look at neighbours only. The message counts students from 1.
  const std::string twice = "3\t1\n 7 a 50 0 0\n 8 b 60 0 0\n 7 c 70 0 0\n";
  // The repeated number is tried on each side of the comparison, and the message must name the
  // file that holds it.
  const struct {
    std::string now, then;
    std::string message;
  } cases[] = {
      {twice, kClass,
       "student-report: student.txt: 学号 7 出现两次（第 1 和第 3 个学生），无法对比"},
      {kClass, twice,
       "student-report: earlier.txt: 学号 7 出现两次（第 1 和第 3 个学生），无法对比"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir.file("student.txt"), c.now);
    write_file(dir.file("earlier.txt"), c.then);
    ReportOutcome o = run_report(dir, {"--compare", "earlier.txt"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, report_message(c.message + "\n"));
    // A refused comparison must not leave a page without its comparison either.
    EXPECT_FALSE(fs::exists(dir.file("report.html")));
  }
  // Without a comparison, a number twice is the class as the program keeps it.
  TempDir dir;
  write_file(dir.file("student.txt"), twice);
  EXPECT_EQ(run_report(dir, {}).status, 0);
}

// The runs share one directory, so their order matters: earlier.txt is written only after the
// listing that expects student.txt alone.
TEST(ReportCommand, AnEarlierExamRefusedOrTheReportItselfSaysSo) {
  TempDir dir;
  write_file(dir.file("student.txt"), kClass);
  ReportOutcome o = run_report(dir, {"--compare", "missing.txt"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, report_message("student-report: missing.txt: 无法打开\n"));
  // The same missing name is both the earlier exam and the output. The run must fail without
  // creating it.
  o = run_report(dir, {"--compare", "earlier.html", "-o", "earlier.html"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"student.txt"});
  write_file(dir.file("earlier.txt"), kClass);
  o = run_report(dir, {"--compare", "earlier.txt", "-o", "earlier.txt"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, report_message("student-report: earlier.txt: 是成绩文件本身，没有写入报告\n"));
  // The earlier exam is protected as the current score file is: naming it as the output leaves its
  // bytes as they were.
  EXPECT_EQ(read_file(dir.file("earlier.txt")), kClass);
}

// --- A CSV file, read as student-csv imports it ------------------------------------

// student-csv import of `csv` (UTF-8 or GBK bytes) in `dir`: its standard
// error, and the score file it wrote as "student.txt" there.
std::string csv_import(const TempDir& dir, const std::string& csv, int& status) {
  // class.csv stays in `dir` after the import, so a test can give the very same bytes to
  // student-report and compare the two programs.
  write_file(dir.file("class.csv"), csv);
  std::string err;
  // No exit status is -1, so this value cannot be mistaken for a result.
  status = -1;
  // The native build: only its score file and its messages are wanted.
  Outcome o =
      run_child(dir, Child{{STUDENT_CSV_COMMAND, "import", "class.csv", "-o", "student.txt"},
                           "",
                           {"LC_ALL=C.UTF-8"},
                           true});
  status = o.status;
  return o.err;
}

TEST(ReportCsv, APageOfACsvFileIsThePageOfTheScoreFileItsImportWrites) {
  const std::string heading = "学号,姓名,语文,数学,英语,总分\r\n";
  // The last column disagrees with the scores: the first row has 1 where 86 + 90 + 78 is 254, the
  // second has nothing. With the "nan" cell as well, both ways to a page have to treat odd cells
  // alike.
  const std::string rows =
      "101,王小明,86,90,78,1\r\n102,Li,55,73,99,\r\n103,张三,95,88,91,274\r\n"
      "104,欧阳,nan,60,60,0\r\n";
  // The same rows as UTF-8 with a byte order mark and as GBK, then a shorter class in plain UTF-8
  // with no heading at all.
  for (const std::string& csv : {std::string("\xEF\xBB\xBF") + heading + rows, gbk(heading + rows),
                                 std::string("101,王小明,86,90,78\n102,Li,55,73,99\n")}) {
    TempDir dir;
    int status = -1;
    // The import must succeed silently first, since student.txt, the other half of the comparison,
    // is its output.
    ASSERT_EQ(csv_import(dir, csv, status), "");
    ASSERT_EQ(status, 0);
    // Both runs get the same date, so it cannot make the pages differ, and separate output names,
    // so the second does not replace the first.
    ReportOutcome from_csv = run_report(dir, {"class.csv", "--date", "2027-01-02", "-o", "a.html"});
    ReportOutcome from_file =
        run_report(dir, {"student.txt", "--date", "2027-01-02", "-o", "b.html"});
    ASSERT_EQ(from_csv.status, 0) << from_csv.err;
    ASSERT_EQ(from_file.status, 0) << from_file.err;
    EXPECT_EQ(from_csv.err, "");
    std::string a = read_file(dir.file("a.html"));
    const std::string b = read_file(dir.file("b.html"));
    const std::string name = "<span class=\"raw\">class.csv</span>";
    // replace() throws when its position is npos, so the name has to be found before it is
    // exchanged.
    ASSERT_NE(a.find(name), std::string::npos);
    a.replace(a.find(name), name.size(), "<span class=\"raw\">student.txt</span>");
    // Where the file has a heading it names the courses the score file
    // only numbers; nothing else may differ.
    const char* const named[] = {"语文", "数学", "英语"};
    // The class without a heading begins with its first student number; the other two begin with a
    // byte order mark or with GBK text.
    const bool headed = csv.rfind("101", 0) != 0;
    // Each name is exchanged wherever it appears, so 语文 becomes 课程1. The inner loop ends because
    // the replacement never contains the name being looked for.
    for (int j = 0; j < 3 && headed; ++j)
      for (std::size_t at; (at = a.find(named[j])) != std::string::npos;)
        a.replace(at, std::strlen(named[j]), "课程" + std::to_string(j + 1));
    // Whole scores: the score file keeps a score as its nearest whole number.
    const auto differ = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    // Comparing inside EXPECT_TRUE keeps two whole pages out of the failure message; it shows the
    // first differing byte and the 80 bytes from there. If one page is the start of the other,
    // that position is the shorter one's end.
    EXPECT_TRUE(a == b) << "from byte " << differ.first - a.begin() << ": "
                        << a.substr(static_cast<std::size_t>(differ.first - a.begin()), 80);
  }
}

// The transcript's heading row of `page`, from its first course to 总分.
std::string transcript_courses(const std::string& page) {
  const std::string t = section(page, "transcript");
  const std::size_t from = t.find("<th class=\"text\">姓名</th>");
  const std::size_t to = t.find("<th>总分</th>");
  // A heading that is missing or out of order gives an empty string, which equals none of the
  // expected lists, and it keeps the length below from wrapping.
  if (from == std::string::npos || to == std::string::npos || to < from) return "";
  const std::size_t start = from + std::strlen("<th class=\"text\">姓名</th>");
  return t.substr(start, to - start);
}

TEST(ReportCsv, TheHeadingNamesTheCoursesUnlessCoursesIsGiven) {
  const std::string rows = "101,王小明,86,90,78\r\n102,Li,55,73,99\r\n";
  // Names given with --courses win over the heading, and the heading wins over the numbered names.
  // A blank heading cell takes the number of its own column, so the course between 语文 and 英语 is
  // 课程2.
  const struct {
    std::string csv;
    std::vector<std::string> options;
    std::string courses;  // the transcript's course headings
  } cases[] = {
      {"\xEF\xBB\xBF学号,姓名,语文,数学,英语,总分\r\n101,王小明,86,90,78,254\r\n",
       {},
       "<th>语文</th><th>数学</th><th>英语</th>"},
      // The total first, before the courses.
      {gbk("学号,姓名,总分,物理,化学,生物\r\n101,王小明,254,86,90,78\r\n102,Li,227,55,73,99\r\n"),
       {},
       "<th>物理</th><th>化学</th><th>生物</th>"},
      {"学号,姓名,语文,数学,英语,总分\r\n" + rows,
       {"--courses", "A,B,C"},
       "<th>A</th><th>B</th><th>C</th>"},
      {rows, {}, "<th>课程1</th><th>课程2</th><th>课程3</th>"},
      // An empty heading cell names no course.
      {"学号,姓名,语文,,英语\r\n" + rows, {}, "<th>语文</th><th>课程2</th><th>英语</th>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csv);
    TempDir dir;
    write_file(dir.file("class.csv"), c.csv);
    std::vector<std::string> args = {"class.csv", "--date", "2027-01-02"};
    // The case's own options follow the common ones, so one loop serves the cases with and without
    // --courses.
    args.insert(args.end(), c.options.begin(), c.options.end());
    ReportOutcome o = run_report(dir, args);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string page = read_file(dir.file("report.html"));
    EXPECT_EQ(transcript_courses(page), c.courses);
    // The bands' charts name the courses alike, and no other name is left.
    const std::regex th("<th>([^<]*)</th>");
    // The names are taken back out of the expected headings, so "<th>A</th>" leads to a search for
    // a chart labelled A分数段, and no second list has to be kept in step.
    for (std::sregex_iterator i(c.courses.begin(), c.courses.end(), th), end; i != end; ++i)
      EXPECT_NE(page.find("aria-label=\"" + (*i)[1].str() + "分数段\""), std::string::npos)
          << (*i)[1];
    // A numbered name and a heading name must each be on the page exactly when the case expects
    // them. With --courses A,B,C neither may remain, so a name that was overridden cannot survive
    // in a chart or a table.
    for (const char* name : {"课程1", "语文"})
      EXPECT_EQ(page.find(name) != std::string::npos, c.courses.find(name) != std::string::npos)
          << name;
    EXPECT_TRUE(OwnMarkupOnly(page));
  }
}

TEST(ReportCsv, RefusedWithStudentCsvsOwnMessages) {
  // Each text breaks one rule: a score that is no number, a space in a name, a row longer than the
  // one before, a quote never closed, a heading without courses, a byte that is not UTF-8 after a
  // UTF-8 mark, and a name of 12 bytes.
  const std::string refused[] = {
      "学号,姓名,语文\n1,王,eighty\n",
      "学号,姓名,语文\n1,王 小,80\n",
      "学号,姓名,语文\n1,王,80\n2,李,70,60\n",
      "1,\"王,80\n",
      "\xEF\xBB\xBF学号,姓名\n",
      std::string("\xEF\xBB\xBF") + "1,\xFF,80\n",
      "1,ABCDEFGHIJKL,80\n",
  };
  for (const std::string& csv : refused) {
    SCOPED_TRACE(csv);
    TempDir dir;
    int status = -1;
    const std::string said = csv_import(dir, csv, status);
    ASSERT_EQ(status, 1);
    // Without this, two programs that both said nothing would pass the comparison below.
    ASSERT_NE(said, "");
    ReportOutcome o = run_report(dir, {"class.csv"});
    EXPECT_EQ(o.status, 1);
    // The expected text is what student-csv really printed, so its wording is not repeated here
    // and the two programs cannot drift apart unnoticed.
    EXPECT_EQ(o.err, report_message(said));
    EXPECT_FALSE(fs::exists(dir.file("report.html")));
  }
  TempDir dir;
  ReportOutcome o = run_report(dir, {"missing.CSV"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, report_message("student-report: missing.CSV: 无法打开\n"));
}

TEST(ReportCsv, AnEarlierExamAsACsvFile) {
  TempDir dir;
  write_file(dir.file("student.txt"), kClass);
  // The ending is in capitals and the file is still read as CSV. Its scores are those of the
  // earlier exam in the score file test, so the same row is expected: 150 and second place behind
  // 270.
  write_file(dir.file("earlier.CSV"), "学号,姓名,a,b,c\n101,王小明,50,50,50\n104,赵六,90,90,90\n");
  ReportOutcome o = run_report(dir, {"--compare", "earlier.CSV", "--date", "2027-01-02"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string compared = section(read_file(dir.file("report.html")), "compare");
  EXPECT_NE(compared.find("<tr><td>101</td><td class=\"text\">王小明</td><td>150</td><td>2</td>"
                          "<td>254</td><td>2</td><td>持平</td></tr>"),
            std::string::npos)
      << compared;
  EXPECT_NE(compared.find("<p>本次没有：104 赵六。</p>"), std::string::npos);
}

// --- Score files refused --------------------------------------------------------

TEST(ReportCommand, RefusedScoreFileSaysWhereAndWritesNothing) {
  const struct {
    const char* what;
    std::optional<std::string> bytes;  // none: no file at all
    std::string message;
  } cases[] = {
      {"Missing", std::nullopt, "student-report: student.txt: 无法打开"},
      {"NoHeader", "Wang 1 2\n", "student.txt:1: 文件头不是学生人数和课程门数"},
      {"SevenCourses", "1\t7\n", "student.txt:1: 课程门数超过6"},
      {"EndsEarly", "2\t1\n 101 Wang 85 85 85\n", "student.txt:3: 文件在文件头所说的记录之前结束"},
      {"BadField", "1\t1\n 101 Wang eighty 0 0\n", "student.txt:2: 字段的格式不对"},
      {"LongName", "1\t1\n\n\n 101 abcdefghijkl 1 1 1\n",
       "student.txt:4: 姓名达到12字节或含有零字节"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.bytes) write_file(dir.file("student.txt"), *c.bytes);
    // A report from before stands in the way, so a program that opened its output before checking
    // the scores would be caught emptying it.
    write_file(dir.file("report.html"), "old report");
    ReportOutcome o = run_report(dir, {});
    EXPECT_EQ(o.status, 1) << c.what;
    EXPECT_EQ(o.err, report_message(c.message + "\n")) << c.what;
    EXPECT_EQ(read_file(dir.file("report.html")), "old report") << c.what;
    // Two names where the case has a score file, only the old report where it has none.
    EXPECT_EQ(names_in(dir).size(), c.bytes ? 2u : 1u) << c.what;
  }
}

TEST(ReportCommand, ScoreFileNameWithControlBytesStaysOnItsLine) {
  TempDir dir;
  // The newline and the escape byte come back as \x0A and \x1B, so a file name can neither start a
  // second line of the message nor steer the terminal. The file need not exist, as the message
  // about that carries the name.
  ReportOutcome o = run_report(dir, {"a\nb\x1B.txt"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, report_message("student-report: a\\x0Ab\\x1B.txt: 无法打开\n"));
}

// --- A failed write keeps the old report ------------------------------------------

TEST(ReportCommand, FailedWriteKeepsTheOldReport) {
  SKIP_ON_WINDOWS_BUILD("a file-size limit does not reach the program through wine");
  TempDir dir;
  write_file(dir.file("student.txt"), kClass);
  write_file(dir.file("report.html"), "old report");
  // No arguments are set, so the default names apply and report.html is the file to be replaced.
  ReportRun run;
  run.file_size_limit = 4096;  // the page is larger
  ReportOutcome o = run_report_with(dir, run);
  // The write has to fail as an ordinary error that the program handles; ending by a signal would
  // leave it no chance to clean up.
  EXPECT_EQ(o.signal, 0);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, report_message("student-report: report.html: 写入失败，原报告没有改变\n"));
  EXPECT_EQ(read_file(dir.file("report.html")), "old report");
  // The exact list shows that the partly written new file was removed.
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"report.html", "student.txt"}));
}

TEST(ReportCommand, NoNewFileWhereTheDirectoryIsMissing) {
  TempDir dir;
  write_file(dir.file("student.txt"), kClass);
  // The program does not create directories for its output: the run fails and the listing below
  // still holds the score file alone.
  ReportOutcome o = run_report(dir, {"-o", "missing/report.html"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, report_message(
                       "student-report: missing/report.html: 无法创建新文件，原报告没有改变\n"));
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"student.txt"});
}

TEST(ReportCommand, OnlyARegularFileIsReplaced) {
  TempDir dir;
  write_file(dir.file("student.txt"), kClass);
  fs::create_directory(dir.file("folder.html"));
  // Each target is kept with the type it must still have after the run.
  std::vector<std::pair<std::string, fs::file_type>> targets = {
      {"folder.html", fs::file_type::directory}};
  if (!report_windows_build()) {
    ASSERT_EQ(mkfifo(dir.file("pipe.html").c_str(), 0600), 0);
    targets.push_back({"pipe.html", fs::file_type::fifo});
    // The link leads to the pipe, so what counts is the file at its end and not that the name is a
    // link. A link to a regular file is accepted, as a later test shows.
    fs::create_symlink("pipe.html", dir.file("link.html"));
    targets.push_back({"link.html", fs::file_type::symlink});
  }
  for (const auto& [name, type] : targets) {
    ReportOutcome o = run_report(dir, {"-o", name});
    EXPECT_EQ(o.status, 1) << name;
    EXPECT_EQ(o.err, report_message("student-report: " + name + ": 不是普通文件，没有写入报告\n"));
    // symlink_status() does not follow links, so a link replaced by a file or by its target's type
    // would be noticed.
    EXPECT_EQ(fs::symlink_status(dir.file(name)).type(), type) << name;
  }
  // The one name beyond the targets is student.txt.
  EXPECT_EQ(names_in(dir).size(), targets.size() + 1) << "no temporary file left";
}

TEST(ReportCommand, NeverOverTheScoreFile) {
  TempDir dir;
  write_file(dir.file("student.txt"), kClass);
  // The output is given as the default score file's name and as a different spelling of the same
  // path. Comparing the two names as text would miss the second.
  std::vector<std::vector<std::string>> cases = {{"-o", "student.txt"},
                                                 {"student.txt", "-o", "./student.txt"}};
  if (!report_windows_build()) {
    fs::create_symlink("student.txt", dir.file("link.txt"));
    // Here the score file is reached through a link and the output is the link's target, so the
    // names differ though the file is one.
    cases.push_back({"link.txt", "-o", "student.txt"});
  }
  for (const auto& args : cases) {
    ReportOutcome o = run_report(dir, args);
    EXPECT_EQ(o.status, 1) << args.back();
    // The output is the last argument in every case, and the message repeats it as it was typed,
    // "./" included.
    EXPECT_EQ(o.err, report_message("student-report: " + args.back() +
                                    ": 是成绩文件本身，没有写入报告\n"));
    EXPECT_EQ(read_file(dir.file("student.txt")), kClass);
  }
}

TEST(ReportCommand, ReplacesTheFileALinkLeadsTo) {
  SKIP_ON_WINDOWS_BUILD("symbolic links are a POSIX matter here");
  TempDir dir;
  write_file(dir.file("student.txt"), kClass);
  write_file(dir.file("real.html"), "old");
  fs::create_symlink("real.html", dir.file("report.html"));
  ReportOutcome o = run_report(dir, {});
  EXPECT_EQ(o.status, 0) << o.err;
  // The new page has to arrive in real.html with the link still in place; renaming a new file over
  // report.html would turn the link into a file of its own.
  EXPECT_TRUE(fs::is_symlink(dir.file("report.html")));
  EXPECT_NE(read_file(dir.file("real.html")).find("王小明"), std::string::npos);
}

// --- The numbers, against the program's own -------------------------------------

// The same figures as the report shows them: the overview's table, and each
// course's band table and chart, which must agree.
ProgramFigures report_figures(const std::string& page, int courses) {
  // Holds the figures as text, as both programs print them, so a comparison covers the rounding as
  // well as the arithmetic. What is returned comes from the tables; the charts are checked against
  // them on the way.
  ProgramFigures f;
  const std::string overview = section(page, "overview");
  // The pattern takes the numbered course names with a single digit, so it fits a class whose
  // courses were given no names. Groups 2 and 3 are the sum and the average.
  static const std::regex total(
      "<tr><td class=\"text\">课程(\\d)</td><td>([^<]*)</td><td>([^<]*)</td>");
  for (std::sregex_iterator i(overview.begin(), overview.end(), total), end; i != end; ++i)
    f.totals.push_back({(*i)[2], (*i)[3]});
  const std::string bands = section(page, "bands");
  // The band's label is passed over; the count and the share are kept, the share without its
  // percent sign.
  static const std::regex row("<tr><td class=\"text\">[^<]*</td><td>(\\d+)</td><td>([^<]*)%</td>");
  static const std::regex text("<text [^>]*>([^<]*)</text>");
  for (int j = 1; j <= courses; ++j) {
    const std::size_t from = bands.find("<h3>课程" + std::to_string(j) + "</h3>");
    // When the heading is not found, `from` is npos and this search from there fails too, so the
    // test below covers both.
    const std::size_t to = bands.find("</svg>", from);
    if (from == std::string::npos || to == std::string::npos) {
      ADD_FAILURE() << "no bands for course " << j;
      // The figures gathered so far are still returned, and the caller's comparison then shows how
      // much is missing.
      break;
    }
    const std::string block = bands.substr(from, to - from);
    // The table stands before the chart within a course's block, so cutting at "<svg" keeps the
    // two patterns from reading each other's part.
    const std::string table = block.substr(0, block.find("<svg"));
    const std::string chart = block.substr(block.find("<svg"));
    f.bands.emplace_back();
    for (std::sregex_iterator i(table.begin(), table.end(), row), end; i != end; ++i)
      f.bands.back().push_back({(*i)[1], (*i)[2]});
    // The chart: count, label, share for each band.
    std::vector<std::string> texts;
    for (std::sregex_iterator i(chart.begin(), chart.end(), text), end; i != end; ++i)
      texts.push_back((*i)[1]);
    // Six bands with three texts each make 18.
    EXPECT_EQ(texts.size(), 18u) << "course " << j;
    // The count above is only expected, not asserted, so the loop must itself stay within both
    // lists. Band 2, for example, uses texts 6 to 8: its count, its label, its share.
    for (std::size_t b = 0; b < 6 && b < f.bands.back().size() && 3 * b + 2 < texts.size(); ++b) {
      EXPECT_EQ(texts[3 * b], f.bands.back()[b].first) << "course " << j << " band " << b;
      EXPECT_EQ(texts[3 * b + 2], f.bands.back()[b].second + "%") << "course " << j;
    }
  }
  return f;
}

// A score as a hand-made file may hold it.
std::string score_text(float v) {
  // to_chars() writes the shortest text that reads back as the same float, such as "59.5",
  // whatever the locale. It adds no terminating zero, so the string is built from the end pointer
  // it returns.
  char text[32];
  auto r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}

std::string random_class(std::mt19937& rng) {
  const int students = std::uniform_int_distribution<int>(1, 40)(rng);
  const int courses = std::uniform_int_distribution<int>(1, 6)(rng);
  // Scores on the edges of the bands, halves just below an edge, and zero with either sign: the
  // places where a different comparison or rounding would put a score in another band.
  const float limits[] = {60, 70, 80, 90, 100, 59.5f, 99.5f, 0, -0.0f};
  const char* odd[] = {"nan", "inf", "-inf"};
  // One name holds "<" and "&", so the figures are also read from pages that had to escape
  // something.
  const std::string names[] = {gbk("王小明"), gbk("张三"), "Li", gbk("欧阳"), "a<&b"};
  std::string file = std::to_string(students) + "\t" + std::to_string(courses) + "\n";
  for (int i = 0; i < students; ++i) {
    file += std::to_string(100 + i) + " " + names[rng() % 5];
    for (int j = 0; j < courses; ++j) {
      // Of 20 equal chances, one gives a value that is no finite number, three give an edge, one
      // gives any float from -50 to 200, and the other fifteen give a score from 0.0 to 100.0 with
      // one decimal.
      const unsigned kind = rng() % 20;
      if (kind == 0)
        file += std::string(" ") + odd[rng() % 3];
      else if (kind < 4)
        file += " " + score_text(limits[rng() % 9]);
      else if (kind == 4)
        file += " " + score_text(std::uniform_real_distribution<float>(-50, 200)(rng));
      else
        file += " " + score_text(static_cast<float>(rng() % 1001) / 10);
    }
    // The stored sum and average are zero, whatever the scores.
    file += " 0 0\n";
  }
  return file;
}

TEST(ReportNumbers, EqualTheProgramsCourseTotalsAndBands) {
  // The fixed seed gives the same classes on every run with one standard library, so a failure can
  // be repeated; the distributions may give other values with another library.
  std::mt19937 rng(20261225);
  for (int round = 0; round < 12; ++round) {
    const std::string file = random_class(rng);
    SCOPED_TRACE("class " + std::to_string(round) + ":\n" + file);
    // The count of courses is the one digit after the tab, as random_class() writes between 1 and
    // 6.
    const int courses = file[file.find('\t') + 1] - '0';
    TempDir dir;
    write_file(dir.file("student.txt"), file);
    ReportOutcome o = run_report(dir, {});
    ASSERT_EQ(o.status, 0) << o.err;
    const ProgramFigures want = program_figures(file);
    // If the program's output were no longer understood, both sides could be empty and still
    // agree; these counts rule that out.
    ASSERT_EQ(want.totals.size(), static_cast<std::size_t>(courses));
    ASSERT_EQ(want.bands.size(), static_cast<std::size_t>(courses));
    const ProgramFigures got = report_figures(read_file(dir.file("report.html")), courses);
    EXPECT_EQ(got.totals, want.totals);
    EXPECT_EQ(got.bands, want.bands);
  }
}

// The overview rounds as choice 2 shows its figures, halves to the even
// number, and its note says so, in the page's own example.
TEST(ReportNumbers, TheNoteSaysHowHalvesAreRounded) {
  TempDir dir;
  // The sum is 161 and the average 80.5, exactly halfway. Rounding to the even number shows 80,
  // where rounding halves up would show 81.
  write_file(dir.file("student.txt"), "2\t1\n101 A 80 0 0\n102 B 81 0 0\n");
  ReportOutcome o = run_report(dir, {});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string overview = section(read_file(dir.file("report.html")), "overview");
  ASSERT_EQ(report_figures(read_file(dir.file("report.html")), 1).totals,
            (std::vector<std::pair<std::string, std::string>>{{"161", "80"}}));
  EXPECT_NE(overview.find("80.5 显示为 80，81.5 显示为 82"), std::string::npos) << overview;
  // 四舍五入 means rounding halves up, which would contradict the figure just checked.
  EXPECT_EQ(overview.find("四舍五入"), std::string::npos) << overview;
}

// --- Names and hostile files ------------------------------------------------------

// Whether the bytes are UTF-8, by the C library's own decoder.
bool valid_utf8_page(const std::string& bytes) {
  // Converting UTF-8 to UTF-8 changes nothing in good text, but the decoder still has to accept
  // every byte.
  iconv_t cd = iconv_open("UTF-8", "UTF-8");
  // Without a converter nothing can be confirmed, so the answer is no and the test fails rather
  // than passes unchecked.
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // iconv() takes a pointer to plain char and moves it along, so it works on a copy.
  std::string in = bytes;
  std::string out(bytes.size() + 16, '\0');
  char* from = in.data();
  char* to = out.data();
  std::size_t left = in.size(), room = out.size();
  // An invalid or cut-off sequence makes iconv() return -1, and `left` must be 0 so that no input
  // remains unread.
  const bool whole =
      iconv(cd, &from, &left, &to, &room) != static_cast<std::size_t>(-1) && left == 0;
  iconv_close(cd);
  return whole;
}

// Whether the page is UTF-8 whose markup is all the report's own: every "<"
// opens or closes one of its elements and every "&" starts a reference it
// writes, so nothing from the file became markup.
::testing::AssertionResult OwnMarkupOnly(const std::string& page) {
  if (!valid_utf8_page(page)) return ::testing::AssertionFailure() << "not UTF-8";
  // The character after the name must be a space, ">" or "/", so a listed name cannot let in a
  // longer one: "<pre>" does not pass as "p".
  static const std::regex tag(
      "^</?(html|head|meta|title|style|body|h1|h2|h3|p|span|section|div|table|thead|tbody|tr|th|"
      "td|svg|defs|pattern|rect|line|path|text)[ >/]");
  for (std::size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1)) {
    // The document type is the one "<" followed by "!", and it is 15 characters long.
    if (page.compare(at, 15, "<!DOCTYPE html>") == 0) continue;
    // The longest names, as in "</section>", need 10 characters, so 16 are enough for the pattern
    // and still give a readable failure message.
    const std::string here = page.substr(at, 16);
    if (!std::regex_search(here, tag)) return ::testing::AssertionFailure() << "markup: " << here;
  }
  // Only these five references are allowed, so an "&" from a name has to arrive as "&amp;".
  static const std::regex reference("^&(amp|lt|gt|quot|#39);");
  for (std::size_t at = page.find('&'); at != std::string::npos; at = page.find('&', at + 1))
    if (!std::regex_search(page.substr(at, 8), reference))
      return ::testing::AssertionFailure() << "a bare &: " << page.substr(at, 16);
  // Newline is the one control character permitted; even a tab fails. The cast matters where char
  // is signed, since the bytes of Chinese text would be negative there and count as below 0x20.
  for (char c : page)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F)
      return ::testing::AssertionFailure() << "a control byte";
  // "</html>" with its newline is 8 bytes. Its first appearance must be at the very end, so
  // nothing follows the document and no second end comes earlier.
  if (page.rfind("<!DOCTYPE html>\n", 0) != 0 || page.find("</html>\n") != page.size() - 8)
    return ::testing::AssertionFailure() << "not one whole document";
  return ::testing::AssertionSuccess();
}

TEST(ReportNames, EscapedNeverMarkupNeverDropped) {
  TempDir dir;
  // Each name needs its own treatment. "a&amp;b" already looks escaped and must be escaped again,
  // or it would be shown as a&b. The byte 0xFF and the escape byte have to be spelled out. Only
  // the last record goes through gbk(), as the others are already the bytes the file should hold.
  write_file(dir.file("student.txt"),
             "6\t1\n"
             " 1 <b>x</b> 90 0 0\n"
             " 2 a&amp;b 80 0 0\n"
             " 3 \"q\"'s' 70 0 0\n"
             " 4 x\xFFy 60 0 0\n"
             " 5 \x1B[31mred 50 0 0\n" +
                 gbk(" 6 张<三> 40 0 0\n"));
  ReportOutcome o = run_report(dir, {});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string page = read_file(dir.file("report.html"));
  EXPECT_TRUE(OwnMarkupOnly(page));
  const std::string transcript = section(page, "transcript");
  // The search includes the cell's tags, so a name that lost a character or gained one does not
  // match.
  for (const char* shown : {"&lt;b&gt;x&lt;/b&gt;", "a&amp;amp;b", "&quot;q&quot;&#39;s&#39;",
                            "x\\xFFy", "\\x1B[31mred", "张&lt;三&gt;"})
    EXPECT_NE(transcript.find(std::string("<td class=\"text\">") + shown + "</td>"),
              std::string::npos)
        << shown;
}

TEST(ReportHostile, FuzzCorpusGivesAPageOrARefusal) {
  // Counts the files that gave a page; if every one were refused, the checks on pages would never
  // have run.
  int pages = 0;
  for (const auto& e : fs::directory_iterator(STUDENT_SOURCE_DIR "/tests/fuzz/corpus/scorefile")) {
    SCOPED_TRACE(e.path().filename().string());
    TempDir dir;
    write_file(dir.file("student.txt"), read_file(e.path().string()));
    ReportOutcome o = run_report(dir, {});
    // Whatever the bytes are, the program must end by itself and not by a signal.
    EXPECT_EQ(o.signal, 0);
    ASSERT_TRUE(o.status == 0 || o.status == 1) << o.status << o.err;
    if (o.status == 1) {
      // A refusal names either the line in the score file or the program with the file.
      EXPECT_EQ(o.err.rfind("student.txt:", 0) == 0 || o.err.rfind("student-report:", 0) == 0, true)
          << o.err;
      EXPECT_FALSE(fs::exists(dir.file("report.html")));
      continue;
    }
    ++pages;
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(OwnMarkupOnly(read_file(dir.file("report.html"))));
  }
  EXPECT_GT(pages, 0) << "the corpus holds loadable classes";
}

TEST(ReportEmpty, NoStudentsOrNoCoursesSaySo) {
  // A count of -4 students is treated like none. Students without courses are still listed, so the
  // transcript is expected there even though there is nothing to calculate.
  const struct {
    const char* file;
    const char* says;
    bool transcript;
  } cases[] = {
      {"0\t3\n", "这个班级没有学生，没有成绩可以统计。", false},
      {"-4\t2\n", "这个班级没有学生，没有成绩可以统计。", false},
      {"2\t0\n 1 Wang 0 0\n 2 Li 0 0\n", "成绩文件中没有课程，没有成绩可以统计。", true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir.file("student.txt"), c.file);
    ReportOutcome o = run_report(dir, {});
    EXPECT_EQ(o.status, 0) << o.err;
    const std::string page = read_file(dir.file("report.html"));
    EXPECT_TRUE(OwnMarkupOnly(page));
    EXPECT_NE(page.find(c.says), std::string::npos) << c.file;
    // With no students or no courses there are no bands to draw.
    EXPECT_EQ(page.find("<svg") == std::string::npos, true) << "no chart of nothing: " << c.file;
    // section() gives an empty string where the page has no transcript, so that also counts as the
    // name not being shown.
    EXPECT_EQ(section(page, "transcript").find("Wang") != std::string::npos, c.transcript);
  }
}

}  // namespace
