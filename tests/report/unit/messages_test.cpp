// SPDX-License-Identifier: MIT
// student-report's messages through the texts both companions share.
#include "messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// student-csv quotes at most 40 characters of a value (a cell may be a
// megabyte long); a word of student-report's command line is quoted whole.
TEST(ReportMessages, AWordIsQuotedWholeAndTheCommandNamesItself) {
  const std::string word = std::string(60, 'x') + "\x01汉";
  const std::string shown = "\"" + std::string(60, 'x') + "\\x01汉\"";
  EXPECT_EQ(usage_unknown_option(kReport, "-" + word),
            "student-report: 未知的选项：\"-" + shown.substr(1));
  EXPECT_EQ(usage_extra_argument(kReport, word), "student-report: 多余的参数：" + shown);
  EXPECT_EQ(usage_hint(kReport), "用法见 student-report --help");
  EXPECT_EQ(no_memory(), "student-report: 内存不足");
}

}  // namespace
