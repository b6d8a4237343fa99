// SPDX-License-Identifier: MIT
// The numbers of a class report, worked out once from a loaded class: what
// the page shows, apart from how it shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "student.h"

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

// share_text: a share as the statistics write it, "%.2f" of the core's
// band_share, without the percent sign.
std::string share_text(std::int64_t count, std::int32_t students);

// summarise: the report's numbers for a loaded class. Throws std::bad_alloc
// when memory runs out, nothing else.
ClassSummary summarise(const ScoreFileClass& loaded);
