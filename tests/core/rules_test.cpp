// SPDX-License-Identifier: MIT
// The rules every command shares, at their edges: the course limit, the name,
// the score file's 12-column field; and the score file read a record at a
// time, as the load and student-csv's export read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core.h"
#include "gbk.h"
#include "opens.h"
#include "program.h"

namespace {

using namespace std::string_literals;

TEST(Rules, AClassHasSixCoursesAtMostAndUsesNoneBelowOne) {
  const struct {
    int courses;
    bool fits;
    int used;
  } cases[] = {
      {INT_MIN, true, 0}, {-3, true, 0}, {0, true, 0},        {1, true, 1},
      {6, true, 6},       {7, false, 6}, {INT_MAX, false, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.courses);
    EXPECT_EQ(courses_fit(c.courses), c.fits);
    EXPECT_EQ(courses_in_use(c.courses), c.used);
  }
}

TEST(Rules, ANameIsElevenBytesAtMostWithoutAZeroByte) {
  const std::pair<std::string, bool> cases[] = {
      {"A", true},
      {"ABCDEFGHIJK", true},
      {"ABCDEFGHIJKL", false},  // no room left for the terminating zero
      {gbk("一二三四五") + "K", true},
      {gbk("一二三四五六"), false},
      {"AB\0C"s, false},
      {"ABCDEFGHIJ\0"s, false},  // 11 bytes, the last a zero
      {"\0"s, false},
  };
  for (const auto& [name, fits] : cases) EXPECT_EQ(name_fits(name), fits) << readable(name);
}

TEST(Rules, ARecordsNameEndsAtItsZero) {
  Student s{};
  std::string("Wang").copy(s.name, 4);
  EXPECT_EQ(name_of(s), "Wang");
  std::string("ABCDEFGHIJK").copy(s.name, 11);
  EXPECT_EQ(name_of(s), "ABCDEFGHIJK");
}

// Single precision, in course order: 1e8 + 1 is 1e8 again in a float, so
// the order decides what the total is; the courses past the count are not
// added.
TEST(Rules, AStudentsTotalAddsTheScoresInUseInCourseOrderInAFloat) {
  const struct {
    std::array<float, 6> scores;
    int courses;
    float total;
  } cases[] = {
      {{1e8f, 1, -1e8f, 0, 0, 0}, 3, 0},
      {{1e8f, -1e8f, 1, 0, 0, 0}, 3, 1},
      {{85.5f, 90, 7, 1000, 0, 0}, 3, 182.5f},
      {{85.5f, 90, 7, 1000, 0, 0}, 0, 0},
      {{1, 2, 3, 4, 5, 6}, 9, 21},
  };
  for (const auto& c : cases) {
    Student s{};
    std::copy(c.scores.begin(), c.scores.end(), s.score);
    EXPECT_EQ(student_total(s, c.courses), c.total) << c.scores[0] << " " << c.courses;
  }
  Student odd{};
  odd.score[0] = std::numeric_limits<float>::infinity();
  odd.score[1] = -std::numeric_limits<float>::infinity();
  EXPECT_TRUE(std::isnan(student_total(odd, 2)));
}

TEST(Rules, ACoursesTotalAddsItsScoresInListOrderInAFloat) {
  Student a{}, b{}, c{};
  a.next = &b;
  b.next = &c;
  const float first[] = {1e8f, 1, -1e8f};  // 0 in this order, 1 in another
  const float second[] = {10, 20.5f, 30};
  Student* list[] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    list[i]->score[0] = first[i];
    list[i]->score[1] = second[i];
    list[i]->score[2] = 99;  // beyond the two courses in use
  }
  const std::array<float, kMaxCourses> totals = course_totals(&a, 2);
  std::array<float, kMaxCourses> want{};
  want[0] = 0;
  want[1] = 60.5f;
  EXPECT_EQ(totals, want);
  EXPECT_EQ(course_totals(nullptr, 3), (std::array<float, kMaxCourses>{}));
}

TEST(Rules, ALimitOpensItsBandAndNanFallsInTheLast) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct {
    float score;
    int band;
  } cases[] = {{-1e9f, 0}, {-kInf, 0}, {59.99f, 0}, {60, 1},   {69.5f, 1}, {70, 2},
               {79.9f, 2}, {80, 3},    {89.99f, 3}, {90, 4},   {99.9f, 4}, {100, 5},
               {150, 5},   {kInf, 5},  {kNan, 5},   {-0.0f, 0}};
  for (const auto& c : cases) EXPECT_EQ(band_of(c.score), c.band) << c.score;
}

