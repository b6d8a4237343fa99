// SPDX-License-Identifier: MIT
// The program's screens as a user reads them, in UTF-8, with tabs and line
// feeds written out. Compare with gbk(...) of these.
#pragma once

#include <string>

namespace screens {

// Inline, so that they are ready before any test file's own globals that use them.
inline const std::string sep = "\t\t\t" + std::string(78, '*') + "\n";  // separator line
inline const std::string indent = "\t\t\t";                             // prompt indent
inline const std::string bad = "\t\t\t输入有误!\n";                     // the bad-input line

std::string menu();      // the whole menu screen, ending with the choice prompt
std::string farewell();  // what choice 0 writes after the cleared screen
std::string invalid();   // what an invalid choice writes
// Choice 1's lines before the records: the count dialogue and the heading.
std::string entry_heading();

}  // namespace screens
