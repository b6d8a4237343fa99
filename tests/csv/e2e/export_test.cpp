// SPDX-License-Identifier: MIT
// student-csv export: score files, hand-made and saved by the program, to
// exact CSV bytes; the files it refuses; and the round trip through a
// spreadsheet, which must give what the program's own load and save give.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "csv_program.h"
#include "gbk.h"

namespace {

const std::string kBom = "\xEF\xBB\xBF";

std::string heading(int courses) {
  std::string h = "学号,姓名";
  for (int j = 1; j <= courses; ++j) h += ",课程" + std::to_string(j);
  return h + ",总分,平均分\r\n";
}

struct ExportCase {
  const char* what;
  std::string score_file;  // bytes
  std::string csv;         // the whole output
  std::vector<std::string> options = {};
};

class ExportsCsv : public ::testing::TestWithParam<ExportCase> {};

TEST_P(ExportsCsv, ExactBytes) {
  const ExportCase& c = GetParam();
  TempDir dir;
  write_file(dir.file("student.txt"), c.score_file);
  std::vector<std::string> args = {"export"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  CsvOutcome o = run_csv(dir, args);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(SameBytes(o.out, c.csv));
  EXPECT_EQ(o.score_file, c.score_file);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExportsCsv,
    ::testing::Values(
        ExportCase{"WorkedExample",
                   gbk("2\t3\n"
                       "         101        Wang          85          90          78         253   "
                       "       84\n"
                       "         102        张三          60          73          99         232   "
                       "       77\n"),
                   kBom + heading(3) + "101,Wang,85,90,78,253,84\r\n102,张三,60,73,99,232,77\r\n"},
        // Single spaces, records sharing a line, decimals as the file holds
        // them, a name that needs quoting.
        ExportCase{
            "HandMade", gbk("2 3\n101 Li,\"X 85.5 90 -3 172.5 57.5 102 王 1e2 0 0 100 33\n"),
            kBom + heading(3) + "101,\"Li,\"\"X\",85.5,90,-3,172,58\r\n102,王,100,0,0,100,33\r\n"},
        // The file's totals and averages are not exported: the scores' are.
        ExportCase{"TotalsWorkedOutFromTheScores",
                   "3\t2\n 1 A 60 72 999 1\n 2 B 5.5 6 inf nan\n 3 C 1 2 -inf -nan\n",
                   kBom + heading(2) + "1,A,60,72,132,66\r\n2,B,5.5,6,12,6\r\n3,C,1,2,3,2\r\n"},
        ExportCase{"NoCourses", "1\t0\n 1 A 0 -nan\n", kBom + heading(0) + "1,A,0,-nan\r\n"},
        // Spreadsheets run a cell beginning with = + - @ as a formula.
        ExportCase{"FormulaNamesGetAnApostrophe",
                   "6\t1\n 1 =1+2 5 5 5\n 2 +86 5 5 5\n 3 -Li 5 5 5\n 4 @A1 5 5 5\n"
                   " 5 'x 5 5 5\n 6 a=b 5 5 5\n",
                   kBom + heading(1) +
                       "1,'=1+2,5,5,5\r\n2,'+86,5,5,5\r\n3,'-Li,5,5,5\r\n4,'@A1,5,5,5\r\n"
                       "5,''x,5,5,5\r\n6,a=b,5,5,5\r\n"},
        // Names a spreadsheet reads as numbers or dates are written as they
        // are: the manual tells the teacher to set the column to text.
        ExportCase{"NamesThatLookLikeNumbersOrDates",
                   "3\t1\n 1 007 5 5 5\n 2 1e5 5 5 5\n 3 1/2 5 5 5\n",
                   kBom + heading(1) + "1,007,5,5,5\r\n2,1e5,5,5,5\r\n3,1/2,5,5,5\r\n"},
        ExportCase{"EmptyClass", "0\t3\n", kBom + heading(3)},
        // Each value is the float the file loads as, in full: 99999999 has no
        // float of its own.
        ExportCase{"LargeWholeNumbers", "1\t1\n 1 A 99999999 -999999999 16777217\n",
                   kBom + heading(1) + "1,A,100000000,100000000,100000000\r\n"},
        ExportCase{"Gbk",
                   gbk("1\t1\n 7 张三 60 60 60\n"),
                   gbk(heading(1) + "7,张三,60,60,60\r\n"),
                   {"--encoding", "gbk"}},
        // Control bytes a name may hold go out quoted, as they are.
        ExportCase{"ControlBytesInNamesQuoted", "2\t1\n 1 A\x01B 5 5 5\n 2 \x1B[2J\x7F 6 6 6\n",
                   kBom + heading(1) + "1,\"A\x01B\",5,5,5\r\n2,\"\x1B[2J\x7F\",6,6,6\r\n"}),
    [](const auto& p) { return std::string(p.param.what); });

TEST(Export, ReadsTheFileNamedAndWritesTheFileOptionONames) {
  TempDir dir;
  write_file(dir.file("class.txt"), "1\t1\n 7 A 60 60 60\n");
  CsvOutcome o = run_csv(dir, {"export", "-o", "out.csv", "class.txt"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(read_file(dir.file("out.csv")), kBom + heading(1) + "7,A,60,60,60\r\n");
}

struct RefusedCase {
  const char* what;
  std::string score_file;
  std::string message;
  std::vector<std::string> options = {};
};

class ExportRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ExportRefuses, WithTheReasonAndTheLine) {
  const RefusedCase& c = GetParam();
  TempDir dir;
  write_file(dir.file("student.txt"), c.score_file);
  std::vector<std::string> args = {"export", "-o", "out.csv"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  CsvOutcome o = run_csv(dir, args);
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(SameBytes(o.err, message(c.message)));
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"student.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExportRefuses,
    ::testing::Values(RefusedCase{"EmptyFile", "", "student.txt:1: 文件头不是学生人数和课程门数\n"},
                      RefusedCase{"Header", "x 1\n",
                                  "student.txt:1: 文件头不是学生人数和课程门数\n"},
                      RefusedCase{"SevenCourses", "1\t7\n", "student.txt:1: 课程门数超过6\n"},
                      RefusedCase{"EndsEarly", "2\t1\n 1 A 5 5 5\n",
                                  "student.txt:3: 文件在文件头所说的记录之前结束\n"},
                      RefusedCase{"BadField", "2\t1\n 1 A 5 5 5\n\n 2 B x 5 5\n",
                                  "student.txt:4: 字段的格式不对\n"},
                      RefusedCase{"NumberBeyond32Bits", "1\t1\n 2147483648 A 5 5 5\n",
                                  "student.txt:2: 字段的格式不对\n"},
                      RefusedCase{"TwelveByteName", "1\t1\n 1 abcdefghijkl 5 5 5\n",
                                  "student.txt:2: 姓名达到12字节或含有零字节\n"},
                      RefusedCase{"NameNotGbk", "1\t1\n 1 A\xFF 5 5 5\n",
                                  "student.txt: 第1个学生的姓名不是GBK文本\n"},
                      // Import would refuse it: no CSV of either encoding carries it.
                      RefusedCase{"NameNotGbkInAGbkFile",
                                  "2\t1\n 1 A 5 5 5\n 2 A\xFF 5 5 5\n",
                                  "student.txt: 第2个学生的姓名不是GBK文本\n",
                                  {"--encoding=gbk"}},
                      RefusedCase{"NegativeStudentCount", "-2\t3\n",
                                  "student.txt:1: 学生人数为负数，CSV无法表示\n"},
                      RefusedCase{"NegativeCourseCount", "1\t-2\n 1 A 0 -0\n",
                                  "student.txt:1: 课程门数为负数，CSV无法表示\n"}),
    [](const auto& p) { return std::string(p.param.what); });

TEST(Export, AMissingFile) {
  TempDir dir;
  CsvOutcome o = run_csv(dir, {"export"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, message("student-csv: student.txt: 无法打开\n"));
  EXPECT_EQ(o.out, "");
}

// --- The round trip -------------------------------------------------------------

// A class typed at the keyboard, with names that need quoting in CSV.
struct TypedClass {
  std::string keys;  // UTF-8
  int courses = 0;
};

TypedClass random_class(std::mt19937& rng) {
  const char* names[] = {"Wang",       "张三",        "Li,X", "O\"Neil",
                         "五个汉字名", "abcdefghijk", "a;b",  "李"};
  std::uniform_int_distribution<int> students(1, 8), courses(1, 6), name(0, 7), kind(0, 9);
  std::uniform_int_distribution<int> tenths(-500, 1500), number(-99999, 99999);
  TypedClass c;
  c.courses = courses(rng);
  int n = students(rng);
  c.keys = "1\n" + std::to_string(n) + "\n" + std::to_string(c.courses) + "\n";
  for (int i = 0; i < n; ++i) {
    c.keys += std::to_string(number(rng)) + " " + names[name(rng)];
    for (int j = 0; j < c.courses; ++j) {
      int k = kind(rng);
      // Mostly scores with a tenth, some halves (rounded to even), some large.
      std::string score = k == 0   ? std::to_string(tenths(rng) / 10) + ".5"
                          : k == 1 ? "3e9"
                                   : std::to_string(tenths(rng) / 10.0).substr(0, 5);
      c.keys += " " + score;
    }
    c.keys += "\n";
  }
  return c;
}

TEST(RoundTrip, ExportThenImportIsTheProgramsOwnLoadAndSave) {
  std::mt19937 rng(20261222);
  for (int trial = 0; trial < 12; ++trial) {
    TypedClass c = random_class(rng);
    // Choice 3 fills the totals on most; without it they are 0.
    const bool totals = trial % 4 != 3;
    TempDir saved_dir;
    Outcome saved = run_in(saved_dir, gbk(c.keys + (totals ? "3\n" : "") + "12\n0\n"));
    ASSERT_EQ(saved.status, 0);
    ASSERT_TRUE(saved.score_file.has_value()) << c.keys;
    const std::string file = read_file(saved_dir.file("student.txt"));  // as on disk
    // The program's round trip: load with choice 13, total with choice 3,
    // save with choice 12.
    TempDir program_dir;
    write_file(program_dir.file("student.txt"), file);
    Outcome again = run_in(program_dir, "13\n3\n12\n0\n");
    ASSERT_EQ(again.status, 0);
    // Through a spreadsheet: export, import.
    TempDir csv_dir;
    write_file(csv_dir.file("student.txt"), file);
    CsvOutcome exported = run_csv(csv_dir, {"export", "-o", "class.csv"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    CsvOutcome imported = run_csv(csv_dir, {"import", "class.csv"});
    ASSERT_EQ(imported.status, 0) << imported.err << "\n" << read_file(csv_dir.file("class.csv"));
    EXPECT_TRUE(SameBytes(read_file(csv_dir.file("student.txt")),
                          read_file(program_dir.file("student.txt"))))
        << "class typed:\n"
        << c.keys << (totals ? "with totals" : "without totals");
    EXPECT_EQ(entries(csv_dir), (std::vector<std::string>{"class.csv", "student.txt"}));
  }
}

// A score corrected in the spreadsheet gets its new total and average, as
// if the teacher had typed it into the program and chosen 3.
TEST(RoundTrip, ACorrectedScoreGetsItsNewTotal) {
  auto typed = [](const std::string& score) {
    return gbk("1\n2\n2\n101 张三 " + score + " 72\n102 李四 88 90\n3\n12\n0\n");
  };
  TempDir dir;
  ASSERT_EQ(run_in(dir, typed("60")).status, 0);
  ASSERT_EQ(run_csv(dir, {"export", "-o", "class.csv"}).status, 0);
  std::string csv = read_file(dir.file("class.csv"));
  const std::string before = "101,张三,60,72,132,66\r\n";
  ASSERT_NE(csv.find(before), std::string::npos) << csv;
  csv.replace(csv.find(before), before.size(), "101,张三,100,72,132,66\r\n");
  write_file(dir.file("class.csv"), csv);
  CsvOutcome imported = run_csv(dir, {"import", "class.csv"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  TempDir typed_dir;
  Outcome program = run_in(typed_dir, typed("100"));
  ASSERT_TRUE(program.score_file.has_value());
  EXPECT_TRUE(SameBytes(*imported.score_file, *program.score_file));
  EXPECT_NE(imported.score_file->find("172"), std::string::npos) << *imported.score_file;
}

// Names a spreadsheet would run as formulas go out with an apostrophe and
// come back without it.
TEST(RoundTrip, FormulaNamesComeBackAsTheyWere) {
  const std::string keys =
      "1\n7\n1\n1 =1+2 5\n2 +86 6\n3 -3 7\n4 @SUM(A1) 8\n5 'Wang 9\n6 ''x 10\n"
      "7 =A,\"B 11\n3\n12\n0\n";
  TempDir dir;
  Outcome saved = run_in(dir, keys);
  ASSERT_TRUE(saved.score_file.has_value());
  const std::string file = read_file(dir.file("student.txt"));
  CsvOutcome exported = run_csv(dir, {"export", "-o", "class.csv"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(read_file(dir.file("class.csv")).find("\r\n7,\"'=A,\"\"B\",11,11,11\r\n"),
            std::string::npos);
  std::filesystem::remove(dir.file("student.txt"));
  CsvOutcome imported = run_csv(dir, {"import", "class.csv"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_TRUE(SameBytes(read_file(dir.file("student.txt")), file));
}

// Files the program itself saves, of every kind it can: each comes back
// from export and import as choices 13, 3 and 12 give it, or is refused by
// export, with nothing written, where CSV has no place for what it holds.
struct SavedCase {
  const char* what;
  std::string keys;               // typed into the program (UTF-8, typed as GBK); it saves
  std::string start = "";         // a student.txt there first, for the keys to load
  const char* refused = nullptr;  // export's message, when CSV cannot carry the file
};

class ProgramSavedFile : public ::testing::TestWithParam<SavedCase> {};

TEST_P(ProgramSavedFile, RoundTripsOrIsRefused) {
  const SavedCase& c = GetParam();
  TempDir saved_dir;
  if (!c.start.empty()) write_file(saved_dir.file("student.txt"), c.start);
  ASSERT_EQ(run_in(saved_dir, gbk(c.keys)).status, 0);
  const std::string file = read_file(saved_dir.file("student.txt"));
  ASSERT_NE(file, c.start) << "the program did not save";
  TempDir csv_dir;
  write_file(csv_dir.file("student.txt"), file);
  CsvOutcome exported = run_csv(csv_dir, {"export", "-o", "class.csv"});
  if (c.refused) {
    EXPECT_EQ(exported.status, 1);
    EXPECT_EQ(exported.err, message(c.refused));
    EXPECT_EQ(entries(csv_dir), std::vector<std::string>{"student.txt"});
    return;
  }
  ASSERT_EQ(exported.status, 0) << exported.err;
  CsvOutcome imported = run_csv(csv_dir, {"import", "class.csv"});
  ASSERT_EQ(imported.status, 0) << imported.err << read_file(csv_dir.file("class.csv"));
  TempDir program_dir;
  write_file(program_dir.file("student.txt"), file);
  ASSERT_EQ(run_in(program_dir, "13\n3\n12\n0\n").status, 0);
  EXPECT_TRUE(
      SameBytes(read_file(csv_dir.file("student.txt")), read_file(program_dir.file("student.txt"))))
      << "saved by the program:\n"
      << readable(file);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramSavedFile,
    ::testing::Values(
        SavedCase{"NoCourses", "1\n2\n0\n1 A\n2 B\n12\n0\n"},
        SavedCase{"NoStudents", "1\n0\n0\n12\n0\n"},
        SavedCase{"NoStudentsThreeCourses", "1\n0\n3\n12\n0\n"},
        SavedCase{"ChineseNamesWithTotals",
                  "1\n2\n2\n1 张三 5 6\n2 五个汉字名 7.5 8.5\n3\n12\n0\n"},
        SavedCase{"HalvesAndNegativeZeroWithoutTotals",
                  "1\n2\n3\n1 A -0 0.5 1.5\n2 B 2.5 -0.5 99.5\n12\n0\n"},
        SavedCase{"ControlBytesInNames", "1\n3\n1\n1 A\x01B 5\n2 \x1B[2J 6\n3 \x7F\x1F 7\n12\n0\n"},
        // The keyboard takes no inf or nan; a file holding them, loaded and
        // saved, does.
        SavedCase{"NonFiniteScores", "13\n12\n0\n",
                  "3\t2\n 1 A inf 5 0 0\n 2 B nan -inf 0 0\n 3 C -nan 3e9 0 0\n"},
        SavedCase{"NonFiniteTotals", "13\n12\n0\n", "2\t1\n 1 A 5 inf nan\n 2 B 5 -nan -inf\n"},
        SavedCase{"NegativeStudentCount", "1\n-2\n3\n12\n0\n", "",
                  "student.txt:1: 学生人数为负数，CSV无法表示\n"},
        SavedCase{"NegativeCourseCount", "1\n1\n-2\n1 A\n12\n0\n", "",
                  "student.txt:1: 课程门数为负数，CSV无法表示\n"}),
    [](const auto& p) { return std::string(p.param.what); });

// --- The command line -------------------------------------------------------------

TEST(CommandLine, UsageErrorsExitWithTwo) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "student-csv: 缺少命令（export 或 import）"},
      {{"frob"}, "student-csv: 未知的命令：\"frob\""},
      {{"frob\x7F\x1b[2J"}, "student-csv: 未知的命令：\"frob\\x7F\\x1B[2J\""},
      {{"--frob"}, "student-csv: 未知的选项：\"--frob\""},
      {{"export", "--bogus"}, "student-csv: 未知的选项：\"--bogus\""},
      {{"export", "-o"}, "student-csv: 选项-o缺少参数"},
      {{"import", "--encoding"}, "student-csv: 选项--encoding缺少参数"},
      {{"export", "--output="}, "student-csv: 选项--output缺少参数"},
      {{"export", "-o", ""}, "student-csv: 选项-o缺少参数"},
      {{"import", "-o", "", "a.csv"}, "student-csv: 选项-o缺少参数"},
      {{"export", "--encoding", "latin1"},
       "student-csv: 未知的编码：\"latin1\"（可用 utf-8 或 gbk）"},
      {{"export", "a.txt", "b.txt"}, "student-csv: 多余的参数：\"b.txt\""},
      {{"import"}, "student-csv: import 需要一个CSV文件"},
      {{"import", "a.csv", "b.csv"}, "student-csv: 多余的参数：\"b.csv\""},
  };
  for (const auto& [args, first_line] : cases) {
    TempDir dir;
    write_file(dir.file("student.txt"), "1\t1\n 1 A 5 5 5\n");
    CsvOutcome o = run_csv(dir, args);
    EXPECT_EQ(o.status, 2) << first_line;
    EXPECT_EQ(o.err, message(first_line + "\n用法见 student-csv --help\n"));
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(entries(dir), std::vector<std::string>{"student.txt"}) << first_line;
  }
}

// In a GBK locale the help and the messages are in GBK, as the user reads them.
TEST(CommandLine, TheLocalesEncodingInHelpAndMessages) {
  TempDir dir;
  CsvOutcome help = run_csv(dir, {"--help"});
  CsvOutcome help_gbk = run_csv(dir, {"--help"}, gbk_locale());
  EXPECT_EQ(help_gbk.status, 0);
  EXPECT_EQ(help_gbk.err, "");
  EXPECT_NE(help_gbk.out.find(gbk("成功时退出状态为0，出错为1，用法错误为2。")), std::string::npos);
  // The Windows build writes GBK to its console whatever the locale.
  EXPECT_TRUE(SameBytes(help_gbk.out, csv_windows_build() ? help.out : gbk(help.out)));
  CsvOutcome usage = run_csv(dir, {"frob"}, gbk_locale());
  EXPECT_EQ(usage.status, 2);
  EXPECT_TRUE(
      SameBytes(usage.err, gbk("student-csv: 未知的命令：\"frob\"\n用法见 student-csv --help\n")));
}

TEST(CommandLine, HelpAndVersion) {
  TempDir dir;
  CsvOutcome help = run_csv(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  std::string out = help.out;
  if (csv_windows_build()) out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
  EXPECT_EQ(
      out.rfind(
          message("用法：student-csv export [--encoding utf-8|gbk] [-o 输出文件] [成绩文件]\n"), 0),
      0u)
      << out;
  EXPECT_NE(out.find(message("成功时退出状态为0，出错为1，用法错误为2。\n")), std::string::npos);
  // Every option is listed, and the last line says where the manual is.
  for (const char* option : {"  --encoding ", "  -o, --output=", "  -h, --help ", "  --version "})
    EXPECT_NE(out.find(option), std::string::npos) << option;
  EXPECT_TRUE(out.ends_with(message("详细说明：man student-csv\n"))) << out;
  CsvOutcome version = run_csv(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  std::string v = version.out;
  if (csv_windows_build()) v.erase(std::remove(v.begin(), v.end(), '\r'), v.end());
  EXPECT_EQ(v.substr(0, v.find('\n') + 1), "student-csv " STUDENT_VERSION "\n");
  EXPECT_NE(v.find("\nCopyright (C) 2"), std::string::npos) << v;
  EXPECT_NE(v.find("\nLicense MIT: "), std::string::npos) << v;
}

}  // namespace
