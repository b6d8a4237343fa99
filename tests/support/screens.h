// The program's screens as a user reads them, in UTF-8, with tabs and line
// feeds written out. Compare with gbk(...) of these.
#pragma once

#include <string>

namespace screens {

extern const std::string sep;     // separator line, line feed included
extern const std::string indent;  // prompt indent
extern const std::string bad;     // the bad-input line

std::string menu();      // the whole menu screen, ending with the choice prompt
std::string farewell();  // what choice 0 writes after the cleared screen
std::string invalid();   // what an invalid choice writes
// Choice 1's lines before the records: the count dialogue and the heading.
std::string entry_heading();

}  // namespace screens
