// SPDX-License-Identifier: MIT
// The report's numbers on small classes: ranks with ties, medians, the
// highest and lowest scores and the pass count, with nan, inf, negative
// scores, no courses and a single student; and a share as the page writes it.
#include "summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "lists.h"

namespace {

// Checks summarise, band_of and band_share against figures worked out by hand. Each table row is
// built into a TestList, whose head goes to summarise with the record and course counts, and the
// ranking, medians, extremes and pass counts that come back are compared exactly. The separate
// Summary tests cover what the table leaves out: totals, averages, odd scores and band counts.
// Many scores are chosen where single and double precision, or a number and nan, would give
// different answers.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One place in the expected ranking. Ranks repeat on a tie and then skip, as in 1, 1, 3, so the
// rank can differ from the place.
struct Ranked {
  int num;
  std::size_t rank;
};

struct CourseExpect {
  double median;  // nan: no score is a number
  float highest;
  float lowest;
  // A score of 60 passes and 59.5 does not; inf counts as a pass, nan and -inf do not.
  std::size_t passed;
};

struct RankCase {
  const char* what;
  // Also the number of scores in each row and of entries in `course`.
  int courses;
  std::vector<RecordRow> rows;
  std::vector<Ranked> ranked;  // the whole ranking, in order
  std::vector<CourseExpect> course;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's bytes.
void PrintTo(const RankCase& c, std::ostream* os) {
  *os << c.what;
}

class Summary : public ::testing::TestWithParam<RankCase> {};

TEST_P(Summary, RanksAndCourseFigures) {
  const RankCase& c = GetParam();
  TestList list(c.rows);
  // The cast is needed because braces refuse a narrowing conversion from size_t.
  ScoreFileClass loaded{list.head, static_cast<std::int32_t>(c.rows.size()), c.courses};
  ClassSummary s = summarise(loaded);
  // ASSERT, not EXPECT: a shorter ranking must end the test here, before the loop indexes past its
  // end.
  ASSERT_EQ(s.ranked.size(), c.ranked.size());
  for (std::size_t i = 0; i < c.ranked.size(); ++i) {
    EXPECT_EQ(s.ranked[i].record->num, c.ranked[i].num) << "place " << i + 1;
    EXPECT_EQ(s.ranked[i].rank, c.ranked[i].rank) << "place " << i + 1;
  }
  ASSERT_EQ(s.course.size(), c.course.size());
  for (std::size_t j = 0; j < c.course.size(); ++j) {
    const CourseSummary& k = s.course[j];
    const CourseExpect& e = c.course[j];
    SCOPED_TRACE("course " + std::to_string(j + 1));
    // nan equals nothing, itself included, so EXPECT_EQ on the median could not pass. The count of
    // numbers is checked instead, and the highest and lowest given in such a row are not compared.
    if (std::isnan(e.median)) {
      EXPECT_EQ(k.numbers, 0u);
    } else {
      EXPECT_EQ(k.median, e.median);
      EXPECT_EQ(k.highest, e.highest);
      EXPECT_EQ(k.lowest, e.lowest);
    }
    EXPECT_EQ(k.passed, e.passed);
  }
}

// In the first row 90, 80, 90, 70 rank as 1, 1, 3, 4, with a median of (80 + 90) / 2 = 85. With
// infinities the sorted scores are -inf, -5, 0, inf, so the median is (-5 + 0) / 2 = -2.5. Nan
// totals rank below the numbers and share one rank. The names become test names, so they must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, Summary,
    ::testing::Values(
        RankCase{"TiesShareARankAndKeepFileOrder",
                 1,
                 {{1, "a", {90}}, {2, "b", {80}}, {3, "c", {90}}, {4, "d", {70}}},
                 {{1, 1}, {3, 1}, {2, 3}, {4, 4}},
                 {{85, 90, 70, 4}}},
        RankCase{
            "ThreeEqualBelowTheTop",
            1,
            {{1, "a", {80}}, {2, "b", {100}}, {3, "c", {80}}, {4, "d", {59.5f}}, {5, "e", {80}}},
            {{2, 1}, {1, 2}, {3, 2}, {5, 2}, {4, 5}},
            {{80, 100, 59.5f, 4}}},
        RankCase{"TotalsOverCoursesInSinglePrecision",
                 2,
                 {{1, "a", {0.1f, 0.2f}}, {2, "b", {0.3f, 0}}, {3, "c", {60, -1}}},
                 // 0.1f + 0.2f is 0.3f in single precision (not in double).
                 {{3, 1}, {1, 2}, {2, 2}},
                 {{0.3f, 60, 0.1f, 1}, {0, 0.2f, -1, 0}}},
        RankCase{"NanTotalsLastAndTogether",
                 2,
                 {{1, "a", {kNan, 50}}, {2, "b", {10, 20}}, {3, "c", {kNan, 61}}},
                 {{2, 1}, {1, 2}, {3, 2}},
                 {{10, 10, 10, 0}, {50, 61, 20, 1}}},
        RankCase{"InfinitiesAndNegativeScores",
                 1,
                 {{1, "a", {kInf}}, {2, "b", {-5}}, {3, "c", {-kInf}}, {4, "d", {0}}},
                 {{1, 1}, {4, 2}, {2, 3}, {3, 4}},
                 {{-2.5, kInf, -kInf, 1}}},
        RankCase{"NegativeZeroTiesWithZero",
                 1,
                 {{1, "a", {-0.0f}}, {2, "b", {0}}},
                 {{1, 1}, {2, 1}},
                 {{0, 0, 0, 0}}},
        RankCase{"EveryScoreNan",
                 1,
                 {{1, "a", {kNan}}, {2, "b", {kNan}}},
                 {{1, 1}, {2, 1}},
                 {{kNan, 0, 0, 0}}},
        RankCase{"NoCourses",
                 0,
                 {{7, "a", {}}, {5, "b", {}}, {6, "c", {}}},
                 {{7, 1}, {5, 1}, {6, 1}},
                 {}},
        RankCase{"OneStudent",
                 3,
                 {{9, "a", {59.5f, 60, 100.5f}}},
                 {{9, 1}},
                 {{59.5, 59.5f, 59.5f, 0}, {60, 60, 60, 1}, {100.5, 100.5f, 100.5f, 1}}}),
    [](const auto& p) { return std::string(p.param.what); });

TEST(Summary, CourseTotalsAndAveragesAreSinglePrecision) {
  // 16777216 + 1 is lost in single precision, so the total stays 16777216
  // however many ones follow it; a double sum would reach 16777219.
  TestList list({{1, "a", {16777216}}, {2, "b", {1}}, {3, "c", {1}}, {4, "d", {1}}});
  ClassSummary s = summarise({list.head, 4, 1});
  EXPECT_EQ(s.course[0].total, 16777216.0f);
  // 16777216 / 4; the exact sum 16777219 would give 4194304.75.
  EXPECT_EQ(s.course[0].average, 4194304.0f);
  EXPECT_EQ(s.ranked[0].total, 16777216.0f);
  EXPECT_EQ(s.ranked[1].average, 1.0f);
}

TEST(Summary, StudentTotalsAreSinglePrecisionInCourseOrder) {
  // In single precision 16777216 + 1 + 1 stays 16777216; added in double and
  // rounded once it would be 16777218. Added the other way round it is 16777218.
  TestList list({{1, "a", {16777216, 1, 1}}, {2, "b", {1, 1, 16777216}}});
  ClassSummary s = summarise({list.head, 2, 3});
  // Student 2 adds 1 + 1 = 2 first, and 2 + 16777216 is exact in a float. Student 1 loses each 1
  // in turn, so scores that are equal on paper do not tie.
  EXPECT_EQ(s.ranked[0].record->num, 2);
  EXPECT_EQ(s.ranked[0].total, 16777218.0f);
  EXPECT_EQ(s.ranked[1].total, 16777216.0f);
  EXPECT_EQ(s.ranked[1].rank, 2u);
}

TEST(Summary, StudentAverageIsOverTheCourseCount) {
  TestList list({{1, "a", {70, 80, 91}}});
  ClassSummary s = summarise({list.head, 1, 3});
  EXPECT_EQ(s.ranked[0].total, 241.0f);
  // The expected value is divided in single precision as well, so both sides round alike and can
  // be compared exactly.
  EXPECT_EQ(s.ranked[0].average, 241.0f / 3.0f);
}

// The odd scores here are nan and both infinities; the 50 and the 70 are not listed. They come
// record by record, then by course, with courses counted from 0.
TEST(Summary, OddScoresListedInFileOrderWithTheirBand) {
  TestList list({{1, "a", {50, kNan}}, {2, "b", {-kInf, 70}}, {3, "c", {kInf, kNan}}});
  ClassSummary s = summarise({list.head, 3, 2});
  ASSERT_EQ(s.odd.size(), 4u);
  const int want[][3] = {{1, 1, 5}, {2, 0, 0}, {3, 0, 5}, {3, 1, 5}};  // num, course, band
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(s.odd[i].record->num, want[i][0]) << i;
    EXPECT_EQ(s.odd[i].course, want[i][1]) << i;
    EXPECT_EQ(s.odd[i].band, want[i][2]) << i;
  }
  // nan, -inf and inf in the bands as the statistics count them.
  EXPECT_EQ(s.course[0].bands[0], 2);
  // Course 0 holds 50, -inf and inf: the first two fall in band 0, inf in band 5.
  EXPECT_EQ(s.course[0].bands[5], 1);
  EXPECT_EQ(s.course[1].bands[2], 1);
  // Both nan scores of course 1 count in the top band, beside no real 100.
  EXPECT_EQ(s.course[1].bands[5], 2);
}

TEST(ShareText, AsTheStatisticsWriteIt) {
  EXPECT_EQ(share_text(1, 3), "33.33");
  EXPECT_EQ(share_text(2, 3), "66.67");
  EXPECT_EQ(share_text(0, 7), "0.00");
  EXPECT_EQ(share_text(1, 8), "12.50");
  EXPECT_EQ(share_text(5, 5), "100.00");
}

}  // namespace
