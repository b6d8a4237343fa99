// SPDX-License-Identifier: MIT
// The courses' names an import hands on: the heading's cell over each column
// taken as a course, UTF-8 whatever the file's encoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert.h"
#include "gbk.h"

namespace {

TEST(ImportCourseNames, TheHeadingsCellsOverTheCourses) {
  const struct {
    std::string csv;
    std::vector<std::string> names;
    int courses;
  } cases[] = {
      {"\xEF\xBB\xBF学号,姓名,语文,数学,英语,总分\r\n1,王,80,90,70,240\r\n",
       {"语文", "数学", "英语"},
       3},
      {gbk("学号,姓名,物理,化学,平均分\r\n1,王,80,90,85\r\n"), {"物理", "化学"}, 2},
      // A total before the average, in other words, and a tab-separated file.
      {"学号\t姓名\t历史\t合计\tavg\n1\t王\t80\t80\t80\n", {"历史"}, 1},
      // A total column between courses is still no course.
      {"学号,姓名,语文,总成绩,数学\n1,王,80,170,90\n", {"语文", "数学"}, 2},
      // Without a heading, no names: the courses are only counted.
      {"1,王,80,90\n2,李,70,60\n", {}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csv);
    Imported out;
    ASSERT_EQ(import_csv(c.csv, std::nullopt, out), std::nullopt);
    EXPECT_EQ(out.course_names, c.names);
    EXPECT_EQ(out.courses, c.courses);
  }
}

TEST(ImportCourseNames, NoneLeftFromAnEarlierImport) {
  Imported out;
  ASSERT_EQ(import_csv("学号,姓名,语文\n1,王,80\n", std::nullopt, out), std::nullopt);
  ASSERT_EQ(out.course_names, std::vector<std::string>{"语文"});
  ASSERT_EQ(import_csv("1,王,80\n", std::nullopt, out), std::nullopt);
  EXPECT_TRUE(out.course_names.empty());
}

}  // namespace
