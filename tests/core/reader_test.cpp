// SPDX-License-Identifier: MIT
// The one value reader: what each kind of read takes, what it leaves in the
// input, and what it refuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "capture.h"
#include "console.h"
#include "gbk.h"
#include "program.h"
#include "screens.h"

namespace {

std::string rest(Reader& in) {
  return in.buf.substr(in.pos);
}

struct IntCase {
  const char* input;
  int width;
  Got got;
  std::int32_t value;  // when got == value
  const char* rest;
};

TEST(ReadInt, TakesTheNumberAndLeavesTheRest) {
  const IntCase cases[] = {
      {"42", 0, Got::value, 42, ""},
      {"  \n\t-7 x", 0, Got::value, -7, " x"},
      {"+2\n", 0, Got::value, 2, "\n"},
      {"007", 0, Got::value, 7, ""},
      {"\r\n\v\f 5", 0, Got::value, 5, ""},
      {"12abc", 0, Got::value, 12, "abc"},
      {"101Wang", 0, Got::value, 101, "Wang"},
      {"2147483647", 0, Got::value, 2147483647, ""},
      {"-2147483648", 0, Got::value, INT32_MIN, ""},
      {"-0", 0, Got::value, 0, ""},
      // The 32-bit bound exactly, however many zeros lead.
      {"-2147483647", 0, Got::value, -2147483647, ""},
      {"+2147483647 ", 0, Got::value, 2147483647, " "},
      {"00000000002147483647", 0, Got::value, 2147483647, ""},
      {"-00000000002147483648\n", 0, Got::value, INT32_MIN, "\n"},
      {"-21474836480", 11, Got::value, INT32_MIN, "0"},
      // The score file's 12-character fields.
      {"000000000101x", 12, Got::value, 101, "x"},
      {"-00000000007 ", 12, Got::value, -7, " "},
      {"1234567890123", 12, Got::bad, 0, "3"},
      {"  12345678901", 12, Got::bad, 0, ""},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.input);
    Reader in = Reader::from_string(c.input);
    std::int32_t v = -99;
    EXPECT_EQ(read_int(in, v, c.width), c.got);
    if (c.got == Got::value) {
      EXPECT_EQ(v, c.value);
    }
    EXPECT_EQ(rest(in), c.rest);
  }
}

// Runs of white space of every length before a value, as the score file pads
// its fields and as people type.
TEST(ReadInt, SkipsWhiteSpaceOfEveryLength) {
  for (std::size_t n = 0; n <= 40; ++n) {
    for (const char* space : {" ", "\t", "\n "}) {
      std::string run;
      while (run.size() < n) run += space;
      run.resize(n);
      SCOPED_TRACE("\"" + run + "\"");
      Reader in = Reader::from_string(run + "-37 " + run);
      std::int32_t v = 0;
      EXPECT_EQ(read_int(in, v), Got::value);
      EXPECT_EQ(v, -37);
      EXPECT_EQ(rest(in), " " + run);
      EXPECT_EQ(read_int(in, v), Got::end);
    }
  }
}

TEST(ReadInt, RefusesWhatIsNoNumberOrDoesNotFit) {
  const IntCase cases[] = {
      {"2147483648", 0, Got::bad, 0, ""},
      {"-2147483649", 0, Got::bad, 0, ""},
      {"2147483649", 0, Got::bad, 0, ""},
      {"+2147483648", 0, Got::bad, 0, ""},
      // Ten times a bound: one more digit after a magnitude of exactly 2^31.
      {"-21474836480", 0, Got::bad, 0, ""},
      {"-21474836480 5", 12, Got::bad, 0, " 5"},
      {"21474836470", 0, Got::bad, 0, ""},
      {"21474836480", 0, Got::bad, 0, ""},
      {"-214748364800000", 0, Got::bad, 0, ""},
      {"00000000002147483648", 0, Got::bad, 0, ""},
      {"-00000000002147483649", 0, Got::bad, 0, ""},
      // 2^32 and around it: a magnitude kept in 32 bits would wrap round.
      {"4294967296", 0, Got::bad, 0, ""},
      {"-4294967296", 0, Got::bad, 0, ""},
      {"4294967297", 0, Got::bad, 0, ""},
      {"99999999999999999999999999 1", 0, Got::bad, 0, " 1"},
      // 2^64 + 5: a magnitude kept in 64 bits would wrap round to 5.
      {"18446744073709551621", 0, Got::bad, 0, ""},
      {"abc", 0, Got::bad, 0, "abc"},
      {"+x", 0, Got::bad, 0, "+x"},
      {"- 5", 0, Got::bad, 0, "- 5"},
      {"", 0, Got::end, 0, ""},
      {" \n\t ", 0, Got::end, 0, ""},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.input);
    Reader in = Reader::from_string(c.input);
    std::int32_t v = -99;
    EXPECT_EQ(read_int(in, v, c.width), c.got);
    EXPECT_EQ(v, -99) << "a refused read must not store a value";
    EXPECT_EQ(rest(in), c.rest);
  }
}

