// SPDX-License-Identifier: MIT
// The reports as a user meets them: the listing, the searches, the totals and
// the score-band statistics, typed at the menu of the built program.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "gbk.h"
#include "program.h"
#include "screens.h"

namespace {

using screens::indent;
using screens::menu;
using screens::sep;

struct Session {
  const char* name;
  std::string typed;  // UTF-8
  std::string shown;  // UTF-8
};

void expect_sessions(const Session* begin, const Session* end) {
  for (const Session* s = begin; s != end; ++s) {
    SCOPED_TRACE(s->name);
    Outcome o = run_program(gbk(s->typed));
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(SameBytes(o.out, gbk(s->shown)));
  }
}

// What choice 1 shows for n students of m courses (the cleared screen shows
// nothing on a pipe), up to the menu that follows it.
std::string entered(int n, int m) {
  std::string shown = menu() + screens::entry_heading();
  for (int i = 0; i < n * (2 + (m > 0 ? m : 0)); ++i) shown += indent;
  return shown + menu();
}

std::string listing(const std::string& lines) {
  return "\n\n\n" + sep + lines + sep;
}

// The search screens up to the key, for choices 8 and 9. (Functions, not
// constants: the screens they use are built in another file.)
std::string by_number() {
  return "\n\n\n" + sep + "\t\t\t请输入你想查找的学号:\n" + indent;
}
std::string by_name() {
  return "\n\n\n" + sep + "\t\t\t请输入你想查找的姓名:\n" + indent;
}
const char not_found[] = "\t\t\t未找到!\n";

// "%.0f" of the single-precision 0 / 0, as the C library shows it here.
std::string zero_by_zero() {
  volatile float zero = 0;
  float q = zero / zero;
  char text[16];
  std::snprintf(text, sizeof text, "%.0f", static_cast<double>(q));
  return text;
}

TEST(Reports, TheRecordLineShowsTheTotalOnceChoiceThreeHasRun) {
  const Session s[] = {
      {"101 Wang: before choice 3 the total is 0; after it 253.4, and 253.4 / 3 shows as 84",
       "1 1 3\n101 Wang 85.4 90 78\n11\n3\n11\n0\n",
       entered(1, 3) + listing("\t\t\t101\tWang\t85\t90\t78\t0\t0\n") + menu() + "\n\n\n" + sep +
           "\t\t\tstudent 1:    sum=253 , aver=84\n" + sep + menu() +
           listing("\t\t\t101\tWang\t85\t90\t78\t253\t84\n") + menu() + screens::farewell()},
  };
  expect_sessions(std::begin(s), std::end(s));
}

TEST(Reports, CourseAndStudentTotals) {
  const std::string course_report =
      sep + "\t\t\tcourse 1:    sum=145 , aver=73\n\t\t\tcourse 2:    sum=163 , aver=81\n" + sep;
  const std::string student_report = "\n\n\n" + sep +
                                     "\t\t\tstudent 1:    sum=175 , aver=88\n"
                                     "\t\t\tstudent 2:    sum=133 , aver=66\n" +
                                     sep;
  const Session s[] = {
      // The stored totals are what the listing shows afterwards (175.4 / 2 and
      // 132.6 / 2 computed again there), and choice 2 stays the same.
      {"two students, two courses", "1 2 2\n101 Wang 85.4 90\n102 张三 60 72.6\n2\n3\n11\n2\n0\n",
       entered(2, 2) + course_report + menu() + student_report + menu() +
           listing("\t\t\t101\tWang\t85\t90\t175\t88\n\t\t\t102\t张三\t60\t73\t133\t66\n") +
           menu() + course_report + menu() + screens::farewell()},
      // Students are numbered by place in the list at the time, not by number:
      // after the ordering by total, student 1 is the highest total.
      {"numbered by position, after an ordering too", "1 2 1\n9 b 40\n3 a 50\n3\n4\n3\n0\n",
       entered(2, 1) + "\n\n\n" + sep +
           "\t\t\tstudent 1:    sum=40 , aver=40\n\t\t\tstudent 2:    sum=50 , aver=50\n" + sep +
           menu() + "\n\n\n\t\t\t按分数降序排列:\n" + sep +
           "\t\t\t3\ta\t50\t50\t50\n\t\t\t9\tb\t40\t40\t40\n" + sep + menu() + "\n\n\n" + sep +
           "\t\t\tstudent 1:    sum=50 , aver=50\n\t\t\tstudent 2:    sum=40 , aver=40\n" + sep +
           menu() + screens::farewell()},
  };
  expect_sessions(std::begin(s), std::end(s));
}

// The course count is kept as typed when it is 0 or below: no score column
// and no course line, and averages of 0 / 0 and 0 / -1.
TEST(Reports, NoCourses) {
  const std::string nan = zero_by_zero();
  const Session s[] = {
      {"course count 0", "1 2 0\n7 Al 8 Bo\n11\n2\n3\n10\n11\n0\n",
       entered(2, 0) + listing("\t\t\t7\tAl\t0\t" + nan + "\n\t\t\t8\tBo\t0\t" + nan + "\n") +
           menu() + sep + sep + menu() + "\n\n\n" + sep + "\t\t\tstudent 1:    sum=0 , aver=" +
           nan + "\n\t\t\tstudent 2:    sum=0 , aver=" + nan + "\n" + sep + menu() + menu() +
           listing("\t\t\t7\tAl\t0\t" + nan + "\n\t\t\t8\tBo\t0\t" + nan + "\n") + menu() +
           screens::farewell()},
      {"course count -1", "1 1 -1\n7 Al\n11\n3\n10\n0\n",
       entered(1, -1) + listing("\t\t\t7\tAl\t0\t-0\n") + menu() + "\n\n\n" + sep +
           "\t\t\tstudent 1:    sum=0 , aver=-0\n" + sep + menu() + menu() + screens::farewell()},
  };
  expect_sessions(std::begin(s), std::end(s));
}

std::string bands(int course, const char* lines) {
  return "\n\n\n" + sep + "\t\t\t* 课程 " + std::to_string(course) + ":\n" + lines + sep;
}

TEST(Reports, ScoreBandStatistics) {
  const Session s[] = {
      {"58, 60, 99.5 and 100", "1 4 1\n1 a 58\n2 b 60\n3 c 99.5\n4 d 100\n10\n0\n",
       entered(4, 1) +
           bands(1,
                 "\t\t\t* <60\t1\t25.00%\n\t\t\t* 60-69\t1\t25.00%\n\t\t\t* 70-79\t0\t0.00%\n"
                 "\t\t\t* 80-89\t0\t0.00%\n\t\t\t* 90-99\t1\t25.00%\n\t\t\t* 100\t1\t25.00%\n") +
           menu() + screens::farewell()},
      {"thirds, course after course", "1 3 2\n1 a 50 100\n2 b 65 85\n3 c 69.5 100\n10\n0\n",
       entered(3, 2) +
           bands(1,
                 "\t\t\t* <60\t1\t33.33%\n\t\t\t* 60-69\t2\t66.67%\n\t\t\t* 70-79\t0\t0.00%\n"
                 "\t\t\t* 80-89\t0\t0.00%\n\t\t\t* 90-99\t0\t0.00%\n\t\t\t* 100\t0\t0.00%\n") +
           bands(2,
                 "\t\t\t* <60\t0\t0.00%\n\t\t\t* 60-69\t0\t0.00%\n\t\t\t* 70-79\t0\t0.00%\n"
                 "\t\t\t* 80-89\t1\t33.33%\n\t\t\t* 90-99\t0\t0.00%\n\t\t\t* 100\t2\t66.67%\n") +
           menu() + screens::farewell()},
  };
  expect_sessions(std::begin(s), std::end(s));
}

// Reports on the empty list at start, and on one entered with no students but
// three courses: nothing is shown but what the menu loop writes itself, and a
// search still reads its key.
TEST(Reports, EmptyList) {
  const std::string fresh = menu();
  const std::string empty3 = entered(0, 3);
  const std::string bye = screens::farewell();
  const Session s[] = {
      {"choice 2", "2\n0\n", fresh + menu() + bye},
      {"choice 3", "3\n0\n", fresh + menu() + bye},
      {"choice 10", "10\n0\n", fresh + menu() + bye},
      {"choice 11", "11\n0\n", fresh + "\n\n\n" + menu() + bye},
      {"choice 8", "8 7\n0\n", fresh + by_number() + sep + menu() + bye},
      {"choice 9", "9 Li\n0\n", fresh + by_name() + sep + menu() + bye},
      {"choice 8 with a bad key", "8 x 11\n0\n",
       fresh + by_number() + screens::bad + sep + menu() + bye},
      {"no students, three courses: 2, 3, 10, 11", "1 0 3\n2\n3\n10\n11\n0\n",
       empty3 + menu() + menu() + menu() + "\n\n\n" + menu() + bye},
  };
  expect_sessions(std::begin(s), std::end(s));
}

TEST(Reports, Searches) {
  const std::string cls = "1 5 1\n7 Li 70\n-7 li 71\n8 lin 72\n7 张三 73\n9 abcdefghijk 74\n";
  const std::string start = entered(5, 1);
  const std::string li = "\t\t\t7\tLi\t70\t0\t0\n";
  const std::string li_lower = "\t\t\t-7\tli\t71\t0\t0\n";
  const std::string lin = "\t\t\t8\tlin\t72\t0\t0\n";
  const std::string zhang = "\t\t\t7\t张三\t73\t0\t0\n";
  const std::string eleven = "\t\t\t9\tabcdefghijk\t74\t0\t0\n";
  const std::string bye = menu() + screens::farewell();
  const Session s[] = {
      {"two records numbered 7, in list order", cls + "8\n7\n0\n",
       start + by_number() + li + zhang + sep + bye},
      {"007", cls + "8 007\n0\n", start + by_number() + li + zhang + sep + bye},
      {"+7", cls + "8 +7\n0\n", start + by_number() + li + zhang + sep + bye},
      {"-7 finds only -7", cls + "8 -7\n0\n", start + by_number() + li_lower + sep + bye},
      {"no such number", cls + "8 70\n0\n", start + by_number() + not_found + sep + bye},
      {"the rest of the line stays for the menu", cls + "8 8 11\n0\n",
       start + by_number() + lin + sep + menu() + listing(li + li_lower + lin + zhang + eleven) +
           bye},
      {"li is neither Li nor lin", cls + "9 li\n0\n", start + by_name() + li_lower + sep + bye},
      {"Li is not lin", cls + "9 Li\n0\n", start + by_name() + li + sep + bye},
      {"a Chinese name", cls + "9 张三\n0\n", start + by_name() + zhang + sep + bye},
      {"no such name", cls + "9 LI\n0\n", start + by_name() + not_found + sep + bye},
      {"a name of 11 bytes", cls + "9 abcdefghijk\n0\n", start + by_name() + eleven + sep + bye},
      // A key cut to 11 bytes would wrongly find abcdefghijk.
      {"a key of 12 bytes matches nothing", cls + "9 abcdefghijkl\n0\n",
       start + by_name() + not_found + sep + bye},
      // strcmp would stop at the zero byte and find Li.
      {"a key holding a zero byte matches nothing", cls + "9 Li" + std::string(1, '\0') + "x\n0\n",
       start + by_name() + not_found + sep + bye},
      {"a long key is taken whole", cls + "9 abcdefghijk" + std::string(100, 'x') + " 11\n0\n",
       start + by_name() + not_found + sep + menu() +
           listing(li + li_lower + lin + zhang + eleven) + bye},
  };
  expect_sessions(std::begin(s), std::end(s));
}

// A key that is no 32-bit number is reported and the rest of its line dropped
// (so the 11 after it is not taken as a choice); the end of the input closes
// the search without a message.
TEST(Reports, SearchKeysThatAreNoNumber) {
  const std::string cls = "1 1 1\n7 Li 70\n";
  const std::string start = entered(1, 1);
  const std::string bye = menu() + screens::farewell();
  const std::string bad = screens::bad + sep;
  const Session s[] = {
      {"text", cls + "8 abc 11\n0\n", start + by_number() + bad + bye},
      {"a sign alone", cls + "8 - 11\n0\n", start + by_number() + bad + bye},
      {"beyond 32 bits", cls + "8 4294967303 11\n0\n", start + by_number() + bad + bye},
      {"a stray character at the end of the input", cls + "8 x", start + by_number() + bad + bye},
      {"the end of the input", cls + "8", start + by_number() + sep + bye},
      {"only white space before the end", cls + "8 \n\n ", start + by_number() + sep + bye},
      {"the end of the input, by name", cls + "9\n", start + by_name() + sep + bye},
  };
  expect_sessions(std::begin(s), std::end(s));
}

}  // namespace
