// SPDX-License-Identifier: MIT
// The report page: one self-contained HTML document (UTF-8, inline CSS and
// SVG, no script, nothing fetched) that prints on A4.
#pragma once

#include <string>
#include <string_view>

#include "summary.h"

// report_page: the whole page for a class; `source` is the score file's name
// as the user gave it (shown on the page, escaped). An empty class, or one of
// no courses, gives a page that says so. Throws std::bad_alloc when memory
// runs out, nothing else.
std::string report_page(const ClassSummary& summary, std::string_view source);
