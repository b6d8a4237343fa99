// SPDX-License-Identifier: MIT
// The numbers of a class report, worked out once from a loaded class: what
// the page shows, apart from how it shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "student.h"

inline constexpr int kBands = 6;  // <60, 60-69, 70-79, 80-89, 90-99, 100

// A score that is not a finite number (a hand-made file may hold inf or nan).
struct OddScore {
  const Student* record;
  std::size_t position;  // the record's place in the file, from 0
  int course;            // from 0
  float value;
  int band;  // the band the statistics count it in
};

struct CourseSummary {
  float total = 0;    // the scores added in file order, in single precision
  float average = 0;  // total / student count, in single precision
  // Over the scores that are numbers (not nan); `numbers` counts them.
  std::size_t numbers = 0;
  float highest = 0;
  float lowest = 0;
  double median = 0;           // the middle score, or the mean of the middle two
  std::size_t passed = 0;      // scores of 60 or more
  std::int32_t bands[kBands];  // as the statistics count them
};

struct StudentLine {
  const Student* record;
  float total;       // the scores added in course order, in single precision
  float average;     // total / course count, in single precision
  std::size_t rank;  // 1 for the highest total; equal totals share the rank
};

struct ClassSummary {
  std::int32_t students = 0;  // the header's count (the list holds that many)
  std::int32_t courses = 0;   // 0 to 6
  std::vector<CourseSummary> course;
  std::vector<StudentLine> ranked;  // highest total first, file order among equals
  std::vector<OddScore> odd;        // every non-finite score, in file order
};

// band_of: the band of the statistics: the first whose limit (60, 70, 80, 90,
// 100) the score is below, else the last (nan included, since it is below
// no limit). Cannot fail.
int band_of(float score);

// band_share: a band's share as the statistics write it, "%.2f" of
// count * 100 / students, without the percent sign.
std::string band_share(std::int32_t count, std::int32_t students);

// summarise: the report's numbers for a loaded class. Throws std::bad_alloc
// when memory runs out, nothing else.
ClassSummary summarise(const ScoreFileClass& loaded);
