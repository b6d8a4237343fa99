// SPDX-License-Identifier: MIT
// The pieces under export and import: the conversions between
// UTF-8 and GBK, values as the CSV shows them, the score file's 12 columns,
// and the messages in the user's encoding.
#include "convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "encoding.h"
#include "gbk.h"
#include "messages.h"
#include "platform.h"

namespace {

TEST(Encodings, Utf8AndGbkBothWays) {
  const std::string utf8 = "学号,姓名 Wang 五个汉字名 ¤ü";
  std::string g;
  ASSERT_TRUE(platform_utf8_to_gbk(utf8, g));
  EXPECT_EQ(g, gbk(utf8));
  std::string back;
  ASSERT_TRUE(platform_gbk_to_utf8(g, back));
  EXPECT_EQ(back, utf8);
  std::string empty = "x";
  EXPECT_TRUE(platform_utf8_to_gbk("", empty));
  EXPECT_EQ(empty, "");
}

// Chinese text grows by half from GBK to UTF-8 and shrinks by a third back:
// long texts of it, whole class lists, convert in full both ways.
TEST(Encodings, LongChineseTextsBothWays) {
  std::string names;
  for (const char* name : {"欧阳晓明", "司马相如", "王小明", "张三", "诸葛孔明", "李"})
    names += name;
  std::string all_chinese;
  for (int i = 0; i < 300; ++i) all_chinese += names;
  std::string class_list = "学号,姓名,语文,数学,英语,总分,平均分\r\n";
  for (int i = 0; i < 40; ++i)
    class_list += std::to_string(100 + i) + ",欧阳晓明" + std::to_string(i) + ",85.5,九十,78\r\n";
  for (const std::string& utf8 : {names, all_chinese, class_list}) {
    SCOPED_TRACE(utf8.substr(0, 40));
    std::string g;
    ASSERT_TRUE(platform_utf8_to_gbk(utf8, g));
    EXPECT_TRUE(g == gbk(utf8)) << "GBK of " << utf8.size() << " bytes of UTF-8 differs";
    std::string back;
    ASSERT_TRUE(platform_gbk_to_utf8(g, back));
    EXPECT_TRUE(back == utf8) << "UTF-8 of " << g.size() << " bytes of GBK differs";
  }
}

TEST(Encodings, RefuseWhatTheOtherSideCannotHold) {
  std::string out;
  EXPECT_FALSE(platform_utf8_to_gbk("A😀", out));        // no GBK for it
  EXPECT_FALSE(platform_utf8_to_gbk("A\xFF", out));     // not UTF-8
  EXPECT_FALSE(platform_utf8_to_gbk("\xE5\xBC", out));  // cut short
  EXPECT_FALSE(platform_gbk_to_utf8("A\xFF", out));     // not GBK
  EXPECT_FALSE(platform_gbk_to_utf8("\xD5", out));      // a lead byte alone
}

TEST(ValueText, TheShortestTextThatReadsBackWithoutExponent) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::pair<float, std::string> cases[] = {
      {85.0f, "85"},          {85.5f, "85.5"},      {85.4f, "85.4"},
      {-3.0f, "-3"},          {-0.0f, "-0"},        {0.1f, "0.1"},
      {1e10f, "10000000000"}, {3e9f, "3000000000"}, {16777217.0f, "16777216"},
      {inf, "inf"},           {-inf, "-inf"},       {nan, "nan"},
      {-nan, "-nan"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(value_text(v), text);
}

TEST(FitsColumns, ElevenCharactersAtMost) {
  const std::pair<float, bool> cases[] = {
      {0.0f, true},
      {99999997952.0f, true},    // 11 digits
      {100000006144.0f, false},  // 12, the next float up
      {-9999998976.0f, true},    // a minus and 10
      {-10000000000.0f, false},
      {std::numeric_limits<float>::infinity(), true},
      {-std::numeric_limits<float>::infinity(), true},
      {std::numeric_limits<float>::quiet_NaN(), true},
  };
  for (const auto& [v, fits] : cases) EXPECT_EQ(field_fits(v), fits) << v;
}

TEST(Messages, NameTheFileLineColumnAndText) {
  EXPECT_EQ(describe("class.csv", Problem{Fault::score_not_number, 7, 3, "8x5"}),
            "class.csv:7:3: 成绩不是数字：\"8x5\"");
  EXPECT_EQ(describe("c.csv", Problem{Fault::no_scores, 1}), "c.csv:1: 没有成绩列");
  EXPECT_EQ(describe("c.csv", Problem{Fault::no_records}), "c.csv: 没有学生记录");
  EXPECT_EQ(describe("c.csv", Problem{Fault::scores_differ, 4, 5, std::nullopt, 2}),
            "c.csv:4:5: 成绩个数与第2行不同");
  EXPECT_EQ(describe("s.txt", Problem{Fault::file_name_not_gbk, 0, 0, std::nullopt, 3}),
            "s.txt: 第3个学生的姓名不是GBK文本");
  EXPECT_EQ(describe("c.csv", Problem{Fault::name_space, 1, 2, "a\tb\r\n"}),
            "c.csv:1:2: 姓名含有空白：\"a\\x09b\\x0D\\x0A\"");
}

// The course limit as the messages name it follows the constant that sets it,
// so that raising the limit leaves no message naming the old one.
TEST(Messages, NameTheCourseLimitThatIsSet) {
  const std::string limit = std::to_string(kMaxCourses);
  EXPECT_EQ(describe("c.csv", Problem{Fault::too_many_scores, 1, 9}),
            "c.csv:1:9: 成绩多于" + limit + "门");
  EXPECT_EQ(score_file_message("s.txt", ScoreFileFault::too_many_courses, 1),
            "s.txt:1: 课程门数超过" + limit);
}

TEST(Messages, QuoteAtMostFortyCharactersOfAValue) {
  auto times = [](int n, const std::string& piece) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
  };
  const std::pair<std::string, std::string> cases[] = {
      {times(40, "a"), "\"" + times(40, "a") + "\""},
      {times(41, "a"), "\"" + times(40, "a") + "\"…"},
      {times(45, "汉"), "\"" + times(40, "汉") + "\"…"},
      {times(39, "汉") + "😀x", "\"" + times(39, "汉") + "😀\"…"},
      {times(41, "\x01"), "\"" + times(40, "\\x01") + "\"…"},
      {times(1 << 20, "9"), "\"" + times(40, "9") + "\"…"},
  };
  for (const auto& [text, quoted] : cases)
    EXPECT_EQ(describe("c.csv", Problem{Fault::bad_number, 1, 1, text}),
              "c.csv:1:1: 学号不是32位整数：" + quoted);
}

TEST(Messages, TheLocalesCharacterSetDecides) {
  const std::pair<const char*, Encoding> cases[] = {
      {"UTF-8", Encoding::utf8},  {"utf8", Encoding::utf8}, {"ANSI_X3.4-1968", Encoding::utf8},
      {"", Encoding::utf8},       {"GBK", Encoding::gbk},   {"gb2312", Encoding::gbk},
      {"GB18030", Encoding::gbk}, {"CP936", Encoding::gbk}, {"EUC-CN", Encoding::gbk},
  };
  for (const auto& [codeset, e] : cases) EXPECT_EQ(encoding_of_codeset(codeset), e) << codeset;
}

TEST(Messages, GbkOutputReplacesOnlyWhatGbkCannotHold) {
  EXPECT_EQ(in_encoding("姓名为空：\"A😀B\"", Encoding::gbk), gbk("姓名为空：\"A") + "?B\"");
  EXPECT_EQ(in_encoding("姓名为空", Encoding::gbk), gbk("姓名为空"));
  EXPECT_EQ(in_encoding("A😀", Encoding::utf8), "A😀");
}

}  // namespace