TEST(Rules, EachBandsLabelNamesTheScoresBandOfPutsInIt) {
  // The lowest and highest whole score of each band, as its label reads.
  const struct {
    float low, high;
    std::string_view label;
  } bands[kBands] = {{0, 59, "<60"},    {60, 69, "60-69"}, {70, 79, "70-79"},
                     {80, 89, "80-89"}, {90, 99, "90-99"}, {100, 100, "100"}};
  for (int b = 0; b < kBands; ++b) {
    const auto& want = bands[b];
    EXPECT_EQ(band_label(b), want.label);
    EXPECT_EQ(band_of(want.low), b) << want.label;
    EXPECT_EQ(band_of(want.high), b) << want.label;
  }
}

TEST(Rules, ABandsShareIsItsCountInPercentOfTheStudents) {
  EXPECT_EQ(band_share(1, 3), 100.0 / 3);
  EXPECT_EQ(band_share(5, 5), 100.0);
  EXPECT_EQ(band_share(0, 7), 0.0);
  EXPECT_EQ(band_share(3, 8), 37.5);
  // Beyond 32 bits of count * 100, as a class of 10^8 has.
  EXPECT_EQ(band_share(100000000, 100000000), 100.0);
}

// What "%.0f" writes is the nearest whole number: a value just inside the
// limit rounds to it, half past it rounds beyond.
TEST(Rules, AFieldHoldsElevenCharactersOfItsTwelveColumns) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<double, bool> cases[] = {
      {0.0, true},
      {99999999999.0, true},
      {99999999999.4, true},
      {99999999999.5, false},
      {100000000000.0, false},
      {-9999999999.0, true},
      {-9999999999.4, true},
      {-9999999999.5, false},
      {-10000000000.0, false},
      {inf, true},
      {-inf, true},
      {std::nan(""), true},
  };
  for (const auto& [v, fits] : cases) EXPECT_EQ(field_fits(v), fits) << std::to_string(v);
}

// --- The score file a record at a time -----------------------------------------

class Reading : public ::testing::Test {
 protected:
  // A score file of these bytes in the test's directory, by its path.
  std::string file(const std::string& name, const std::string& bytes) {
    write_file(dir_.file(name), bytes);
    return dir_.file(name);
  }

 private:
  TempDir dir_;
};

// The format over any Reader: here a string's.
TEST_F(Reading, TheHeaderThenOneRecordAtATime) {
  Reader text = Reader::from_string(
      "2\t2\n"
      "         101        Wang          85          90         175          88\n"
      "         102          Li          60        72.5       132.5          66\n");
  ScoreFileReader in(text);
  ASSERT_EQ(in.header(), ScoreFileFault::none);
  EXPECT_EQ(in.students, 2);
  EXPECT_EQ(in.courses, 2);
  Student s;
  ASSERT_EQ(in.next(s), ScoreFileFault::none);
  EXPECT_EQ(s.num, 101);
  EXPECT_STREQ(s.name, "Wang");
  EXPECT_EQ(s.score[1], 90.0f);
  EXPECT_EQ(s.aver, 88.0f);
  ASSERT_EQ(in.next(s), ScoreFileFault::none);
  EXPECT_EQ(s.num, 102);
  EXPECT_STREQ(s.name, "Li");
  EXPECT_EQ(s.score[1], 72.5f);
  EXPECT_EQ(s.sum, 132.5f);
  EXPECT_EQ(s.next, nullptr);
  EXPECT_EQ(in.next(s), ScoreFileFault::ended);
  EXPECT_FALSE(in.read_failed());
}