struct FloatCase {
  const char* input;
  int width;
  bool specials;
  Got got;
  float value;
  const char* rest;
};

TEST(ReadFloat, DecimalNumbersAsScanfTakesThem) {
  const FloatCase cases[] = {
      {"72.5", 0, false, Got::value, 72.5f, ""},
      {" -.5 ", 0, false, Got::value, -0.5f, " "},
      {"+1.", 0, false, Got::value, 1.0f, ""},
      {"85.4", 0, false, Got::value, 85.4f, ""},
      {"1e2x", 0, false, Got::value, 100.0f, "x"},
      {"2.5E-1", 0, false, Got::value, 0.25f, ""},
      {"12e", 0, false, Got::value, 12.0f, "e"},
      {"12e+", 0, false, Got::value, 12.0f, "e+"},
      {"12e+q", 0, false, Got::value, 12.0f, "e+q"},
      {"1.5.3", 0, false, Got::value, 1.5f, ".3"},
      {"0x10", 0, false, Got::value, 0.0f, "x10"},
      {"1e-50", 0, false, Got::value, 0.0f, ""},
      {"123456789012345", 12, false, Got::value, 123456789012.0f, "345"},
      // Around 2^24, where whole numbers stop being floats: ten times
      // 1677721.7 is 16777217, which no float holds, so it rounds once, to
      // 1677721.75, not first to 16777216 and then to 1677721.625.
      {"1677721.7 ", 0, false, Got::value, 1677721.7f, " "},
      {"1677721.7\n", 0, false, Got::value, 1677721.7f, "\n"},
      {"-1677721.7 5", 0, false, Got::value, -1677721.7f, " 5"},
      {"1677721.7", 12, true, Got::value, 1677721.7f, ""},
      {"16777217 ", 0, false, Got::value, 16777216.0f, " "},
      {"16777219\n", 0, false, Got::value, 16777220.0f, "\n"},
      {"1e39", 0, true, Got::value, INFINITY, ""},
      {"inf", 0, true, Got::value, INFINITY, ""},
      {"-INF 1", 0, true, Got::value, -INFINITY, " 1"},
      {"infinity", 0, true, Got::value, INFINITY, "inity"},
  };
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(c.input);
    Reader in = Reader::from_string(c.input);
    float v = -99;
    EXPECT_EQ(read_float(in, v, c.width, c.specials), c.got);
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(rest(in), c.rest);
  }
}

// Numbers of hundreds of digits, and some that only the digits far out decide.
std::vector<std::string> long_numbers() {
  const std::string zeros(300, '0');
  return {
      // 16777217 lies halfway between two floats: a non-zero digit far out
      // rounds it up, none leaves the tie, which goes to the even one.
      "16777217." + zeros + "1",
      "16777217." + zeros,
      "16777217" + zeros + "e-300",
      "16777217" + zeros + "1e-301",
      "0." + std::string(400, '0') + "1e401",
      std::string(300, '1') + "e-299",
      std::string(300, '9') + "e-262",
      "-" + std::string(25, '3') + "." + std::string(250, '7'),
      "0." + zeros,
      "." + zeros + "5e300",
      // Halfway between 1 and the float after it, then between 0 and the
      // smallest float (105 significant digits): only the digits far out
      // decide, so they must all be kept.
      "1.000000059604644775390625",
      "1.000000059604644775390625" + std::string(60, '0') + "1",
      "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094"
      "181060791015625e-46",
      "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094"
      "1810607910156250001e-46",
  };
}

// Numbers of hundreds of digits are read without being held whole; they must
// still round exactly as the C library rounds the whole text.
TEST(ReadFloat, LongNumbersRoundAsTheWholeText) {
  for (const std::string& text : long_numbers()) {
    SCOPED_TRACE(text);
    Reader in = Reader::from_string(text + " next");
    float v = 0;
    ASSERT_EQ(read_float(in, v), Got::value);
    float whole = std::strtof(text.c_str(), nullptr);
    EXPECT_EQ(std::memcmp(&v, &whole, sizeof v), 0) << v << " vs " << whole;
    EXPECT_EQ(rest(in), " next");
  }
}

