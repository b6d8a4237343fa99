// SPDX-License-Identifier: MIT
// student-csv import as a teacher meets it: CSV files as spreadsheets write
// them and the exact "student.txt" each gives; bad files, each with its
// message and nothing written.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "csv_program.h"
#include "gbk.h"

namespace {

namespace fs = std::filesystem;

// One data line of the score file: each field (UTF-8, written as GBK)
// right-aligned in 12 columns.
std::string row(const std::vector<std::string>& fields) {
  std::string out;
  for (const std::string& f : fields) {
    std::string bytes = gbk(f);
    out += std::string(bytes.size() < 12 ? 12 - bytes.size() : 0, ' ') + bytes;
  }
  return out + "\n";
}

const std::string kBom = "\xEF\xBB\xBF";

// UTF-8 text as UTF-16 of one byte order (no byte-order mark).
std::string utf16(std::string_view utf8, bool big_endian) {
  iconv_t cd = iconv_open(big_endian ? "UTF-16BE" : "UTF-16LE", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "no iconv to UTF-16";
    return {};
  }
  std::string out(utf8.size() * 4, '\0');
  char* src = const_cast<char*>(utf8.data());
  std::size_t src_left = utf8.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1))
    ADD_FAILURE() << "not UTF-8: " << utf8;
  iconv_close(cd);
  out.resize(out.size() - dst_left);
  return out;
}
const std::string kUtf16Le = "\xFF\xFE";
const std::string kUtf16Be = "\xFE\xFF";

// What the command says of a file that reads both as UTF-8 and as GBK.
std::string taken_note(const char* taken) {
  if (taken == nullptr) return "";
  return std::string("class.csv: 既可读作UTF-8也可读作GBK，已按") + taken +
         "读取（可用 --encoding 指定）\n";
}

// The heading words of a total or an average the command knows, as its
// messages list them.
std::string known_words() {
  return "总分、总成绩、总分数、合计、总计、總分、總成績、總分數、合計、總計、total、total score、"
         "sum、"
         "score total、平均分、平均、均分、平均成绩、平均分數、平均成績、average、average score、"
         "avg、mean、mean score";
}

// A class of `n` rows of one course, and its score file.
std::string many_rows(int n) {
  std::string out = "学号,姓名,语文\n";
  for (int i = 1; i <= n; ++i)
    out += std::to_string(i) + ",王芳" + std::to_string(i % 10) + ",80\n";
  return out;
}
std::string many_rows_score_file(int n) {
  std::string out = std::to_string(n) + "\t1\n";
  for (int i = 1; i <= n; ++i)
    out += row({std::to_string(i), "王芳" + std::to_string(i % 10), "80", "80", "80"});
  return out;
}

struct GoodCase {
  const char* what;
  std::string csv;  // the file's bytes
  std::string score_file;
  std::vector<std::string> options = {};
  const char* taken = nullptr;  // the reading said to be taken, when both read
};

class ImportsCsv : public ::testing::TestWithParam<GoodCase> {};

