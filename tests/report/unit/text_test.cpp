// SPDX-License-Identifier: MIT
// Texts on their way into the page: markup escaped, names from GBK with the
// bytes that are no GBK character spelled out, file names kept as UTF-8.
#include "text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gbk.h"

namespace {

struct TextCase {
  std::string in;
  std::string out;
};

TEST(HtmlEscaped, MarkupAndControlBytes) {
  const TextCase cases[] = {
      {"plain 中文", "plain 中文"},
      {"<script>&\"'", "&lt;script&gt;&amp;&quot;&#39;"},
      {"a\tb\nc\x01\x1F\x7F", "a\\x09b\\x0Ac\\x01\\x1F\\x7F"},
      {std::string("z\0y", 3), "z\\x00y"},
      {"&amp;", "&amp;amp;"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(html_escaped(c.in), c.out) << c.in;
}

TEST(NameText, GbkConvertedOtherBytesSpelledOut) {
  const TextCase cases[] = {
      {gbk("张三"), "张三"},
      {"Li", "Li"},
      {gbk("王") + "\x81", "王\\x81"},  // a lead byte with nothing after it
      {"\x81 A", "\\x81 A"},            // a lead byte before a byte that cannot follow it
      {"\xFF" + gbk("李"), "\\xFF李"},  // no GBK character starts with 0xFF
      {"\x80", "€"},                    // CP936's one single-byte extension
      {"a<b&\"c'", "a&lt;b&amp;&quot;c&#39;"},
      {gbk("李") + "\x1B[2J", "李\\x1B[2J"},  // a terminal's escape, shown, not obeyed
  };
  for (const TextCase& c : cases) {
    std::string got = name_text(c.in);
    EXPECT_EQ(got, c.out);
    EXPECT_TRUE(valid_utf8(got)) << got;
  }
}

TEST(PathText, Utf8KeptOtherBytesSpelledOut) {
  const TextCase cases[] = {
      {"班级/学生.txt", "班级/学生.txt"},
      {"\xFF"
       "a.txt",
       "\\xFFa.txt"},
      {gbk("班"), "\\xB0\\xE0"},
      {"<x>&.txt", "&lt;x&gt;&amp;.txt"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(path_text(c.in), c.out) << c.in;
}

}  // namespace

namespace {

// Text back from the page: references and \xNN escapes undone, each UTF-8
// character turned back into GBK.
std::string back_to_gbk(const std::string& shown) {
  std::string out;
  for (std::size_t i = 0; i < shown.size();) {
    if (shown.compare(i, 2, "\\x") == 0) {
      out += static_cast<char>(std::stoi(shown.substr(i + 2, 2), nullptr, 16));
      i += 4;
      continue;
    }
    bool reference = false;
    for (auto [from, to] : {std::pair<const char*, char>{"&amp;", '&'},
                            {"&lt;", '<'},
                            {"&gt;", '>'},
                            {"&quot;", '"'},
                            {"&#39;", '\''}}) {
      if (shown.compare(i, std::strlen(from), from) == 0) {
        out += to;
        i += std::strlen(from);
        reference = true;
        break;
      }
    }
    if (reference) continue;
    std::size_t n = 1;
    while (i + n < shown.size() && (static_cast<unsigned char>(shown[i + n]) & 0xC0) == 0x80) ++n;
    out += gbk(shown.substr(i, n));
    i += n;
  }
  return out;
}

TEST(NameText, AnyBytesComeOutAsSafeTextAndNoneIsDropped) {
  std::mt19937 rng(11);
  for (int round = 0; round < 20000; ++round) {
    std::string name(rng() % 12, '\0');
    for (char& c : name) {
      // Mostly the bytes of GBK characters, some ASCII and control bytes.
      const unsigned kind = rng() % 4;
      c = static_cast<char>(kind == 0 ? rng() % 0x80 : 0x80 + rng() % 0x80);
    }
    const std::string shown = name_text(name);
    ASSERT_TRUE(valid_utf8(shown)) << shown;
    for (char c : shown) {
      const auto u = static_cast<unsigned char>(c);
      ASSERT_TRUE(c != '<' && c != '>' && c != '"' && c != '\'' && u >= 0x20 && u != 0x7F)
          << "\"" << shown << "\" from " << ::testing::PrintToString(name);
    }
    // A backslash in the name itself would read back as an escape.
    if (name.find('\\') == std::string::npos) {
      ASSERT_EQ(back_to_gbk(shown), name) << shown;
    }
  }
}

TEST(DateText, ADayOfTheCalendarAsThePageWritesIt) {
  const TextCase cases[] = {
      {"2027-01-02", "2027年1月2日"},
      {"2027-12-31", "2027年12月31日"},
      {"2024-02-29", "2024年2月29日"},
      {"2000-02-29", "2000年2月29日"},
      {"0001-01-01", "1年1月1日"},
      {"9999-11-30", "9999年11月30日"},
      // Anything else is no date.
      {"2027-02-29", ""},
      {"1900-02-29", ""},
      {"2027-04-31", ""},
      {"2027-13-01", ""},
      {"2027-00-10", ""},
      {"2027-01-00", ""},
      {"0000-01-01", ""},
      {"2027-1-2", ""},
      {"2027/01/02", ""},
      {"20270102", ""},
      {"2027-01-02 ", ""},
      {"+027-01-02", ""},
      {"2027-0a-02", ""},
      {"", ""},
  };
  for (const TextCase& c : cases) EXPECT_EQ(date_text(c.in), c.out) << c.in;
}

TEST(CourseNames, SplitAtCommasAndEnumerationCommas) {
  const struct {
    std::string in;
    std::vector<std::string> names;
  } cases[] = {
      {"语文,数学,英语", {"语文", "数学", "英语"}},
      {"语文、数学、英语", {"语文", "数学", "英语"}},
      {"语文,数学、英语", {"语文", "数学", "英语"}},
      {"Chinese", {"Chinese"}},
      {" 语文 , 数学", {" 语文 ", " 数学"}},
      {"语文,,数学", {"语文", "", "数学"}},
      {"语文,", {"语文", ""}},
      {"，", {"，"}},  // a full-width comma is part of a name
  };
  for (const auto& c : cases) EXPECT_EQ(course_names(c.in), c.names) << c.in;
}

TEST(ArgumentUtf8, Utf8KeptGbkConverted) {
  const TextCase cases[] = {
      {"高一(3)班 期中考试", "高一(3)班 期中考试"},
      {gbk("高一(3)班 期中考试"), "高一(3)班 期中考试"},
      {gbk("语文、数学"), "语文、数学"},
      {"plain", "plain"},
      {"a\xFF", "a\\xFF"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(argument_utf8(c.in), c.out) << c.out;
}

}  // namespace
