// SPDX-License-Identifier: MIT
#include "summary.h"

#include <algorithm>
#include <cmath>

#include "output.h"

namespace {

// The order of the ranking: totals from the highest down, a nan total after
// every number (it compares with none), so that the order is a strict weak
// one and equal totals stay together.
bool ranks_above(float a, float b) {
  if (std::isnan(a)) return false;
  return std::isnan(b) || a > b;
}

bool same_total(float a, float b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

// By selection: the middle element found in place, and for an even count
// the largest of those below it, without sorting the rest.
double median_of(std::vector<float>& values) {
  const std::size_t n = values.size();
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(n / 2);
  std::nth_element(values.begin(), middle, values.end());
  if (n % 2 == 1) return *middle;
  const float below = *std::max_element(values.begin(), middle);
  return (static_cast<double>(below) + *middle) / 2;
}

}  // namespace

std::string share_text(std::int64_t count, std::int32_t students) {
  std::string text;
  Writer w = Writer::to_string(&text);
  w.put_fixed(band_share(count, students), 2);
  return text;
}

ClassSummary summarise(const ScoreFileClass& loaded) {
  ClassSummary c;
  c.students = loaded.students;
  c.courses = courses_in_use(loaded.courses);
  std::vector<const Student*> records;
  for (const Student* s = loaded.head; s != nullptr; s = s->next) records.push_back(s);

  c.course.resize(static_cast<std::size_t>(c.courses));
  const std::array<float, kMaxCourses> totals = course_totals(loaded.head, c.courses);
  std::vector<float> numbers;
  numbers.reserve(records.size());
  for (int j = 0; j < c.courses; ++j) {
    CourseSummary& k = c.course[static_cast<std::size_t>(j)];
    std::fill(std::begin(k.bands), std::end(k.bands), 0);
    numbers.clear();
    for (std::size_t i = 0; i < records.size(); ++i) {
      const float v = records[i]->score[j];
      const int band = band_of(v);
      ++k.bands[band];
      if (!std::isfinite(v)) c.odd.push_back({records[i], i, j, v, band});
      if (std::isnan(v)) continue;
      numbers.push_back(v);
      k.passed += v >= 60;
    }
    k.total = totals[static_cast<std::size_t>(j)];
    k.average = k.total / static_cast<float>(c.students);
    k.numbers = numbers.size();
    if (!numbers.empty()) {
      k.highest = *std::max_element(numbers.begin(), numbers.end());
      k.lowest = *std::min_element(numbers.begin(), numbers.end());
      k.median = median_of(numbers);
    }
  }
  // Listed in file order, each student's courses in course order.
  std::stable_sort(c.odd.begin(), c.odd.end(),
                   [](const OddScore& a, const OddScore& b) { return a.position < b.position; });

  c.ranked.reserve(records.size());
  for (const Student* s : records) {
    const float total = student_total(*s, c.courses);
    c.ranked.push_back({s, total, total / static_cast<float>(c.courses), 0});
  }
  std::stable_sort(
      c.ranked.begin(), c.ranked.end(),
      [](const StudentLine& a, const StudentLine& b) { return ranks_above(a.total, b.total); });
  for (std::size_t i = 0; i < c.ranked.size(); ++i) {
    const bool tied = i > 0 && same_total(c.ranked[i].total, c.ranked[i - 1].total);
    c.ranked[i].rank = tied ? c.ranked[i - 1].rank : i + 1;
  }
  return c;
}
