// SPDX-License-Identifier: MIT
// The pieces the report page's files share: the Page being written, the
// numbers as the page spells them, and each section and chart, written in
// page.cpp (the frame), sections.cpp (the class's sections), charts.cpp (the
// SVG charts) and comparison.cpp (the two exams side by side).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "output.h"
#include "page.h"
#include "summary.h"

struct Comparison;

// The page goes into its Writer as it is made, so that no more than a line
// of it is held at once.
struct Page {
  Writer& out;
  const PageOptions& options;
  Page& operator<<(std::string_view s) {
    out.put(s);
    return *this;
  }
  Page& operator<<(long long v) {
    out.put_int(v);
    return *this;
  }
  // The name of course j (from 0) as the page shows it, escaped; past the
  // names given, "课程N".
  std::string course(int j) const;
};

// The numbers, each in one place.
std::string whole(float v);  // as the course totals of the menu show it: "%.0f"
std::string fixed(double v, int decimals);
std::string integer(long long v);
// A score or total as the file holds it: the shortest text that reads back
// as the same float ("85.5", "60", "inf", "nan").
std::string exact(float v);
// A median of -inf and inf is not a number: shown as the file's own nan is.
std::string median_text(double v);
// count of the class's `students` as a percentage, "12.5%".
std::string share(std::size_t count, std::int32_t students);
// A student's name for a note: number and name.
std::string who(const Student& s);

// The charts (charts.cpp).
void bar_chart(Page& p, const CourseSummary& k, std::int32_t students, int j);
void all_courses_chart(Page& p, const ClassSummary& c);
void histogram(Page& p, const ClassSummary& c);
void scatter(Page& p, const Comparison& m, int courses);

// The class's sections (sections.cpp), in the page's order; `number` is the
// heading's number of a section that may be left out.
void overview(Page& p, const ClassSummary& c);
void bands(Page& p, const ClassSummary& c);
void distribution(Page& p, const ClassSummary& c);
void transcript(Page& p, const ClassSummary& c);
void slips(Page& p, const ClassSummary& c, int number);

// The comparison with an earlier exam (comparison.cpp).
void comparison(Page& p, const ClassSummary& earlier, const ClassSummary& c, int number);
