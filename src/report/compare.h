// SPDX-License-Identifier: MIT
// Two exams of one class side by side: the students matched by number, the
// rank each had then and has now, who rose and who fell.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "summary.h"

// A student in both exams.
struct RankChange {
  const StudentLine* earlier;
  const StudentLine* later;
  long long change;  // places risen: the earlier rank less the later one
};

struct Comparison {
  std::vector<RankChange>
      both;  // the largest rise first; equal changes in the later ranking's order
  std::vector<std::size_t> rose;           // up to five of `both` that rose, the most first
  std::vector<std::size_t> fell;           // up to five of `both` that fell, the most first
  std::vector<const StudentLine*> joined;  // only in the later exam, in its ranking's order
  std::vector<const StudentLine*> left;    // only in the earlier exam, in its ranking's order
};

// compare: the later exam against the earlier one; each class's numbers must
// be its own (see repeated_number). Throws std::bad_alloc when memory runs
// out, nothing else.
Comparison compare(const ClassSummary& earlier, const ClassSummary& later);

// Two records of one class with the same number, by their places in the
// file (from 0).
struct RepeatedNumber {
  std::int32_t num;
  std::size_t first;
  std::size_t second;
};

// repeated_number: the first number that a class holds twice (the earliest
// second record), or none.
std::optional<RepeatedNumber> repeated_number(const ScoreFileClass& loaded);