TEST_P(ImportsCsv, GivesTheScoreFile) {
  const GoodCase& c = GetParam();
  TempDir dir;
  write_file(dir.file("class.csv"), c.csv);
  std::vector<std::string> args = {"import"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back("class.csv");
  CsvOutcome o = run_csv(dir, args);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, message(taken_note(c.taken)));
  EXPECT_EQ(o.out, "");
  ASSERT_TRUE(o.score_file.has_value());
  EXPECT_TRUE(SameBytes(*o.score_file, c.score_file));
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"class.csv", "student.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Spreadsheets, ImportsCsv,
    ::testing::Values(
        // Excel's "CSV UTF-8": a byte-order mark and CRLF; the total and
        // average columns are ignored, both worked out from the scores.
        GoodCase{"ExcelUtf8WithTotalAndAverage",
                 kBom + "学号,姓名,语文,数学,总分,平均分\r\n"
                        "101,王小明,85.4,90,1,2\r\n"
                        "102,张三,60,72.6,132.6,66.3\r\n",
                 "2\t2\n" + row({"101", "王小明", "85", "90", "175", "88"}) +
                     row({"102", "张三", "60", "73", "133", "66"})},
        // WPS on a Chinese Windows: GBK, no mark; no total column, so the
        // total is the single-precision sum of the unrounded scores.
        GoodCase{"WpsGbkWithoutTotal", gbk("学号,姓名,语文,数学,英语\r\n101,李四,85.4,90.4,78\r\n"),
                 "1\t3\n" + row({"101", "李四", "85", "90", "78", "254", "85"})},
        // A whole GBK class list: its text grows by half on the way to UTF-8.
        GoodCase{"GbkClassOfChineseNames",
                 gbk("学号,姓名,语文,数学,总分\r\n101,欧阳晓明,85,91,176\r\n"
                     "102,司马相如,60,70,130\r\n103,诸葛孔明,70,80,150\r\n"
                     "104,王小明,90,94,184\r\n"),
                 "4\t2\n" + row({"101", "欧阳晓明", "85", "91", "176", "88"}) +
                     row({"102", "司马相如", "60", "70", "130", "65"}) +
                     row({"103", "诸葛孔明", "70", "80", "150", "75"}) +
                     row({"104", "王小明", "90", "94", "184", "92"})},
        // LibreOffice in a European locale: semicolons and decimal commas.
        GoodCase{"LibreOfficeSemicolons",
                 "学号;姓名;课程1;课程2;总分;平均分\n101;Wang;85,5;90;175,5;87,75\n",
                 "1\t2\n" + row({"101", "Wang", "86", "90", "176", "88"})},
        GoodCase{"QuotedNamesWithCommasAndQuotes", "101,\"Li,X\",80\r\n102,\"O\"\"Neil\",70\r\n",
                 "2\t1\n" + row({"101", "Li,X", "80", "80", "80"}) +
                     row({"102", "O\"Neil", "70", "70", "70"})},
        // A tab is the delimiter there, never a blank around a cell.
        GoodCase{"TabsWithQuotedNames",
                 "学号\t姓名\t课程1\r\n101\t\"Li,X\"\t80\r\n102\t \"O\"\"Neil\" \t70\r\n",
                 "2\t1\n" + row({"101", "Li,X", "80", "80", "80"}) +
                     row({"102", "O\"Neil", "70", "70", "70"})},
        // A decimal comma wherever the comma is not the delimiter.
        GoodCase{"TabsWithDecimalCommas", "学号\t姓名\t课程1\t课程2\n101\tWang\t85,4\t90,6\n",
                 "1\t2\n" + row({"101", "Wang", "85", "91", "176", "88"})},
        // A short row may leave out the total and the average: they are
        // worked out of the scores all the same.
        GoodCase{"RowShortOfItsTotalAndAverage", "学号,姓名,课程1,总分,平均分\n1,A,5,5,5\n2,B,6\n",
                 "2\t1\n" + row({"1", "A", "5", "5", "5"}) + row({"2", "B", "6", "6", "6"})},
        GoodCase{"TabsAndEnglishHeadingInAnyCase",
                 "Number\tName\tMath\tTOTAL\tAverage\r\n1\tA\t50\t51\t0\r\n",
                 "1\t1\n" + row({"1", "A", "50", "50", "50"})},
        GoodCase{"TrailingEmptyRowsAndCells",
                 "学号,姓名,课程1,,\r\n101,Wang,85,,\r\n,,,,\r\n,,,,\r\n\r\n\r\n",
                 "1\t1\n" + row({"101", "Wang", "85", "85", "85"})},
        // The apostrophe that export puts before a formula name, once.
        GoodCase{"OneLeadingApostropheRemoved", "1,'=1+2,5\n2,''x,6\n3,'Wang,7\n4,a'b,8\n",
                 "4\t1\n" + row({"1", "=1+2", "5", "5", "5"}) + row({"2", "'x", "6", "6", "6"}) +
                     row({"3", "Wang", "7", "7", "7"}) + row({"4", "a'b", "8", "8", "8"})},
        // The words the score file writes for what is not finite.
        GoodCase{"InfAndNanAsTheScoreFileWritesThem", "1,A,inf\n2,B,-nan\n3,C,-inf\n4,D,nan\n",
                 "4\t1\n" + row({"1", "A", "inf", "inf", "inf"}) +
                     row({"2", "B", "-nan", "-nan", "-nan"}) +
                     row({"3", "C", "-inf", "-inf", "-inf"}) +
                     row({"4", "D", "nan", "nan", "nan"})},
        // Control bytes other than white space, which the score file keeps.
        GoodCase{"ControlBytesInNamesKept", "1,A\x01,5\n2,\"\x1B[2J\",6\n3,B\x7F,7\n",
                 "3\t1\n" + row({"1", "A\x01", "5", "5", "5"}) +
                     row({"2", "\x1B[2J", "6", "6", "6"}) + row({"3", "B\x7F", "7", "7", "7"})},
        GoodCase{"HeadingAloneIsAnEmptyClass", "学号,姓名,课程1,课程2,总分,平均分\r\n\r\n",
                 "0\t2\n"},
        GoodCase{"NoCoursesWithTotalAndAverage", "学号,姓名,总分,平均分\r\n1,A,0,-nan\r\n",
                 "1\t0\n" + row({"1", "A", "0", "-nan"})},
        GoodCase{"NoHeading", "101,Wang,85,90\n-7,Li,-60.5,1e2\n8,Ma,1e-50,-.5e1\n",
                 "3\t2\n" + row({"101", "Wang", "85", "90", "175", "88"}) +
                     row({"-7", "Li", "-60", "100", "40", "20"}) +
                     row({"8", "Ma", "0", "-5", "-5", "-2"})},
        // 16777216 + 1 is 16777216 in single precision, and so is the total;
        // the average is 5592405.5 in single precision.
        GoodCase{"SumInSinglePrecision", "1,A,16777216,1,1\n",
                 "1\t3\n" + row({"1", "A", "16777216", "1", "1", "16777216", "5592406"})},
        GoodCase{"AShortRowLeavesOutOnlyTotalAndAverage",
                 "学号,姓名,课程1,总分,平均分\n1,A,5,7\n2,B,6,6,999\n3,C,8\n",
                 "3\t1\n" + row({"1", "A", "5", "5", "5"}) + row({"2", "B", "6", "6", "6"}) +
                     row({"3", "C", "8", "8", "8"})},
        GoodCase{"TotalColumnBeforeTheCourses", "学号,姓名,总分,课程1,课程2\n1,A,100,40,50\n",
                 "1\t2\n" + row({"1", "A", "40", "50", "90", "45"})},
        // A teacher who deletes the stale totals, or leaves words or huge
        // numbers in them: none of it counts.
        GoodCase{"TotalsEmptiedOrNotNumbers",
                 "学号,姓名,语文,数学,总分,平均分\r\n"
                 "101,张三,60,72,,\r\n"
                 "102,李四,70,80,x,1e40\r\n"
                 "103,王五,90,91,1e12,\r\n",
                 "3\t2\n" + row({"101", "张三", "60", "72", "132", "66"}) +
                     row({"102", "李四", "70", "80", "150", "75"}) +
                     row({"103", "王五", "90", "91", "181", "90"})},
        GoodCase{"SixCoursesLongestNamesAndSpacesAroundCells",
                 "学号, 姓名 ,a,b,c,d,e,f\n"
                 " 2147483647 , abcdefghijk ,1,2,3,4,5,6\n"
                 "-2147483648,五个汉字名,0,0,0,0,0,0.5\n",
                 "2\t6\n" +
                     row({"2147483647", "abcdefghijk", "1", "2", "3", "4", "5", "6", "21", "4"}) +
                     row({"-2147483648", "五个汉字名", "0", "0", "0", "0", "0", "0", "0", "0"})},
        GoodCase{"QuotedLineEndsInsideTheHeading",
                 "学号,姓名,\"语文\r\n(上)\",\"总分\"\r\n1,A,5,9\r\n",
                 "1\t1\n" + row({"1", "A", "5", "5", "5"})},
        // The same bytes are UTF-8 (a currency sign) and GBK (陇): --encoding
        // decides, and no word is said.
        // LibreOffice's default in a German or French locale: the comma
        // stays the separator and a decimal comma is quoted.
        GoodCase{"CommaSeparatedWithQuotedDecimalCommas",
                 "No,Name,C1,C2\n1001,Zhang,\"85,5\",90\n1002,Li,\"-0,25\",\"70,75\"\n",
                 "2\t2\n" + row({"1001", "Zhang", "86", "90", "176", "88"}) +
                     row({"1002", "Li", "-0", "71", "70", "35"})},
        // A Chinese input method's full-width digits, point and signs.
        GoodCase{"FullWidthDigitsPointAndSigns", "１０１,A,９０,８５．５\n－７,B,＋６０,０\n",
                 "2\t2\n" + row({"101", "A", "90", "86", "176", "88"}) +
                     row({"-7", "B", "60", "0", "60", "30"})},
        // A last course whose score happens to be the total of those before
        // it is a course: in a class of one, where nothing tells chance from
        // rule, and under columns of the total and the average, which export
        // itself writes after the courses.
        GoodCase{"OneStudentWhoseLastScoreIsTheOthersTotal", "No,Name,C1,C2,C3\n1,A,3,71,74\n",
                 "1\t3\n" + row({"1", "A", "3", "71", "74", "148", "49"})},
        GoodCase{
            "ALastCourseLikeATotalBeforeTheTotalColumn",
            "学号,姓名,课程1,课程2,课程3,总分,平均分\n1,A,3,71,74,148,49\n2,B,10,20,30,60,20\n",
            "2\t3\n" + row({"1", "A", "3", "71", "74", "148", "49"}) +
                row({"2", "B", "10", "20", "30", "60", "20"})},
        // The other words teachers put over a total or an average.
        GoodCase{"TotalsAndAveragesUnderTheirOtherWords",
                 "学号,姓名,语文,数学,合计,均分\n1,A,80,90,170,85\n",
                 "1\t2\n" + row({"1", "A", "80", "90", "170", "85"})},
        GoodCase{"TotalAndAverageInTraditionalChinese",
                 "學號,姓名,國文,數學,總分,平均分數\n1,A,80,90,170,85\n",
                 "1\t2\n" + row({"1", "A", "80", "90", "170", "85"})},
        GoodCase{"TotalAndAverageInEnglishWithSpaces",
                 "No,Name,Math,Art,\" Total Score \",AVG\n1,A,80,90,170,85\n",
                 "1\t2\n" + row({"1", "A", "80", "90", "170", "85"})},
        // A spreadsheet's "Unicode" save: UTF-16 with a byte-order mark, in
        // either order, long enough to cross a block of the reader.
        GoodCase{"Utf16LittleEndianWithTabs",
                 kUtf16Le + utf16("学号\t姓名\t语文\t数学\r\n101\t王芳\t85,5\t90\r\n"
                                  "102\t欧阳晓明\t60\t72\r\n",
                                  false),
                 "2\t2\n" + row({"101", "王芳", "86", "90", "176", "88"}) +
                     row({"102", "欧阳晓明", "60", "72", "132", "66"})},
        GoodCase{"Utf16BigEndianManyRows", kUtf16Be + utf16(many_rows(5000), true),
                 many_rows_score_file(5000)},
        GoodCase{"EncodingUtf8Decides",
                 "1,\xC2\xA4,5\n",
                 "1\t1\n" + row({"1", "¤", "5", "5", "5"}),
                 {"--encoding", "utf8"}},
        GoodCase{"EncodingGbkDecides",
                 "1,\xC2\xA4,5\n",
                 "1\t1\n" + row({"1", "陇", "5", "5", "5"}),
                 {"--encoding", "gbk"}},
        GoodCase{"EncodingUtf8WithMark",
                 kBom + "1,张三,5\n",
                 "1\t1\n" + row({"1", "张三", "5", "5", "5"}),
                 {"--encoding=UTF-8"}}),
    [](const auto& p) { return std::string(p.param.what); });

