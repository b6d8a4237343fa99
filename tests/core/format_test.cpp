// SPDX-License-Identifier: MIT
// Numbers as text, both ways, against the C library: the Writer writes every
// number exactly as printf's "%.0f", "%.2f", "%d" and "%12s" would, and the
// value reader reads every score exactly as strtof (and so scanf's "%f") would.
#include <gtest/gtest.h>

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "console.h"

namespace {

std::string written_fixed(double v, int prec) {
  std::string out;
  Writer w = Writer::to_string(&out);
  w.put_fixed(v, prec);
  w.flush();
  return out;
}

std::string printf_fixed(double v, int prec) {
  std::string text(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.*f", prec, v)) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.*f", prec, v);
  text.pop_back();
  return text;
}

std::uint64_t bits_of(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

double double_from(std::uint64_t b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

float float_from(std::uint32_t b) {
  float v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// Compares put_fixed with printf for every value at each precision the
// commands use; reports the first few differences with the value's bits.
class FixedChecker {
 public:
  void check(double v) {
    for (int prec : {0, 1, 2}) {
      ++checked_;
      std::string ours = written_fixed(v, prec);
      std::string theirs = printf_fixed(v, prec);
      if (ours != theirs && ++failures_ <= 10) {
        ADD_FAILURE() << "%." << prec << "f of " << theirs << " (bits 0x" << std::hex << bits_of(v)
                      << std::dec << "): wrote \"" << ours << "\"";
      }
    }
  }
  ~FixedChecker() {
    EXPECT_EQ(failures_, 0) << "of " << checked_ << " conversions";
    EXPECT_GT(checked_, 0);
  }

 private:
  long checked_ = 0;
  long failures_ = 0;
};

TEST(PutFixed, SpecialValuesAsPrintfWritesThem) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  volatile float zero = 0;  // kept from folding: 0 / 0 as the program computes it
  FixedChecker c;
  for (double v : {0.0, -0.0, inf, -inf, nan, -nan, static_cast<double>(zero / zero),
                   static_cast<double>(1 / zero), static_cast<double>(-1 / zero),
                   double_from(0x7ff0000000000001),  // a signalling NaN
                   double_from(0xfff8000000000123)}) {
    c.check(v);
  }
  // What the record line shows for a course count of 0 is printf's text.
  EXPECT_EQ(written_fixed(static_cast<double>(zero / zero), 0),
            printf_fixed(static_cast<double>(zero / zero), 0));
  EXPECT_EQ(written_fixed(-0.0, 0), "-0");
  EXPECT_EQ(written_fixed(-0.4, 0), "-0");
  EXPECT_EQ(written_fixed(-0.001, 2), "-0.00");
}

TEST(PutFixed, HalfwayCasesRoundAsPrintfRoundsThem) {
  FixedChecker c;
  // Every exact half from -10^5 to 10^5, and halves of every size up to
  // 2^51, where a double still holds them: ties go to the even neighbour.
  for (int k = -100000; k <= 100000; ++k) c.check(k + 0.5);
  for (double k = 100001; k < 0x1p51; k = std::floor(k * 1.001) + 1) {
    c.check(k + 0.5);
    c.check(-k - 0.5);
  }
  // Exact halves where a double has no room left for them, or barely.
  for (double v : {0x1p52 - 0.5, 0x1p52 - 1.5, 0x1p53 - 1, 0x1p53, 0x1p53 + 2, 0x1p52 + 1,
                   -(0x1p52 - 0.5), 0x1p51 + 0.5, 0x1p51 + 1.5}) {
    c.check(v);
  }
  // Just beside the halves, and the quarters and eighths of "%.2f".
  for (int k = -2000; k <= 2000; ++k) {
    double half = k + 0.5;
    c.check(std::nextafter(half, -INFINITY));
    c.check(std::nextafter(half, INFINITY));
    c.check(k / 8.0);
    c.check(k + 0.005);
    c.check(k + 0.015);
    c.check(k + 0.125);
  }
  EXPECT_EQ(written_fixed(0.5, 0), "0");
  EXPECT_EQ(written_fixed(1.5, 0), "2");
  EXPECT_EQ(written_fixed(2.5, 0), "2");
  EXPECT_EQ(written_fixed(-2.5, 0), "-2");
  EXPECT_EQ(written_fixed(0.125, 2), "0.12");
  EXPECT_EQ(written_fixed(0.375, 2), "0.38");
}

TEST(PutFixed, ScoresTotalsAndAveragesAsTheProgramShowsThem) {
  FixedChecker c;
  // Scores typed with one or two decimals, as floats promoted to double, and
  // the totals and averages computed from them in single precision.
  for (int t = -2000; t <= 20000; ++t) {
    float score = static_cast<float>(t) / 100.0f;
    c.check(score);
    float sum = score * 6.0f + 0.3f;
    c.check(sum);
    c.check(sum / 6.0f);
    c.check(sum / 7.0f);
  }
  // The statistics' percentages: a count times 100 divided by the class size.
  for (int n = 1; n <= 300; ++n) {
    for (int count = 0; count <= n; ++count) c.check(count * 100.0 / n);
  }
}

TEST(PutFixed, EveryMagnitudeOfFloatAndDouble) {
  FixedChecker c;
  // Floats across every exponent, both signs, denormals and the largest
  // included: every 65537th bit pattern (a stride prime to every power of 2),
  // over a hundred values of every exponent.
  for (std::uint64_t b = 0; b < (std::uint64_t{1} << 32); b += 65537) {
    c.check(float_from(static_cast<std::uint32_t>(b)));
  }
  for (double v :
       {static_cast<double>(FLT_MAX), static_cast<double>(-FLT_MAX), static_cast<double>(FLT_MIN),
        static_cast<double>(FLT_TRUE_MIN), DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN, 1e15, 1e16,
        1e17, 1e22, 1e23, 9007199254740993.0, 123456789012.4, 99999999999.5, -9999999999.5}) {
    c.check(v);
  }
  // Doubles of every kind: random bit patterns (NaNs and infinities come up
  // too) and random values of every size up to 10^20.
  std::mt19937_64 rng(20240601);
  for (int i = 0; i < 20000; ++i) c.check(double_from(rng()));
  std::uniform_real_distribution<double> exponent(-30, 20);
  for (int i = 0; i < 100000; ++i) {
    double v = std::pow(10.0, exponent(rng));
    c.check(rng() % 2 ? v : -v);
  }
}

// The widest texts there are, at the most decimals put_fixed writes; a
// precision beyond that writes as many as that, and nothing past its buffer.
TEST(PutFixed, TheWidestTextsAndPrecisionsBeyondTheLast) {
  constexpr int most = Writer::kMaxPrecision;
  for (int prec : {most, most + 1, 17, 330}) {
    for (double v : {DBL_MAX, -DBL_MAX, -1.0 / 3, 0.1, DBL_TRUE_MIN}) {
      EXPECT_EQ(written_fixed(v, prec), printf_fixed(v, most)) << prec;
    }
  }
}

TEST(PutInt, AsPrintfWritesIt) {
  std::vector<std::int64_t> values = {0,   -1,        1,         9,         10,
                                      -10, INT32_MAX, INT32_MIN, INT64_MAX, INT64_MIN};
  std::mt19937_64 rng(7);
  for (int i = 0; i < 10000; ++i) {
    values.push_back(static_cast<std::int64_t>(rng()) >> (rng() % 63));
  }
  for (std::int64_t v : values) {
    std::string out;
    Writer w = Writer::to_string(&out);
    w.put_int(v);
    w.flush();
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, v);
    ASSERT_EQ(out, text);
  }
}

TEST(PutRight, AsPrintfsFieldWidthPadsIt) {
  for (const char* text : {"", "a", "Wang", "abcdefghijk", "abcdefghijkl", "abcdefghijklmn"}) {
    for (int width : {0, 1, 12}) {
      std::string out;
      Writer w = Writer::to_string(&out);
      w.put_right(text, width);
      w.flush();
      char expected[64];
      std::snprintf(expected, sizeof expected, "%*s", width, text);
      EXPECT_EQ(out, expected) << '"' << text << "\" in " << width;
    }
  }
}

// The score file's "%12.0f": the same text, right-aligned, also when it fills
// or overflows the 12 columns.
TEST(PutFixed, InAFieldWidthAsPrintfPadsIt) {
  const double values[] = {0.0,       -0.4,         85.4, -3.5,           99999997952.0,
                           1e11,      -9999999999., 1e15, 123456789012.5, INFINITY,
                           -INFINITY, NAN,          -NAN, 1e300};
  for (double v : values) {
    for (int width : {0, 12}) {
      std::string out;
      Writer w = Writer::to_string(&out);
      w.put_fixed(v, 0, width);
      w.flush();
      char expected[400];
      std::snprintf(expected, sizeof expected, "%*.0f", width, v);
      EXPECT_EQ(out, expected) << v << " in " << width;
    }
  }
}

// --- Reading -------------------------------------------------------------------

std::uint32_t bits_of(float v) {
  std::uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Reads `text` whole with the value reader and compares the float, bit for
// bit, with strtof's.
class ReadChecker {
 public:
  void check(const std::string& text) {
    ++checked_;
    Reader in = Reader::from_string(text);
    float ours = -12345.0f;
    Got got = read_float(in, ours, 0, true);
    float theirs = std::strtof(text.c_str(), nullptr);
    bool same = got == Got::value && in.pos == text.size() && bits_of(ours) == bits_of(theirs);
    if (!same && ++failures_ <= 10) {
      ADD_FAILURE() << '"' << text << "\": read " << ours << " (bits 0x" << std::hex
                    << bits_of(ours) << "), strtof " << theirs << " (bits 0x" << bits_of(theirs)
                    << std::dec << "), " << in.pos << " of " << text.size() << " characters taken";
    }
  }
  ~ReadChecker() {
    EXPECT_EQ(failures_, 0) << "of " << checked_ << " texts";
    EXPECT_GT(checked_, 0);
  }

 private:
  long checked_ = 0;
  long failures_ = 0;
};

// Every score from -100 to 1000 with up to two decimals, as people type them.
std::vector<std::string> every_score() {
  std::vector<std::string> scores;
  char text[32];
  for (int t = -10000; t <= 100000; ++t) {
    const char* sign = t < 0 ? "-" : "";
    int a = std::abs(t);
    std::snprintf(text, sizeof text, "%s%d.%02d", sign, a / 100, a % 100);
    scores.push_back(text);
    if (a % 10 == 0) {
      std::snprintf(text, sizeof text, "%s%d.%d", sign, a / 100, a % 100 / 10);
      scores.push_back(text);
    }
  }
  return scores;
}

TEST(ReadFloat, EveryScoreAsStrtofReadsIt) {
  ReadChecker c;
  for (const std::string& text : every_score()) c.check(text);
  for (const char* t : {"0", "-0", "+0", "-0.0", "+85.5", "100", ".5", "5.", "-.25", "007.50",
                        "0000000000000000000000001", "1.000000000000000000000001"}) {
    c.check(t);
  }
}

// Scores typed one after another, as a class is entered: the same texts come
// again and again, each one of a few characters, with others close by.
TEST(ReadFloat, ScoresTypedOneAfterAnotherAsStrtofReadsThem) {
  std::vector<std::string> scores = every_score();
  for (int t = 0; t <= 1000; t += 7) {
    scores.push_back("+" + std::to_string(t / 10) + "." + std::to_string(t % 10));
    scores.push_back(std::to_string(t) + "e-1");
    scores.push_back("0" + std::to_string(t));
  }
  std::string typed;
  for (int round = 0; round < 2; ++round)
    for (const std::string& text : scores) typed += text + (text.size() % 2 ? " " : "\n");
  Reader in = Reader::from_string(typed);
  long failures = 0;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& text : scores) {
      float ours = -12345.0f;
      ASSERT_EQ(read_float(in, ours), Got::value) << text;
      float theirs = std::strtof(text.c_str(), nullptr);
      if (bits_of(ours) != bits_of(theirs) && ++failures <= 10)
        ADD_FAILURE() << '"' << text << "\" in round " << round << ": read " << ours << ", strtof "
                      << theirs;
    }
  }
  EXPECT_EQ(failures, 0);
  float none = 0;
  EXPECT_EQ(read_float(in, none), Got::end);
}

TEST(ReadFloat, NumbersOfEveryShapeAsStrtofReadsThem) {
  ReadChecker c;
  // Where a whole number stops fitting a float's 24 bits, and 32 bits;
  // powers of ten at both ends of the exact range and beyond.
  for (const char* t : {"16777215",
                        "16777216",
                        "16777217",
                        "16777218",
                        "16777219",
                        "1677721.7",
                        "167772.17",
                        "33554433",
                        "0.0000000001",
                        "0.00000000001",
                        "1e10",
                        "1e11",
                        "16777216e10",
                        "16777217e-10",
                        "1677721.6e-9",
                        "3.4028235e38",
                        "3.4028236e38",
                        "3.5e38",
                        "1e39",
                        "-1e39",
                        "1.17549435e-38",
                        "1e-45",
                        "1.4e-45",
                        "7e-46",
                        "1e-50",
                        "-1e-50",
                        "1e-400",
                        "1e400",
                        "0e999999999999",
                        "1e+2",
                        "1E-2",
                        "12345678901234567890",
                        "4294967295",
                        "4294967296",
                        "4294967297",
                        "-4294967296",
                        "429496729.6e1",
                        "99999999999",
                        "0.1",
                        "0.2",
                        "0.3",
                        "2.675",
                        "1.005",
                        "85.4",
                        "72.6",
                        "99.95",
                        "inf",
                        "-inf",
                        "+INF",
                        "nan",
                        "-nan",
                        "NAN"}) {
    c.check(t);
  }
  // Random texts: up to 12 digits, the point anywhere, exponents near the
  // edges of the fast range, both signs.
  std::mt19937_64 rng(20240602);
  for (int i = 0; i < 300000; ++i) {
    std::string t;
    if (rng() % 2) t += rng() % 2 ? '-' : '+';
    int digits = 1 + static_cast<int>(rng() % 12);
    int point = static_cast<int>(rng() % (digits + 2)) - 1;  // -1: no point
    for (int d = 0; d < digits; ++d) {
      if (d == point) t += '.';
      t += static_cast<char>('0' + rng() % 10);
    }
    if (point == digits) t += '.';
    if (rng() % 3 == 0) {
      t += rng() % 2 ? 'e' : 'E';
      int e = static_cast<int>(rng() % 31) - 15;
      if (e >= 0 && rng() % 2) t += '+';
      t += std::to_string(e);
    }
    c.check(t);
  }
}

}  // namespace
