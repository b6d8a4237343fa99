// SPDX-License-Identifier: MIT
// The pieces both companion commands share, in-process: the edges that the
// commands' own tests leave open.
#include "companion.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "gbk.h"

namespace {

// A message may hold bytes that are not UTF-8 (a file name from the command
// line): under a GBK locale each broken sequence becomes one "?", and the rest
// of the message is converted all the same.
TEST(InEncoding, EachBrokenSequenceIsOneQuestionMark) {
  const std::pair<std::string, std::string> cases[] = {
      {"名\x80字", gbk("名") + "?" + gbk("字")},  // a stray continuation byte
      {"名\xE5\xA7", gbk("名") + "?"},            // a character cut at the end
      {"字\xF0\x9F\x98", gbk("字") + "?"},        // four bytes cut to three
      {"a\xC0", "a?"},                            // a lead byte alone at the end
      {"\x7F\x01字", "\x7F\x01" + gbk("字")},     // control bytes pass as they are
  };
  for (const auto& [utf8, in_gbk] : cases)
    EXPECT_EQ(in_encoding(utf8, Encoding::gbk), in_gbk) << ::testing::PrintToString(utf8);
}

TEST(InQuotes, SpellsEveryControlByteAndCutsOnlyWhenAsked) {
  const std::string long_word(60, 'x');
  const std::pair<std::string, std::string> cases[] = {
      {"a\x7F"
       "b",
       "\"a\\x7Fb\""},
      {"\x1F ", "\"\\x1F \""},
      {long_word + "汉", "\"" + long_word + "汉\""},  // whole unless a cut is asked
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(in_quotes(text), shown);
  EXPECT_EQ(in_quotes("汉字", 1), "\"汉\"…");
  EXPECT_EQ(in_quotes("", 0), "\"\"");
  EXPECT_EQ(spelled("a\nb\x7F"), "a\\x0Ab\\x7F");
}

}  // namespace
