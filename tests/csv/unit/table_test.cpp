// SPDX-License-Identifier: MIT
// The CSV reader and writer: files as spreadsheets write them, the rows and
// cells they hold, and the places a malformed file is reported at.
#include "table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Cells = std::vector<std::string>;

// One input for read_csv with the rows it must give. The line of a row is the one in the file on
// which it starts, counted from 1, so blank rows and line ends inside quotes move it on although
// they add no row.
struct ReadCase {
  // Also becomes the name of the test, so two cases must still differ once everything but letters
  // and digits is an underscore.
  const char* what;
  std::string text;
  char delimiter;
  std::vector<CsvRow> rows;
};

class ReadsCsv : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadsCsv, RowsAndTheirLines) {
  const ReadCase& c = GetParam();
  CsvTable t = read_csv(c.text, c.delimiter);
  EXPECT_EQ(t.fault, CsvFault::none);
  // Stops the test on a wrong row count, since the loop below indexes both lists by the expected
  // count and would run past the end of a shorter result.
  ASSERT_EQ(t.rows.size(), c.rows.size());
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    EXPECT_EQ(t.rows[i].line, c.rows[i].line) << "row " << i;
    EXPECT_EQ(t.rows[i].cells, c.rows[i].cells) << "row " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadsCsv,
    ::testing::Values(
        ReadCase{"crlf", "a,b\r\n1,2\r\n", ',', {{1, {"a", "b"}}, {2, {"1", "2"}}}},
        ReadCase{
            "lf, no end of line at the end", "a,b\n1,2", ',', {{1, {"a", "b"}}, {2, {"1", "2"}}}},
        ReadCase{"lone cr", "a,b\r1,2\r", ',', {{1, {"a", "b"}}, {2, {"1", "2"}}}},
        ReadCase{"lone cr in a quoted cell",
                 "1,\"a\rb\",2\r3,d\r",
                 ',',
                 {{1, {"1", "a\rb", "2"}}, {3, {"3", "d"}}}},
        ReadCase{"quoted comma and doubled quotes",
                 "1,\"Li, \"\"Xiao\"\"\",3\r\n",
                 ',',
                 {{1, {"1", "Li, \"Xiao\"", "3"}}}},
        ReadCase{"line ends inside quotes count for the next row",
                 "1,\"a\r\nb\nc\",2\r\n3,d\r\n",
                 ',',
                 {{1, {"1", "a\r\nb\nc", "2"}}, {4, {"3", "d"}}}},
        ReadCase{"empty quoted cell", "1,\"\",2\n", ',', {{1, {"1", "", "2"}}}},
        ReadCase{"empty cells at the end dropped",
                 "1,a,,\r\n2,b, , \r\n",
                 ',',
                 {{1, {"1", "a"}}, {2, {"2", "b"}}}},
        ReadCase{"an empty cell inside kept", "1,,3\n", ',', {{1, {"1", "", "3"}}}},
        ReadCase{
            "empty cells inside kept empty where the row before had text",
            "a,b,c,d,e\n1,,,4\n,,,,x\n",
            ',',
            {{1, {"a", "b", "c", "d", "e"}}, {2, {"1", "", "", "4"}}, {3, {"", "", "", "", "x"}}}},
        ReadCase{"blank rows and rows of delimiters left out",
                 "\r\n1,a\r\n,,,\r\n\r\n  \r\n2,b\r\n,,\r\n",
                 ',',
                 {{2, {"1", "a"}}, {6, {"2", "b"}}}},
        ReadCase{"spaces around unquoted cells trimmed, inside kept",
                 " 1 , a b ,\t3\t\n",
                 ',',
                 {{1, {"1", "a b", "3"}}}},
        ReadCase{"spaces around a quoted cell, not inside it",
                 "1,  \" a \"  ,2\n",
                 ',',
                 {{1, {"1", " a ", "2"}}}},
        ReadCase{
            "semicolons, a comma inside a cell", "1;85,5;x\r\n", ';', {{1, {"1", "85,5", "x"}}}},
        ReadCase{"tabs, a space kept inside", "1\ta b\t3\n", '\t', {{1, {"1", "a b", "3"}}}},
        ReadCase{"a quote inside an unquoted cell is text",
                 "1,a\"b,3\n",
                 ',',
                 {{1, {"1", "a\"b", "3"}}}},
        ReadCase{"nothing", "", ',', {}}),
    [](const auto& p) {
      // GoogleTest takes only letters, digits and underscores in a parameter's name, so "lone cr"
      // becomes lone_cr.
      std::string name;
      for (char ch : std::string(p.param.what))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

// A malformed text and where its fault is reported. The column counts cells from 1, not bytes: in
// 1,,,"open it is 4, the empty cells included.
struct FaultCase {
  std::string text;
  CsvFault fault;
  // The line on which the faulty row starts; an unclosed quote is not reported at the end of the
  // input, where the reader finds it out.
  int line;
  int column;
  std::size_t rows_before;
};

TEST(ReadCsv, MalformedFilesSayWhere) {
  const FaultCase cases[] = {
      {"a,b\n1,\"open\n2,x\n", CsvFault::unclosed_quote, 2, 2, 1},
      {"\"", CsvFault::unclosed_quote, 1, 1, 0},
      {"a\n\n1,\"x\"y,2\n", CsvFault::text_after_quote, 3, 2, 1},
      {"1,\"x\" \"y\"\n", CsvFault::text_after_quote, 1, 2, 0},
      {"1,,,\"open\n", CsvFault::unclosed_quote, 1, 4, 0},
      {"1,, ,\"x\"y\n", CsvFault::text_after_quote, 1, 4, 0},
  };
  for (const FaultCase& c : cases) {
    CsvTable t = read_csv(c.text, ',');
    EXPECT_EQ(t.fault, c.fault) << c.text;
    EXPECT_EQ(t.fault_line, c.line) << c.text;
    EXPECT_EQ(t.fault_column, c.column) << c.text;
    EXPECT_EQ(t.rows.size(), c.rows_before) << c.text;
  }
}

// The quoted case would tell if its commas counted: two commas against two semicolons is a tie,
// and a tie goes to the comma.
TEST(FindDelimiter, TheMostCommonOfTheFirstLine) {
  const std::pair<std::string, char> cases[] = {
      {"学号,姓名,课程1\r\n", ','},
      {"学号;姓名;课程1\r\n1;a,b;2\n", ';'},
      {"学号\t姓名\t课程1\n", '\t'},
      {"1;\"a,b,c\";2\n", ';'},   // commas inside quotes do not count
      {"a;b\n1,2,3,4,5\n", ';'},  // only the first line counts
      {"1,2;3\n", ','},           // a tie: the comma
      {"1;2\t3\n", ';'},          // a tie of the other two: the semicolon
      {"1,2;3;4\n", ';'},
      {"1\t2\t3,4\n", '\t'},
      {"101 Wang\n", ','},  // none: the comma
      {"", ','},
  };
  for (const auto& [text, delimiter] : cases) EXPECT_EQ(find_delimiter(text), delimiter) << text;
}

// A comma, a quote, CR or LF brings the quotes on; a semicolon or an inner space does not. A lone
// quote is written as four: one doubled, inside an enclosing pair.
TEST(CsvWriter, QuotesOnlyWhereItMust) {
  const std::pair<std::string, std::string> cases[] = {
      {"Wang", "Wang"},
      {"张三", "张三"},
      {"", ""},
      {"a b", "a b"},
      {"a;b", "a;b"},
      {"Li,Xiao", "\"Li,Xiao\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"a\nb", "\"a\nb\""},
      {"a\rb", "\"a\rb\""},
  };
  for (const auto& [text, cell] : cases) EXPECT_EQ(csv_cell(text), cell) << text;
}

TEST(CsvWriter, RowsEndWithCrLfAndReadBack) {
  std::string out;
  const Cells first = {"学号", "Li,\"X\"", "a\r\nb", ""};
  const Cells second = {"1", "2"};
  // Each call appends to the same string, so the two rows form one file.
  put_csv_row(out, first);
  put_csv_row(out, second);
  EXPECT_EQ(out, "学号,\"Li,\"\"X\"\"\",\"a\r\nb\",\r\n1,2\r\n");
  CsvTable t = read_csv(out, ',');
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0].cells, Cells(first.begin(), first.end() - 1));  // the empty last cell drops
  EXPECT_EQ(t.rows[1].cells, second);
  EXPECT_EQ(t.rows[1].line, 3);
}

}  // namespace