// The same long numbers cut by the end of the first block read from a file,
// so that they are read on through the Reader with only their significant
// digits kept.
TEST(ReadFloat, LongNumbersRunningPastTheBlockRoundAsTheWholeText) {
  TempDir dir;
  for (const std::string& text : long_numbers()) {
    const float whole = std::strtof(text.c_str(), nullptr);
    for (std::size_t in_first : {std::size_t{1}, text.size() / 2, text.size() - 1}) {
      SCOPED_TRACE(text + ", the first block ends after " + std::to_string(in_first) + " bytes");
      const std::string path = dir.file("long");
      write_file(path, std::string(Reader::kBlock - in_first, ' ') + text + " 2.5\n");
      int fd = open(path.c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      Reader in = Reader::from_fd(fd);
      float v = 0;
      float next = 0;
      EXPECT_EQ(read_float(in, v), Got::value);
      EXPECT_EQ(read_float(in, next), Got::value);
      close(fd);
      EXPECT_EQ(std::memcmp(&v, &whole, sizeof v), 0) << v << " vs " << whole;
      EXPECT_EQ(next, 2.5f);
    }
  }
}

// Numbers at the edges of what a float holds exactly, read as the C library
// reads them whatever follows: the end of the input, white space, another
// value, or the end of the reader's block with the rest still to be read.
TEST(ReadFloat, NumbersAtTheEdgesOfExactFloatsRoundAsStrtof) {
  const std::string texts[] = {
      "1677721.7",   "1677721.6",   "-1677721.7",  "1677721.5",    "167772.17",      "16777.217",
      "1.6777217",   "0.16777217",  "16777215",    "16777216",     "16777217",       "16777218",
      "16777219",    "16777216.5",  "1677721.7e1", "16777217e-2",  "16777216e-10",   "16777217e-10",
      "16777216e10", "16777217e10", "1e10",        "1e11",         "1e-10",          "1e-11",
      "9999999.9",   "8388608.5",   "1.0000001",   "3.4028235e38", "1.17549435e-38",
  };
  const std::string followers[] = {"", " ", "\n", " 2.5", "\t\t2.5\n", "\r\n2.5"};
  TempDir dir;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const float expected = std::strtof(text.c_str(), nullptr);
    for (const std::string& after : followers) {
      SCOPED_TRACE("followed by \"" + after + "\"");
      // At the keyboard, and in a score file's 12-column field.
      for (int width : {0, 12}) {
        if (width > 0 && text.size() > static_cast<std::size_t>(width)) continue;
        Reader in = Reader::from_string(text + after);
        float v = 0;
        ASSERT_EQ(read_float(in, v, width, width > 0), Got::value);
        EXPECT_EQ(std::memcmp(&v, &expected, sizeof v), 0) << v << " vs " << expected;
        EXPECT_EQ(rest(in), after);
      }
    }
    // The block read from a file ends inside the number, or just after it.
    for (std::size_t in_first = 1; in_first <= text.size(); ++in_first) {
      SCOPED_TRACE("the first block ends after " + std::to_string(in_first) + " bytes of it");
      const std::string path = dir.file("at-the-edge");
      write_file(path, std::string(Reader::kBlock - in_first, ' ') + text + " 2.5\n");
      int fd = open(path.c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      Reader in = Reader::from_fd(fd);
      float v = 0;
      float next = 0;
      EXPECT_EQ(read_float(in, v), Got::value);
      EXPECT_EQ(read_float(in, next), Got::value);
      close(fd);
      EXPECT_EQ(std::memcmp(&v, &expected, sizeof v), 0) << v << " vs " << expected;
      EXPECT_EQ(next, 2.5f);
    }
  }
}

TEST(ReadFloat, NanOnlyInTheScoreFile) {
  for (const char* text : {"nan", "-nan", "NaN"}) {
    Reader in = Reader::from_string(text);
    float v = 0;
    EXPECT_EQ(read_float(in, v, 12, true), Got::value) << text;
    EXPECT_TRUE(std::isnan(v)) << text;
    EXPECT_EQ(std::signbit(v), text[0] == '-') << text;
  }
}

TEST(ReadFloat, RefusesWhatIsNoNumberOrNotFinite) {
  const FloatCase cases[] = {
      {".", 0, false, Got::bad, 0, "."},     {"-.e5", 0, false, Got::bad, 0, "-.e5"},
      {"abc", 0, false, Got::bad, 0, "abc"}, {"inf", 0, false, Got::bad, 0, "inf"},
      {"nan", 0, false, Got::bad, 0, "nan"}, {"1e39", 0, false, Got::bad, 0, ""},
      {"-1e39", 0, false, Got::bad, 0, ""},  {"   ", 0, false, Got::end, 0, ""},
  };
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(c.input);
    Reader in = Reader::from_string(c.input);
    float v = -99;
    EXPECT_EQ(read_float(in, v, c.width, c.specials), c.got);
    EXPECT_EQ(v, -99);
    EXPECT_EQ(rest(in), c.rest);
  }
}

