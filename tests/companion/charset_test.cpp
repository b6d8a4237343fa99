// SPDX-License-Identifier: MIT
// The text rules both companions keep: UTF-8 validity, and a name between
// the score file's GBK and UTF-8, with the bytes that are no character.
#include "charset.h"

#include <gtest/gtest.h>

#include <string>

#include "gbk.h"

namespace {

TEST(ValidUtf8, AcceptsUtf8AndNothingElse) {
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"Wang, 85", true},
      {"张三", true},
      {"\xC2\xA4", true},           // 2 bytes
      {"\xF0\x9F\x98\x80", true},   // 4 bytes
      {"\xEF\xBB\xBF", true},       // the byte-order mark
      {"\xED\x9F\xBF", true},       // U+D7FF, the last before the surrogates
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xD5\xC5\xC8\xFD", false},  // 张三 in GBK
      {"\x80", false},              // a stray continuation byte
      {"\xC0\xAF", false},          // overlong '/'
      {"\xC0\x80", false},          // overlong zero
      {"\xE0\x80\xAF", false},      // overlong '/'
      {"\xF0\x80\x80\xAF", false},  // overlong '/'
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xE5\xBC", false},          // cut short at the end
      {"\xE5\xBC"
       "a",
       false},  // cut short inside
      {"\xFF", false},
      {"a\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(valid_utf8(c.bytes), c.valid) << readable(c.bytes);
}

TEST(NameInUtf8, GbkConvertedOtherBytesSpelledAndRefused) {
  const struct {
    std::string gbk;
    std::string utf8;
    bool whole;
  } cases[] = {
      {gbk("张三"), "张三", true},
      {"Li", "Li", true},
      {"", "", true},
      {"\x80", "€", true},                     // CP936's one single-byte extension
      {gbk("王") + "\x81", "王\\x81", false},  // a lead byte with nothing after it
      {"\x81 A", "\\x81 A", false},            // a lead byte before a byte that cannot follow it
      {"\xFF" + gbk("李"), "\\xFF李", false},  // no GBK character starts with 0xFF
  };
  for (const auto& c : cases) {
    std::string out = "left over";
    EXPECT_EQ(name_in_utf8(c.gbk, out), c.whole) << c.utf8;
    EXPECT_EQ(out, c.utf8);
  }
}

TEST(NameInGbk, WhatGbkHoldsAndNothingElse) {
  std::string out;
  ASSERT_TRUE(name_in_gbk("欧阳 Li", out));
  EXPECT_EQ(out, gbk("欧阳 Li"));
  EXPECT_FALSE(name_in_gbk("\xF0\x9F\x98\x80", out));  // an emoji: GBK has none
  EXPECT_FALSE(name_in_gbk("\xE5\xBC", out));          // not UTF-8
}

}  // namespace
