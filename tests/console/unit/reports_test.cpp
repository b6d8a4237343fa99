// SPDX-License-Identifier: MIT
// The reports in-process: the record line, the totals and what they store,
// and the score bands, on lists built in the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "capture.h"
#include "gbk.h"
#include "lists.h"
#include "screens.h"
#include "student.h"

namespace {

const std::string& sep = screens::sep;

// What printf's "%.0f" shows for the single-precision quotient a / b, worked
// out at run time (volatile) the way the program works it out: the sign of
// a 0 / 0 not-a-number is the processor's, and the test must not guess it.
std::string printf_quotient(float a, float b) {
  volatile float x = a, y = b;
  float q = x / y;
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", static_cast<double>(q));
  return text;
}

// --- The record line -----------------------------------------------------------

TEST(Print, EmptyListWritesNothing) {
  Console console;
  Print(nullptr, 3, 3);
  Print(nullptr, 0, 0);
  EXPECT_EQ(console.output(), "");
}

TEST(Print, RecordLines) {
  struct Case {
    const char* what;
    RecordRow record;
    int courses;
    std::string shown;  // the record line, UTF-8
  };
  const Case cases[] = {
      {"the example: 253.4 / 3 is about 84.47",
       {101, "Wang", {85.4f, 90, 78}, 253.4f},
       3,
       "\t\t\t101\tWang\t85\t90\t78\t253\t84\n"},
      {"a total never computed is 0, and so is its average",
       {102, "Li", {60, 72.6f}, 0},
       2,
       "\t\t\t102\tLi\t60\t73\t0\t0\n"},
      {"a negative number and a Chinese name",
       {-5, gbk("张三"), {-3.5f}, -3.5f},
       1,
       "\t\t\t-5\t张三\t-4\t-4\t-4\n"},
      {"halves round as printf rounds them, to even",
       {1, "a", {0.5f, 1.5f, 2.5f}, 4.5f},
       3,
       "\t\t\t1\ta\t0\t2\t2\t4\t2\n"},
      // 12582916 / 3 is 4194305.33; in single precision it is 4194305.5,
      // which shows as 4194306.
      {"the average is divided in single precision",
       {1, "a", {12582916, 0, 0}, 12582916},
       3,
       "\t\t\t1\ta\t12582916\t0\t0\t12582916\t4194306\n"},
      {"no score columns for no courses; 5 / 0 is an infinity",
       {7, "Al", {}, 5},
       0,
       "\t\t\t7\tAl\t5\tinf\n"},
      {"and -5 / 0 the negative one", {7, "Al", {}, -5}, 0, "\t\t\t7\tAl\t-5\t-inf\n"},
      {"0 / 0", {7, "Al", {}, 0}, 0, "\t\t\t7\tAl\t0\t" + printf_quotient(0, 0) + "\n"},
      {"a course count below 0: no columns, and 0 / -2 is -0",
       {7, "Al", {}, 0},
       -2,
       "\t\t\t7\tAl\t0\t-0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestList list{c.record};
    list.head->aver = 999;  // the stored average is never shown
    Console console;
    Print(list.head, 1, c.courses);
    EXPECT_TRUE(SameBytes(console.output(), gbk(sep + c.shown + sep)));
  }
}

TEST(Print, EveryRecordInListOrderWithoutTouchingIt) {
  TestList list{{3, "c", {1}, 1}, {1, "a", {2}, 2}, {2, "b", {3}, 3}};
  Console console;
  Print(list.head, 99, 1);  // the student count plays no part
  EXPECT_TRUE(SameBytes(console.output(), gbk(sep + "\t\t\t3\tc\t1\t1\t1\n\t\t\t1\ta\t2\t2\t2\n" +
                                              "\t\t\t2\tb\t3\t3\t3\n" + sep)));
  EXPECT_EQ(in_order(list.head), list.records);
  EXPECT_TRUE(IsChain(list.head, 3));
}

// --- Course and student totals --------------------------------------------------

TEST(Totals, TheClassOfTwoStudentsAndTwoCourses) {
  TestList list{{101, "Wang", {85.4f, 90}}, {102, gbk("张三"), {60, 72.6f}}};
  Student* wang = list.records[0];
  Student* zhang = list.records[1];
  {
    Console console;
    avgtotalofstd(list.head, 2, 2);
    EXPECT_TRUE(SameBytes(console.output(), gbk(sep + "\t\t\tcourse 1:    sum=145 , aver=73\n" +
                                                "\t\t\tcourse 2:    sum=163 , aver=81\n" + sep)));
    EXPECT_EQ(wang->sum, 0.0f) << "choice 2 stores nothing";
    EXPECT_EQ(zhang->aver, 0.0f);
  }
  const std::string student_report = "\n\n\n" + sep + "\t\t\tstudent 1:    sum=175 , aver=88\n" +
                                     "\t\t\tstudent 2:    sum=133 , aver=66\n" + sep;
  // A second run recomputes from the scores, so it shows and stores the same.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    Console console;
    avgtotalofcse(list.head, 2, 2);
    EXPECT_TRUE(SameBytes(console.output(), gbk(student_report)));
    EXPECT_EQ(wang->sum, 175.4f);
    EXPECT_EQ(wang->aver, 87.7f);
    EXPECT_EQ(zhang->sum, 132.6f);
    EXPECT_EQ(zhang->aver, 66.3f);
  }
  EXPECT_EQ(in_order(list.head), list.records);
  EXPECT_TRUE(IsChain(list.head, 2));
}

// 16777216 + 1 is 16777216 again in single precision, so adding two ones to
// it changes nothing, while 1 + 1 + 16777216 is 16777218: the totals add in
// float, in course order and in list order.
TEST(Totals, AddInSinglePrecisionInOrder) {
  {
    TestList list{{1, "a", {16777216, 1, 1}}, {2, "b", {1, 1, 16777216}}};
    list.records[0]->sum = 5;  // stale totals are not added to
    list.records[1]->sum = 5;
    Console console;
    avgtotalofcse(list.head, 2, 3);
    EXPECT_TRUE(SameBytes(console.output(),
                          gbk("\n\n\n" + sep + "\t\t\tstudent 1:    sum=16777216 , aver=5592406\n" +
                              "\t\t\tstudent 2:    sum=16777218 , aver=5592406\n" + sep)));
    EXPECT_EQ(list.records[0]->sum, 16777216.0f);
    EXPECT_EQ(list.records[1]->sum, 16777218.0f);
  }
  {
    TestList list{
        {1, "a", {16777216, 1, 12582916}}, {2, "b", {1, 1, 0}}, {3, "c", {1, 16777216, 0}}};
    Console console;
    avgtotalofstd(list.head, 3, 3);
    // 16777216 / 3 is 5592405.5 and 12582916 / 3 is 4194305.5 in single
    // precision: both round up where the double quotients would round down.
    EXPECT_TRUE(
        SameBytes(console.output(), gbk(sep + "\t\t\tcourse 1:    sum=16777216 , aver=5592406\n" +
                                        "\t\t\tcourse 2:    sum=16777218 , aver=5592406\n" +
                                        "\t\t\tcourse 3:    sum=12582916 , aver=4194306\n" + sep)));
  }
}

TEST(Totals, EmptyListWritesNothing) {
  Console console;
  avgtotalofstd(nullptr, 0, 3);
  avgtotalofcse(nullptr, 0, 3);
  avgtotalofstd(nullptr, 4, 2);  // counts that do not describe the list
  avgtotalofcse(nullptr, 4, 2);
  EXPECT_EQ(console.output(), "");
}

TEST(Totals, NoCoursesAndNegativeCourseCounts) {
  for (int courses : {0, -2}) {
    SCOPED_TRACE(courses);
    TestList list{{1, "a", {50}, 7}, {2, "b", {60}, 7}};
    {
      Console console;
      avgtotalofstd(list.head, 2, courses);
      EXPECT_EQ(console.output(), gbk(sep + sep));
    }
    Console console;
    avgtotalofcse(list.head, 2, courses);
    const std::string aver = printf_quotient(0, static_cast<float>(courses));
    EXPECT_TRUE(SameBytes(console.output(),
                          gbk("\n\n\n" + sep + "\t\t\tstudent 1:    sum=0 , aver=" + aver + "\n" +
                              "\t\t\tstudent 2:    sum=0 , aver=" + aver + "\n" + sep)));
    EXPECT_EQ(list.records[1]->sum, 0.0f);
  }
}

// The student totals walk student-count records: they stop at the end of a
// list that holds fewer, and leave records beyond the count alone.
TEST(Totals, StudentTotalsWalkTheStudentCountWithinTheList) {
  TestList list{{1, "a", {10, 20}}, {2, "b", {30, 40}}};
  {
    Console console;
    avgtotalofcse(list.head, 5, 2);
    EXPECT_TRUE(
        SameBytes(console.output(), gbk("\n\n\n" + sep + "\t\t\tstudent 1:    sum=30 , aver=15\n" +
                                        "\t\t\tstudent 2:    sum=70 , aver=35\n" + sep)));
  }
  list.records[1]->sum = 0;
  Console console;
  avgtotalofcse(list.head, 1, 2);
  EXPECT_TRUE(SameBytes(console.output(),
                        gbk("\n\n\n" + sep + "\t\t\tstudent 1:    sum=30 , aver=15\n" + sep)));
  EXPECT_EQ(list.records[1]->sum, 0.0f);
}

// No course count may reach past the six scores of a record: the fields that
// follow `score` (sum, aver, next) must not be read or written as scores.
TEST(Reports, CourseCountsAboveSixUseTheSixScores) {
  TestList list{{1, "a", {1, 2, 3, 4, 5, 6}, 21}};
  Student* s = list.head;
  {
    Console console;
    Print(list.head, 1, 9);
    EXPECT_TRUE(
        SameBytes(console.output(), gbk(sep + "\t\t\t1\ta\t1\t2\t3\t4\t5\t6\t21\t2\n" + sep)));
  }
  {
    Console console;
    avgtotalofstd(list.head, 1, 9);
    std::string expected = sep;
    for (int c = 1; c <= 6; ++c)
      expected += "\t\t\tcourse " + std::to_string(c) + ":    sum=" + std::to_string(c) +
                  " , aver=" + std::to_string(c) + "\n";
    EXPECT_TRUE(SameBytes(console.output(), gbk(expected + sep)));
  }
  {
    Console console;
    avgtotalofcse(list.head, 1, 9);
    EXPECT_EQ(s->sum, 21.0f);
    EXPECT_EQ(s->next, nullptr);
  }
  {
    Console console;
    Datasanalysis(list.head, 1, 9);
    std::string out = console.output();
    EXPECT_NE(out.find(gbk("课程 6:")), std::string::npos);
    EXPECT_EQ(out.find(gbk("课程 7:")), std::string::npos);
  }
}

// --- Score bands -----------------------------------------------------------------

// A band is opened by its limit: 60, 70, 80, 90 and 100 each count in the band
// above, a score just below a limit in the band below it.
TEST(Datasanalysis, EachScoreInTheFirstBandWhoseLimitItIsBelow) {
  const float scores[] = {-5, 59.99f, 60, 69.99f, 70, 79.99f, 80, 89.5f, 90, 95, 99.99f, 100, 150};
  std::vector<RecordRow> rows;
  for (float score : scores) rows.push_back({1, "a", {score}});
  TestList list(rows);
  Console console;
  Datasanalysis(list.head, 13, 1);
  EXPECT_TRUE(SameBytes(console.output(), gbk("\n\n\n" + sep + "\t\t\t* 课程 1:\n" +
                                              "\t\t\t* <60\t2\t15.38%\n"
                                              "\t\t\t* 60-69\t2\t15.38%\n"
                                              "\t\t\t* 70-79\t2\t15.38%\n"
                                              "\t\t\t* 80-89\t2\t15.38%\n"
                                              "\t\t\t* 90-99\t3\t23.08%\n"
                                              "\t\t\t* 100\t2\t15.38%\n" +
                                              sep)));
}

// A share is worked out in double precision: 1462 of 1491 is 98.054996...%,
// which single precision would make 98.055 and show as 98.06%.
TEST(Datasanalysis, SharesAreWorkedOutInDoublePrecision) {
  std::vector<RecordRow> rows(1491, RecordRow{1, "a", {95}});
  for (int i = 0; i < 29; ++i) rows[static_cast<std::size_t>(i) * 50].scores = {50};
  TestList list(rows);
  Console console;
  Datasanalysis(list.head, 1491, 1);
  EXPECT_TRUE(SameBytes(console.output(), gbk("\n\n\n" + sep + "\t\t\t* 课程 1:\n" +
                                              "\t\t\t* <60\t29\t1.95%\n"
                                              "\t\t\t* 60-69\t0\t0.00%\n"
                                              "\t\t\t* 70-79\t0\t0.00%\n"
                                              "\t\t\t* 80-89\t0\t0.00%\n"
                                              "\t\t\t* 90-99\t1462\t98.05%\n"
                                              "\t\t\t* 100\t0\t0.00%\n" +
                                              sep)));
}

// Each course is counted afresh: course 2 holds nothing from course 1.
TEST(Datasanalysis, CoursesAreCountedIndependently) {
  TestList list{{1, "a", {10, 75}}, {2, "b", {20, 75}}};
  Console console;
  Datasanalysis(list.head, 2, 2);
  const std::string block1 = "\n\n\n" + sep + "\t\t\t* 课程 1:\n" +
                             "\t\t\t* <60\t2\t100.00%\n\t\t\t* 60-69\t0\t0.00%\n" +
                             "\t\t\t* 70-79\t0\t0.00%\n\t\t\t* 80-89\t0\t0.00%\n" +
                             "\t\t\t* 90-99\t0\t0.00%\n\t\t\t* 100\t0\t0.00%\n" + sep;
  const std::string block2 = "\n\n\n" + sep + "\t\t\t* 课程 2:\n" +
                             "\t\t\t* <60\t0\t0.00%\n\t\t\t* 60-69\t0\t0.00%\n" +
                             "\t\t\t* 70-79\t2\t100.00%\n\t\t\t* 80-89\t0\t0.00%\n" +
                             "\t\t\t* 90-99\t0\t0.00%\n\t\t\t* 100\t0\t0.00%\n" + sep;
  EXPECT_TRUE(SameBytes(console.output(), gbk(block1 + block2)));
  EXPECT_EQ(list.records[0]->sum, 0.0f) << "the statistics store nothing";
}

// A not-a-number (a score file may hold one) is below none of the limits, so
// it counts in the last band.
TEST(Datasanalysis, NotANumberCountsInTheLastBand) {
  TestList list{{1, "a", {std::numeric_limits<float>::quiet_NaN()}}};
  Console console;
  Datasanalysis(list.head, 1, 1);
  EXPECT_TRUE(
      SameBytes(console.output(), gbk("\n\n\n" + sep + "\t\t\t* 课程 1:\n" +
                                      "\t\t\t* <60\t0\t0.00%\n\t\t\t* 60-69\t0\t0.00%\n" +
                                      "\t\t\t* 70-79\t0\t0.00%\n\t\t\t* 80-89\t0\t0.00%\n" +
                                      "\t\t\t* 90-99\t0\t0.00%\n\t\t\t* 100\t1\t100.00%\n" + sep)));
}

TEST(Datasanalysis, NothingForAnEmptyListOrNoCourses) {
  TestList list{{1, "a", {50}}};
  Console console;
  Datasanalysis(nullptr, 0, 3);
  Datasanalysis(nullptr, 4, 3);
  Datasanalysis(list.head, 1, 0);
  Datasanalysis(list.head, 1, -1);
  EXPECT_EQ(console.output(), "");
}

}  // namespace
