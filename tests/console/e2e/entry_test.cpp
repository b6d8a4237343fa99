// SPDX-License-Identifier: MIT
// Choice 1: the count dialogue and the records, seen through the listing.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "gbk.h"
#include "program.h"
#include "screens.h"

namespace {

using namespace screens;

// What choice 11 shows for the given record lines (UTF-8, without the indent).
std::string listing(std::initializer_list<std::string> lines) {
  std::string out = "\n\n\n" + sep;
  for (const std::string& l : lines) out += "\t\t\t" + l + "\n";
  return out + sep;
}

std::string indents(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += indent;
  return out;
}

struct Case {
  const char* name;
  std::string typed;  // UTF-8; converted to GBK before it is typed
  std::string shown;  // UTF-8
};

TEST(Entry, ClassesAsTyped) {
  const Case cases[] = {
      {"two records of three scores, a record a line",
       "1\n2 3\n101 Wang 85.4 90 78\n102 张三 60 72.6 99\n11\n0\n",
       menu() + entry_heading() + indents(10) + menu() +
           listing({"101\tWang\t85\t90\t78\t0\t0", "102\t张三\t60\t73\t99\t0\t0"}) + menu() +
           farewell()},
      {"no students: the heading, no prompt, an empty list", "1 0 3\n11\n0\n",
       menu() + entry_heading() + menu() + "\n\n\n" + menu() + farewell()},
      {"a negative student count is an empty list too", "1 -4 3 11 0\n",
       menu() + entry_heading() + menu() + "\n\n\n" + menu() + farewell()},
      {"entering again replaces the class", "1 1 1 7 Al 50\n1 1 1 8 Bo 60\n11\n0\n",
       menu() + entry_heading() + indents(3) + menu() + entry_heading() + indents(3) + menu() +
           listing({"8\tBo\t60\t0\t0"}) + menu() + farewell()},
      {"a score with a fraction is stored whole and shown rounded", "1 1 2 5 Cy 72.5 -3.5\n11 0\n",
       menu() + entry_heading() + indents(4) + menu() + listing({"5\tCy\t72\t-4\t0\t0"}) + menu() +
           farewell()},
      {"repeated numbers and names both stay", "1 2 1 9 Di 1 9 Di 2\n11 0\n",
       menu() + entry_heading() + indents(6) + menu() +
           listing({"9\tDi\t1\t0\t0", "9\tDi\t2\t0\t0"}) + menu() + farewell()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_session(c.typed, c.shown);
  }
}

// A student count below 1 is kept as typed and gives an empty list, which
// replaces the class entered before: the listing shows nothing and the save
// writes the header alone, with the new counts.
TEST(Entry, ACountBelowOneEmptiesTheClassBefore) {
  const std::string saved = "\n\n\n" + sep + "\t\t\t输出成功!\n" + sep;
  for (const char* count : {"0", "-4"}) {
    SCOPED_TRACE(count);
    const std::string typed = "1 2 1\n1 A 5\n2 B 6\n1\n" + std::string(count) + "\n3\n11\n12\n0\n";
    Outcome o =
        expect_session(typed, menu() + entry_heading() + indents(6) + menu() + entry_heading() +
                                  menu() + "\n\n\n" + menu() + saved + menu() + farewell());
    EXPECT_EQ(o.score_file, std::string(count) + "\t3\n");
  }
}

TEST(Entry, MoreStudentsThanThePromptSuggests) {
  std::string typed = "1 35 1\n";
  std::string shown;
  for (int i = 1; i <= 35; ++i) {
    typed += std::to_string(i) + " s" + std::to_string(i) + " " + std::to_string(i) + "\n";
    shown += "\t\t\t" + std::to_string(i) + "\ts" + std::to_string(i) + "\t" + std::to_string(i) +
             "\t0\t0\n";
  }
  Outcome o = run_program(typed + "11\n0\n");
  EXPECT_TRUE(SameBytes(o.out, gbk(menu() + entry_heading() + indents(35 * 3) + menu() + "\n\n\n" +
                                   sep + shown + sep + menu() + farewell())));
}

// A bad value is reported, its line dropped, and the same value asked again.
TEST(Entry, BadValuesAreAskedAgain) {
  const std::string counts_then_heading = sep + "\t\t\t请输入学生人数(人数小于30):\n" + indent +
                                          bad + indent + "\t\t\t请输入课程门数(门数不大于6):\n" +
                                          indent + bad + indent + bad + indent +
                                          "\t\t\t输入学生的学号 姓名 成绩:\n";
  const Case cases[] = {
      {"counts: text, then a course count above six, then one beyond 32 bits",
       "1\nmany\n1\n7\n99999999999\n1\n4 Ed 70\n11\n0\n",
       menu() + counts_then_heading + indents(3) + menu() + listing({"4\tEd\t70\t0\t0"}) + menu() +
           farewell()},
      {"record values: a long name, a number that is text, a score that is not finite",
       "1 1 1\nabc Al 1\n4 abcdefghijkl\nEd 1e39\n70\n11 0\n",
       menu() + entry_heading() + indent + bad + indent + indent + bad + indent + indent + bad +
           indent + menu() + listing({"4\tEd\t70\t0\t0"}) + menu() + farewell()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_session(c.typed, c.shown);
  }
}

// The end of input inside the entry abandons it; the menu then meets the end
// and the program quits as for choice 0.
TEST(Entry, EndOfInputDuringEntryQuits) {
  for (const char* typed : {"1", "1 2", "1 2 3\n101 Wang 85"}) {
    SCOPED_TRACE(typed);
    Outcome o = run_program(typed);
    EXPECT_EQ(o.status, 0);
    // Nothing more can be typed, so what stays visible is the quit: the next
    // menu and the farewell.
    EXPECT_TRUE(std::string_view(o.out).ends_with(gbk(menu() + farewell()))) << readable(o.out);
  }
}

}  // namespace