// Class lists as teachers' editors save them, where the bytes may be read
// both as UTF-8 and as GBK: which reading is taken, and the word said.
struct EncodingCase {
  const char* what;
  std::string csv;
  std::vector<std::string> names;  // UTF-8, as they must be saved
  const char* taken;               // the reading the command says it took, or none
  std::vector<std::string> options = {};
};

class ChoosesTheEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(ChoosesTheEncoding, AndSaysWhichWhenBothRead) {
  const EncodingCase& c = GetParam();
  TempDir dir;
  write_file(dir.file("class.csv"), c.csv);
  std::vector<std::string> args = {"import"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back("class.csv");
  CsvOutcome o = run_csv(dir, args);
  EXPECT_EQ(o.status, 0) << o.err;
  std::string expected = std::to_string(c.names.size()) + "\t1\n";
  for (std::size_t i = 0; i < c.names.size(); ++i) {
    const std::string score = std::to_string(60 + 10 * i);
    expected += row({std::to_string(i + 1), c.names[i], score, score, score});
  }
  ASSERT_TRUE(o.score_file.has_value());
  EXPECT_TRUE(SameBytes(*o.score_file, expected));
  EXPECT_EQ(o.err, message(taken_note(c.taken)));
}

std::string class_list(const std::vector<std::string>& names) {
  std::string csv;
  for (std::size_t i = 0; i < names.size(); ++i)
    csv += std::to_string(i + 1) + "," + names[i] + "," + std::to_string(60 + 10 * i) + "\n";
  return csv;
}

const std::vector<std::string> kGbkAlsoUtf8 = {"谢梅", "肖小梅", "魏巍"};  // "л÷", "ФС÷", "κΡ"
const std::vector<std::string> kShortAndLong = {"萍", "卢小平", "毛英小霞", "袁伟"};
const std::vector<std::string> kUtf8AlsoGbk = {"张三", "李四", "上官婉儿"};  // "寮犱笁", ...
const std::vector<std::string> kUtf8Only = {"王小明", "李", "欧阳娜娜"};
const std::vector<std::string> kGbkOnly = {"王小明", "张三", "赵"};

INSTANTIATE_TEST_SUITE_P(
    ClassLists, ChoosesTheEncoding,
    ::testing::Values(
        // Each reading is plausible only as text people write: UTF-8 with
        // Chinese in it or names of one alphabet, GBK of the characters in
        // common use (GB2312's). Only when both are is a word said.
        EncodingCase{"GbkNamesThatAreUtf8", gbk(class_list(kGbkAlsoUtf8)), kGbkAlsoUtf8, nullptr},
        EncodingCase{"GbkNamesOfOneToFourCharacters", gbk(class_list(kShortAndLong)), kShortAndLong,
                     nullptr},
        // ¤ in UTF-8, 陇 in GBK.
        EncodingCase{"ASignInUtf8AHanziInGbk", "1,\xC2\xA4,60\n", {"陇"}, nullptr},
        EncodingCase{"Utf8NamesThatAreGbk", class_list(kUtf8AlsoGbk), kUtf8AlsoGbk, nullptr},
        // ó is GBK too; its UTF-8 bytes read as 贸, glued to Latin letters.
        EncodingCase{"Utf8LatinNameThatGbkHolds", class_list({"Józef"}), {"Józef"}, nullptr},
        EncodingCase{
            "Utf8LatinNameEndingInALetterGbkHolds", class_list({"Kató"}), {"Kató"}, nullptr},
        EncodingCase{"Utf8GreekAndCyrillicNamesStayUtf8",
                     class_list({"Иван", "Σοφια"}),
                     {"Иван", "Σοφια"},
                     nullptr},
        // Сова in UTF-8 is four common hanzi in GBK: both plausible, GBK
        // taken as before, and the user told.
        EncodingCase{"BothReadingsPlausible",
                     "1,\xD0\xA1\xD0\xBE\xD0\xB2\xD0\xB0,60\n",
                     {"小芯胁邪"},
                     "GBK"},
        EncodingCase{"Utf8Only", class_list(kUtf8Only), kUtf8Only, nullptr},
        EncodingCase{"GbkOnly", gbk(class_list(kGbkOnly)), kGbkOnly, nullptr},
        EncodingCase{"AsciiOnly", class_list({"Wang", "Li"}), {"Wang", "Li"}, nullptr},
        EncodingCase{"AByteOrderMarkDecides", kBom + class_list(kUtf8AlsoGbk), kUtf8AlsoGbk,
                     nullptr},
        EncodingCase{"EncodingGbkDecides",
                     gbk(class_list(kGbkAlsoUtf8)),
                     kGbkAlsoUtf8,
                     nullptr,
                     {"--encoding", "gbk"}},
        EncodingCase{"EncodingUtf8Decides",
                     gbk(class_list(kGbkAlsoUtf8)),
                     {"л÷", "ФС÷", "κΡ"},
                     nullptr,
                     {"--encoding", "utf-8"}}),
    [](const auto& p) { return std::string(p.param.what); });

TEST(Import, WritesTheFileThatOptionONames) {
  TempDir dir;
  write_file(dir.file("class.csv"), "1,A,5\n");
  write_file(dir.file("student.txt"), "old");
  CsvOutcome o = run_csv(dir, {"import", "-o", "other.txt", "class.csv"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.score_file, "old");
  std::string other = read_file(dir.file("other.txt"));
  if (csv_windows_build()) other.erase(std::remove(other.begin(), other.end(), '\r'), other.end());
  EXPECT_EQ(other, "1\t1\n" + row({"1", "A", "5", "5", "5"}));
}

struct BadCase {
  const char* what;
  std::string csv;
  std::string message;  // standard error, UTF-8
  std::vector<std::string> options = {};
  const char* taken = nullptr;  // the reading said to be taken, when both read
};

class RefusesCsv : public ::testing::TestWithParam<BadCase> {};

TEST_P(RefusesCsv, SaysWhereAndWritesNothing) {
  const BadCase& c = GetParam();
  TempDir dir;
  write_file(dir.file("class.csv"), c.csv);
  const std::string old_file = "1\t1\n" + row({"9", "Old", "1", "1", "1"});
  write_file(dir.file("student.txt"), old_file);
  std::vector<std::string> args = {"import"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back("class.csv");
  CsvOutcome o = run_csv(dir, args);
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(SameBytes(o.err, message(taken_note(c.taken) + c.message)));
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.score_file, old_file);
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"class.csv", "student.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusesCsv,
    ::testing::Values(
        BadCase{"ScoreNotANumber", "学号,姓名,课程1\n101,Wang,85\n102,Li,8x5\n",
                "class.csv:3:3: 成绩不是数字：\"8x5\"\n"},
        BadCase{"TotalUnderAHeadingNotKnown",
                "No,Name,C1,C2,Overall\n1,A,80,90,170\n2,B,60,70.5,130.5\n",
                "class.csv:1:5: 这一列的值都是前面各门成绩的总分或平均分，标题却不是已知的写法："
                "\"Overall\"（已知的写法：" +
                    known_words() + "；请改用其中之一，或删去这一列）\n"},
        BadCase{"AverageUnderAHeadingNotKnown",
                "No,Name,C1,C2,C3,Mittel\n1,A,80,90,70,80\n2,B,60,70,71,67\n",
                "class.csv:1:6: 这一列的值都是前面各门成绩的总分或平均分，标题却不是已知的写法："
                "\"Mittel\"（已知的写法：" +
                    known_words() + "；请改用其中之一，或删去这一列）\n"},
        // What a spreadsheet writes for a character the chosen encoding lacks.
        BadCase{"QuestionMarkInAName", "No,Name,C1\n1,A,80\n2,Wang?,70\n",
                "class.csv:3:2: 含有“?”，是电子表格无法用所选编码保存的字符：\"Wang?\""
                "（请在电子表格中另存为UTF-8）\n"},
        BadCase{"QuestionMarksInTheHeading", "??,??,??,??\n1,A,80,80\n",
                "class.csv:1:1: 含有“?”，是电子表格无法用所选编码保存的字符：\"??\""
                "（请在电子表格中另存为UTF-8）\n"},
        BadCase{
            "DecimalCommasBesideDecimalPoints", "No,Name,C1,C2\n1,A,80.5,90\n2,B,\"85,5\",70\n",
            "class.csv:3:3: 小数逗号与小数点混用：\"85,5\"（请统一用小数点，或改用分号分隔）\n"},
        BadCase{"TitleRowAboveTheHeading", "Class 3 midterm,,,,\nNo,Name,C1\n1,A,5\n",
                "class.csv:1: 没有成绩列（标题行必须是文件的第一行，上面不能有表名等别的行）\n"},
        BadCase{"RemarksColumnTakenAsACourse", "No,Name,C1,Remarks\n1,A,80,left\n",
                "class.csv:2:4: 成绩不是数字：\"left\"（第4列\"Remarks\"被当作一门课程）\n"},
        // A typo in the first row of a course that holds scores further down.
        BadCase{"TypoInTheFirstRowOfACourse", "No,Name,C1,C2\n1,A,8x,5\n2,B,70,6\n",
                "class.csv:2:3: 成绩不是数字：\"8x\"\n"},
        BadCase{"RemarksColumnLeftEmpty", "No,Name,C1,Remarks\n1,A,80\n",
                "class.csv:2:4: 成绩个数与第1行不同（第4列\"Remarks\"被当作一门课程）\n"},
        BadCase{"Utf16WithoutAByteOrderMark", utf16("学号,姓名,语文\n1,王芳,80\n", false),
                "class.csv:1: 是没有字节顺序标记（BOM）的UTF-16文本（请另存为UTF-8，"
                "或带字节顺序标记的UTF-16）\n"},
        BadCase{"Utf16WithALoneSurrogate",
                kUtf16Le + utf16("No,Name,C1\n1,A,80\n", false) + std::string("\x00\xD8", 2) +
                    utf16(",B,5\n", false),
                "class.csv:3: 不是UTF-16文本\n"},
        // Accented Latin in UTF-8, whose GBK reading (Ż as 呕) glues a
        // hanzi to Latin letters: read as UTF-8, which GBK cannot hold.
        BadCase{"Utf8AccentedLatinNameOutsideGbk", "1,Wang,60\n2,Żaneta,70\n",
                "class.csv:2:2: 姓名含有GBK无法表示的字符：\"Żaneta\"\n"},
        // A character outside GBK in a UTF-8 file without a mark: named with
        // its column and text, not taken as GBK bytes.
        BadCase{"Utf8NameOutsideGbkWithoutAMark", "1,A\xF0\x9F\x98\x80,5\n",
                "class.csv:1:2: 姓名含有GBK无法表示的字符：\"A\xF0\x9F\x98\x80\"\n"},
        // Rows appended in a UTF-8 terminal to a GBK file.
        BadCase{"Utf8RowsAppendedToAGbkFile", gbk("学号,姓名,语文\n1,张三,80\n") + "2,王芳,90\n",
                "class.csv:3:2: 编码与文件的其余部分不同：\"王芳\"（请把文件另存为一种编码，"
                "最好是UTF-8）\n"},
        BadCase{"ScoreEmpty", "1,A,,5\n", "class.csv:1:3: 成绩不是数字：\"\"\n"},
        // A spreadsheet's line break inside a quoted cell may be a lone CR
        // (an old Mac's line end): it is a line of the file all the same, and
        // the lines after it are counted with it.
        BadCase{"LineAfterALoneCrInAQuotedCell", "No,Name,C1,Total\r1,A,80,\"8\r0\"\r2,B,9x\r",
                "class.csv:4:3: 成绩不是数字：\"9x\"\n"},
        BadCase{"LineAfterLoneCrsAndCrLfsInQuotedCells",
                "No,Name,C1,Total\n1,A,80,\"8\r\r0\"\n2,B,80,\"8\r\n0\"\n3,C,9x\n",
                "class.csv:7:3: 成绩不是数字：\"9x\"\n"},
        BadCase{"ScoreBeyondSinglePrecision", "1,A,1e39\n",
                "class.csv:1:3: 成绩不是有限的数：\"1e39\"\n"},
        BadCase{"ScoreBeyondDoublePrecision", "1,A,1e400\n",
                "class.csv:1:3: 成绩不是有限的数：\"1e400\"\n"},
        BadCase{"ScoreInfinite", "1,A,5\n2,B,INF\n", "class.csv:2:3: 成绩不是数字：\"INF\"\n"},
        BadCase{"ScoreInfinity", "1,A,5\n2,B,infinity\n",
                "class.csv:2:3: 成绩不是数字：\"infinity\"\n"},
        BadCase{"ScoreNanWithPayload", "1,A,5\n2,B,nan(1)\n",
                "class.csv:2:3: 成绩不是数字：\"nan(1)\"\n"},
        // One sign, not two: "+-1" is no number.
        BadCase{"ScoreTwoSigns", "1,A,5\n2,B,+-1\n", "class.csv:2:3: 成绩不是数字：\"+-1\"\n"},
        BadCase{"ScoreTwoSignsInfinite", "1,A,5\n2,B,+-inf\n",
                "class.csv:2:3: 成绩不是数字：\"+-inf\"\n"},
        BadCase{"NumberTwoSigns", "1,A,5\n+-2,B,6\n", "class.csv:2:1: 学号不是32位整数：\"+-2\"\n"},
        BadCase{"NumberNotWhole", "1,A,5\n12.5,B,6\n",
                "class.csv:2:1: 学号不是32位整数：\"12.5\"\n"},
        BadCase{"NumberBeyond32Bits", "2147483648,A,5\n",
                "class.csv:1:1: 学号不是32位整数：\"2147483648\"\n"},
        // A first row with a number among its scores is data, whatever its
        // first cells hold.
        BadCase{"FirstRowWithATypoIsData", "10l,Wang,85,90\n11,Li,70,80\n12,Ma,60,50\n",
                "class.csv:1:1: 学号不是32位整数：\"10l\"\n"},
        BadCase{"FirstRowWithOneScoreIsData", "Number,Name,Math,90\n1,A,5,6\n",
                "class.csv:1:1: 学号不是32位整数：\"Number\"\n"},
        BadCase{"FirstRowWithABadScoreIsData", "1,Wang,8x5,90\n2,Li,70,80\n",
                "class.csv:1:3: 成绩不是数字：\"8x5\"\n"},
        BadCase{"FirstRowWithAnEmptyNameIsData", "1;;85,5\n", "class.csv:1:2: 姓名为空\n"},
        BadCase{"NumberEmpty", "1,A,5\n,B,6\n", "class.csv:2:1: 学号不是32位整数：\"\"\n"},
        BadCase{"NameEmpty", "1,,5\n", "class.csv:1:2: 姓名为空\n"},
        BadCase{"NameOnlyAnApostrophe", "1,',5\n", "class.csv:1:2: 姓名为空\n"},
        BadCase{"NameTooLongWithoutItsApostrophe", "1,'abcdefghijkl,5\n",
                "class.csv:1:2: 姓名超过11字节（GBK）：\"'abcdefghijkl\"\n"},
        BadCase{"NameWithSpace", "1,\"Li Xiao\",5\n", "class.csv:1:2: 姓名含有空白：\"Li Xiao\"\n"},
        BadCase{"NameWithLineEnd", "1,\"Li\nXiao\",5\n",
                "class.csv:1:2: 姓名含有空白：\"Li\\x0AXiao\"\n"},
        BadCase{"NameEmptyBetweenTabs", "学号\t姓名\t课程1\n1\t\t5\n", "class.csv:2:2: 姓名为空\n"},
        BadCase{"NameWithAZeroByte", std::string("1,A\0B,5\n", 8),
                "class.csv:1:2: 姓名含有零字节：\"A\\x00B\"\n"},
        BadCase{"NameTooLong", "1,abcdefghijkl,5\n",
                "class.csv:1:2: 姓名超过11字节（GBK）：\"abcdefghijkl\"\n"},
        BadCase{"NameOfSixChineseCharacters", "1,一二三四五六,5\n",
                "class.csv:1:2: 姓名超过11字节（GBK）：\"一二三四五六\"\n"},
        BadCase{"NameGbkCannotHold", "1,张😀,5\n",
                "class.csv:1:2: 姓名含有GBK无法表示的字符：\"张😀\"\n"},
        // Also GBK ("啶╝"), but a box-drawing sign is not Chinese text.
        BadCase{"Utf8WhoseGbkReadingIsNotChinese", "1,नa,60\n",
                "class.csv:1:2: 姓名含有GBK无法表示的字符：\"नa\"\n"},
        BadCase{"RowShort", "1,A,5,6\n2,B,7\n", "class.csv:2:4: 成绩个数与第1行不同\n"},
        BadCase{"RowLong", "学号,姓名,课程1\n1,A,5\n\n2,B,7,8\n",
                "class.csv:4:4: 成绩个数与第1行不同：\"8\"\n"},
        // A short row may leave out only the total and the average: each of
        // its other cells is missing at the column where it should stand.
        BadCase{"RowShortOfAScoreAfterItsTotal", "学号,姓名,总分,课程1,课程2\n1,A,9,4\n",
                "class.csv:2:5: 成绩个数与第1行不同（第5列\"课程2\"被当作一门课程）\n"},
        BadCase{"RowShortOfAScoreAfterTheAverage", "学号,姓名,课程1,平均分,课程2\n1,A,5,5\n",
                "class.csv:2:5: 成绩个数与第1行不同（第5列\"课程2\"被当作一门课程）\n"},
        BadCase{"RowOfANumberAlone", "学号,姓名,课程1\n1,A,5\n2\n",
                "class.csv:3:2: 成绩个数与第1行不同\n"},
        BadCase{"SevenScores", "1,A,1,2,3,4,5,6,7\n", "class.csv:1:9: 成绩多于6门\n"},
        BadCase{"NoScores", "学号,姓名\n1,A\n", "class.csv:1: 没有成绩列\n"},
        // Without the total or average column export writes, a heading
        // alone is no class at all: a row of words, most likely.
        BadCase{"HeadingOnly", "学号,姓名,课程1\r\n\r\n", "class.csv: 没有学生记录\n"},
        // A first row that starts with a student number is a student,
        // whatever its scores hold: a typo in each is reported, not taken for
        // a heading that drops the student.
        BadCase{"FirstRowWithAScoreNotANumber", "1,A,x\n", "class.csv:1:3: 成绩不是数字：\"x\"\n"},
        BadCase{"EmptyFile", "", "class.csv: 没有学生记录\n"},
        BadCase{"RepeatedTotal", "学号,姓名,总分,课程1,total\n1,A,1,1,1\n",
                "class.csv:1:5: 重复的列：\"total\"\n"},
        BadCase{"ScoreTooWide", "1,A,123456789012\n",
                "class.csv:1:3: 数值超出成绩文件的12列：\"123456789012\"\n"},
        BadCase{"NegativeScoreTooWide", "1,A,-10000000000\n",
                "class.csv:1:3: 数值超出成绩文件的12列：\"-10000000000\"\n"},
        // The single-precision sum in full, as saving would write it.
        BadCase{"SumTooWide", "1,A,60000000000,60000000000\n",
                "class.csv:1: 数值超出成绩文件的12列：\"120000004096\"\n"},
        BadCase{"UnclosedQuote", "1,A,5\n2,\"B,6\n3,C,7\n", "class.csv:2:2: 引号没有结束\n"},
        BadCase{"TextAfterQuote", "1,\"A\"B,5\n", "class.csv:1:2: 引号后面有多余的字符\n"},
        BadCase{"NotUtf8WhenUtf8IsAsked",
                gbk("1,A,5\n2,张三,6\n"),
                "class.csv:2:2: 不是UTF-8文本：\"\\xD5\\xC5\\xC8\\xFD\"\n",
                {"--encoding", "utf-8"}},
        BadCase{"NotGbkWhenGbkIsAsked",
                "1,A,5\n2,B\xFF,6\n",
                "class.csv:2:2: 不是GBK文本：\"B\\xFF\"\n",
                {"--encoding", "gbk"}},
        // A byte-order mark makes the file UTF-8: a GBK line is not UTF-8.
        BadCase{"AMarkMakesItUtf8", kBom + "1,A,5\n" + gbk("2,张三,6\n3,李四,7\n"),
                "class.csv:2:2: 不是UTF-8文本：\"\\xD5\\xC5\\xC8\\xFD\"\n"},
        BadCase{"NeitherUtf8NorGbk", "1,A,5\n2,\xFF\xFF,6\n",
                "class.csv:2:2: 既不是UTF-8文本也不是GBK文本：\"\\xFF\\xFF\"\n"},
        // The cell is found past a quoted delimiter, in a line that the
        // reader's block cut in two, and a GBK character is shown as such.
        BadCase{"NotGbkInALineCutByTheBlock",
                "1,A,5\n2,\"x,y\"," + std::string(70000, 'b') + gbk("王") + "\xFF,6\n",
                "class.csv:2:3: 不是GBK文本：\"" + std::string(40, 'b') + "\"…\n",
                {"--encoding", "gbk"}},
        BadCase{"NotUtf8AfterAQuotedDelimiter",
                "1,\"a,b\",5\n2,\"c,d\",6,\xE4\xB8\n",
                "class.csv:2:4: 不是UTF-8文本：\"\\xE4\\xB8\"\n",
                {"--encoding", "utf-8"}}),
    [](const auto& p) { return std::string(p.param.what); });

TEST(Import, AMegabyteCellIsQuotedInPart) {
  TempDir dir;
  write_file(dir.file("class.csv"), "1,A,5\n2,B," + std::string(1 << 20, '7') + "\n");
  CsvOutcome o = run_csv(dir, {"import", "class.csv"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, message("class.csv:2:3: 成绩不是有限的数：\"" + std::string(40, '7') + "\"…\n"));
}

TEST(Import, AFileThatCannotBeReadIsAnError) {
  TempDir dir;
  fs::create_directory(dir.file("folder.csv"));
  for (const char* name : {"nothere.csv", "folder.csv"}) {
    CsvOutcome o = run_csv(dir, {"import", name});
    EXPECT_EQ(o.status, 1) << name;
    EXPECT_EQ(o.err, message("student-csv: " + std::string(name) + ": 无法读取\n"));
    EXPECT_EQ(entries(dir), std::vector<std::string>{"folder.csv"});
  }
}

TEST(Import, ASaveThatCannotBeCreatedKeepsNothing) {
  TempDir dir;
  write_file(dir.file("class.csv"), "1,A,5\n");
  CsvOutcome o = run_csv(dir, {"import", "-o", "no/such/dir/student.txt", "class.csv"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            message("student-csv: no/such/dir/student.txt: 无法创建新文件，原文件没有改变\n"));
  EXPECT_EQ(entries(dir), std::vector<std::string>{"class.csv"});
}

}  // namespace
