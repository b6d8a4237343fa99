// SPDX-License-Identifier: MIT
// The report page: one self-contained HTML document (UTF-8, inline CSS and
// SVG, no script, nothing fetched) that prints on A4.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "output.h"
#include "summary.h"

// What the page shows besides the class: every text UTF-8, escaped on the
// page.
struct PageOptions {
  std::string title;                 // the heading; empty: "班级成绩报告"
  std::string date;                  // as shown, "2027年1月2日"; empty: none
  std::vector<std::string> courses;  // the courses' names; past their end "课程N"
  // An earlier exam of the class, compared with this one when set; its
  // score file's name as the user gave it.
  const ClassSummary* earlier = nullptr;
  std::string_view earlier_source;
  bool slips = false;  // a slip for every student
};

// write_report_page: the whole page for a class into `out`, as it is made;
// `source` is the score file's name as the user gave it (shown on the page,
// escaped). An empty class, or one of no courses, gives a page that says so.
// Throws std::bad_alloc when memory runs out, nothing else.
void write_report_page(Writer& out, const ClassSummary& summary, std::string_view source,
                       const PageOptions& options = {});

// report_page: the same page as a string.
std::string report_page(const ClassSummary& summary, std::string_view source,
                        const PageOptions& options = {});