// The reader stops where the load stops, for the same reason, on the same
// line, whether it reads a string or a file, and the file is opened once.
TEST_F(Reading, RefusesWhatTheLoadRefusesOnItsLine) {
  // 2000 records of 121 bytes fill several of the Reader's blocks, so that a
  // refusal far in counts the lines of blocks already dropped.
  std::string records;
  const int many = 2000;
  for (int i = 0; i < many; ++i)
    records +=
        "           7        Wang          85          90          85"
        "          90          85          90         525        87.5\n";
  const struct {
    const char* what;
    std::string bytes;
    ScoreFileFault fault;
    int line;
  } cases[] = {
      {"no header", "two\t3\n", ScoreFileFault::header, 1},
      {"seven courses", "1\t7\n", ScoreFileFault::too_many_courses, 1},
      {"a bad field", "2\t1\n7 A 1 1 1\n8 B x 1 1\n", ScoreFileFault::bad_field, 3},
      {"a long name", "1\t1\n\n7 ABCDEFGHIJKL 1 1 1\n", ScoreFileFault::long_name, 3},
      {"a zero byte in a name", "1\t1\n7 A\0B 1 1 1\n"s, ScoreFileFault::long_name, 2},
      {"fewer records than promised", "3\t1\n7 A 1 1 1\n8 B 1 1 1\n", ScoreFileFault::ended, 4},
      {"a bad field blocks in", std::to_string(many + 1) + "\t6\n" + records + "8 B 1 1 x\n",
       ScoreFileFault::bad_field, many + 2},
      {"the end blocks in", std::to_string(many + 1) + "\t6\n" + records, ScoreFileFault::ended,
       many + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = file("student.txt", c.bytes);
    Reader text = Reader::from_string(c.bytes);
    Reader buffer = Reader::from_fd(-1);
    SeenOpens opens;
    {
      ScoreFileOpen opened(path.c_str(), buffer);
      ASSERT_TRUE(opened.opened());
      for (Reader* from : {&text, &buffer}) {
        ScoreFileReader in(*from);
        ScoreFileFault fault = in.header();
        Student s;
        for (std::int32_t i = 0; fault == ScoreFileFault::none && i < in.students; ++i)
          fault = in.next(s);
        EXPECT_EQ(fault, c.fault);
        EXPECT_EQ(in.line(), c.line);
      }
    }
    ScoreFileClass loaded;
    int load_line = -1;
    EXPECT_EQ(load_score_file(path.c_str(), buffer, loaded, load_line), c.fault);
    EXPECT_EQ(load_line, c.line);
    EXPECT_EQ(opens.paths, std::vector<std::string>(2, path)) << "one open each";
  }
}

TEST_F(Reading, AFileThatCannotBeOpenedHasNoLine) {
  const std::string path = file("student.txt", "1\t1\n") + ".missing";
  Reader buffer = Reader::from_fd(-1);
  EXPECT_FALSE(ScoreFileOpen(path.c_str(), buffer).opened());
  ScoreFileClass loaded;
  int line = -1;
  EXPECT_EQ(load_score_file(path.c_str(), buffer, loaded, line), ScoreFileFault::not_opened);
  EXPECT_EQ(line, 0);
}

// The buffer is the caller's: the same Reader reads one file after another,
// each from its start, and two open at once each read their own.
TEST_F(Reading, EachReaderReadsTheFileOpenedIntoIt) {
  const std::string first = file("first.txt", "2\t1\n1 A 10 10 10\n2 B 20 20 20\n");
  const std::string second = file("second.txt", "1\t0\n3 C 0 0\n");
  Reader buffer_a = Reader::from_fd(-1);
  Reader buffer_b = Reader::from_fd(-1);
  ScoreFileOpen opened_a(first.c_str(), buffer_a);
  ScoreFileReader a(buffer_a);
  ASSERT_EQ(a.header(), ScoreFileFault::none);
  Student s;
  ASSERT_EQ(a.next(s), ScoreFileFault::none);
  EXPECT_STREQ(s.name, "A");
  for (int round = 0; round < 2; ++round) {
    ScoreFileOpen opened_b(second.c_str(), buffer_b);
    ScoreFileReader b(buffer_b);
    ASSERT_EQ(b.header(), ScoreFileFault::none);
    EXPECT_EQ(b.students, 1);
    ASSERT_EQ(b.next(s), ScoreFileFault::none);
    EXPECT_STREQ(s.name, "C");
    EXPECT_EQ(b.next(s), ScoreFileFault::ended);
    EXPECT_EQ(b.line(), 3);
  }
  ASSERT_EQ(a.next(s), ScoreFileFault::none);
  EXPECT_STREQ(s.name, "B");
  EXPECT_EQ(s.score[0], 20.0f);
  EXPECT_EQ(a.next(s), ScoreFileFault::ended);
  EXPECT_EQ(a.line(), 4);
}

}  // namespace
