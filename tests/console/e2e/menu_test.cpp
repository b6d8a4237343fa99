// SPDX-License-Identifier: MIT
// The main loop as a user meets it: the menu screen, quitting, invalid choices.
#include <gtest/gtest.h>

#include <string>

#include "gbk.h"
#include "program.h"
#include "screens.h"

namespace {

using screens::menu;

TEST(Menu, EveryBoxRowIsThreeTabsAndSeventyEightBytes) {
  Outcome o = run_program("0\n");
  std::string shown = o.out;
  std::size_t rows = 0;
  // The search result is stored in `at` and tested in the same step, so the loop ends when no row
  // start is left.
  for (std::size_t at = 0; (at = shown.find("\t\t\t*", at)) != std::string::npos;) {
    std::size_t end = shown.find('\n', at);
    if (end == std::string::npos) break;
    std::string row = shown.substr(at, end - at);
    // A row without a closing star is not measured, but it is not counted either, so the total
    // below still exposes it. `row` holds at least the three tabs and a star, so back() is valid.
    if (row.back() == '*') {
      // Sizes are in GBK bytes, two to a Chinese character: 3 tabs + 78 = 81.
      EXPECT_EQ(row.size(), 81u) << readable(row);
      ++rows;
    }
    // Moving on to the newline keeps find from returning the same row forever.
    at = end;
  }
  // 16 box rows, the box's bottom edge and the farewell's two separators.
  EXPECT_EQ(rows, 19u);
}

// `shown` is the whole output, from the first menu to the farewell.
struct Session {
  const char* name;
  std::string typed;
  std::string shown;  // UTF-8
};

TEST(Menu, ChoicesOfTheMainLoop) {
  // One student with no courses is asked for two values, number and name, hence two indents.
  const std::string entry = screens::entry_heading() + screens::indent + screens::indent;
  // 4294967297 is 2^32 + 1: cut to 32 bits it would become 1 and open the entry.
  const Session sessions[] = {
      {"quit", "0\n", menu() + screens::farewell()},
      {"quit after spaces and blank lines", "  \n\n  0", menu() + screens::farewell()},
      {"fourteen is invalid", "14\n0\n",
       menu() + screens::invalid() + menu() + screens::farewell()},
      {"minus one is invalid", "-1\n0\n",
       menu() + screens::invalid() + menu() + screens::farewell()},
      {"a plus sign is allowed", "+11\n0\n", menu() + "\n\n\n" + menu() + screens::farewell()},
      {"two choices on one line", "11 0\n", menu() + "\n\n\n" + menu() + screens::farewell()},
      {"the student count on the choice's line", "1 1 0\n7 Al\n0\n",
       menu() + entry + menu() + screens::farewell()},
      {"end of input quits", "", menu() + screens::farewell()},
      {"text is an invalid choice and its line is dropped", "abc 0 0\n0\n",
       menu() + screens::invalid() + menu() + screens::farewell()},
      {"a choice beyond 32 bits is invalid", "4294967297\n0\n",
       menu() + screens::invalid() + menu() + screens::farewell()},
      {"a stray character before the end", "x",
       menu() + screens::invalid() + menu() + screens::farewell()},
      {"windows line ends", "14\r\n0\r\n",
       menu() + screens::invalid() + menu() + screens::farewell()},
  };
  for (const Session& s : sessions) {
    // Names the table row in a failure message, as all rows share these checks.
    SCOPED_TRACE(s.name);
    Outcome o = expect_session(s.typed, s.shown);
    EXPECT_FALSE(o.score_file.has_value()) << "nothing but choice 12 writes a file";
  }
}

}  // namespace