TEST(ReadWord, TakesOneWordKeepsABoundedPrefix) {
  struct Case {
    const char* input;
    int width;
    std::size_t keep;
    const char* word;
    std::size_t length;
    const char* rest;
  };
  const Case cases[] = {
      {"  Wang rest", 0, 64, "Wang", 4, " rest"},
      {"a\tb", 0, 64, "a", 1, "\tb"},
      {"name\r\n", 0, 64, "name", 4, "\r\n"},
      {"abcdefghijklmn", 12, 64, "abcdefghijkl", 12, "mn"},
      {"abcdefghijklmnopqrst x", 0, 12, "abcdefghijkl", 20, " x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Reader in = Reader::from_string(c.input);
    std::string word;
    std::size_t length = 0;
    EXPECT_EQ(read_word(in, word, length, c.width, c.keep), Got::value);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(rest(in), c.rest);
  }
  Reader empty = Reader::from_string(" \n");
  std::string word;
  std::size_t length = 0;
  EXPECT_EQ(read_word(empty, word, length), Got::end);
}

TEST(DropLine, DropsUpToAndIncludingTheLineFeed) {
  Reader in = Reader::from_string("abc def\nnext");
  drop_line(in);
  EXPECT_EQ(rest(in), "next");
  drop_line(in);
  EXPECT_EQ(rest(in), "");
  EXPECT_EQ(in.peek(), -1);
}

// The keyboard dialogue: a bad value is reported, its line dropped, and the
// same value asked for again.
TEST(Ask, ReportsBadValuesAndAsksAgain) {
  const std::string prompt = gbk(screens::indent);
  const std::string bad = gbk(screens::bad);
  {
    Console console("x 9\n-3 y\n");
    std::int32_t v = 0;
    EXPECT_TRUE(ask_int(v));
    EXPECT_EQ(v, -3);
    EXPECT_TRUE(SameBytes(console.output(), prompt + bad + prompt));
    EXPECT_EQ(console.unread(), " y\n");
  }
  {
    Console console("7\n6\n");
    std::int32_t v = 0;
    EXPECT_TRUE(ask_int(v, 6));
    EXPECT_EQ(v, 6);
    EXPECT_TRUE(SameBytes(console.output(), prompt + bad + prompt));
  }
  {
    Console console("1e39 5\n72.5");
    float v = 0;
    EXPECT_TRUE(ask_float(v));
    EXPECT_EQ(v, 72.5f);
  }
}

TEST(Ask, NamesUpToElevenBytes) {
  char name[12] = "";
  {
    Console console("abcdefghijkl more\nabcdefghijk\n");
    EXPECT_TRUE(ask_name(name));
    EXPECT_STREQ(name, "abcdefghijk");
    EXPECT_TRUE(SameBytes(console.output(), gbk(screens::indent + screens::bad + screens::indent)));
  }
  {
    // Five Chinese characters are 10 GBK bytes and fit; six (12 bytes) do not.
    Console console(gbk("张三李四王五\n张三李四王\n"));
    EXPECT_TRUE(ask_name(name));
    EXPECT_EQ(std::string(name), gbk("张三李四王"));
  }
}

TEST(Ask, ANameWithAZeroByteIsBad) {
  // Kept, it would show and save as a name cut short, or as no name at all.
  for (std::string typed : {std::string("\0\0 x\nok\n", 8), std::string("a\0b\nok\n", 7)}) {
    Console console(typed);
    char name[12] = "";
    EXPECT_TRUE(ask_name(name));
    EXPECT_STREQ(name, "ok");
    EXPECT_TRUE(SameBytes(console.output(), gbk(screens::indent + screens::bad + screens::indent)));
  }
}

TEST(Ask, EndOfInputEndsTheDialogue) {
  Console console("  \n");
  std::int32_t v = 0;
  float f = 0;
  char name[12];
  EXPECT_FALSE(ask_int(v));
  EXPECT_FALSE(ask_float(f));
  EXPECT_FALSE(ask_name(name));
  // A stray character before the end is a bad value; then the end is met.
  Console stray("x");
  EXPECT_FALSE(ask_int(v));
  EXPECT_TRUE(SameBytes(stray.output(), gbk(screens::indent + screens::bad + screens::indent)));
}

}  // namespace
