// SPDX-License-Identifier: MIT
// The menu choices run in-process in the order the input says, through the
// program's own run_choice, on one class, with the rest of the input as the
// keyboard; after every choice the class is checked whole: the list holds
// exactly the student count of records (none below 1), each once, each name 1
// to 11 bytes without white space, the course count at most 6; a choice other
// than an entry or a load keeps the same records, and only choice 0 ends the
// session, with the farewell.
//
// Input: the first byte is the number of choices, the next bytes name them
// (modulo 16: 14 and 15 are beyond the menu), the rest is what the keyboard
// delivers.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "capture.h"
#include "invariants.h"
#include "lists.h"
#include "screens.h"
#include "student.h"

namespace {

std::vector<Student*> records_of(Student* head) {
  std::vector<Student*> all = in_order(head);
  std::sort(all.begin(), all.end());
  return all;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::size_t choices = std::min<std::size_t>(data[0], size - 1);
  std::string typed(reinterpret_cast<const char*>(data) + 1 + choices, size - 1 - choices);
  fresh_dir();
  Console console(typed);
  Class c;
  for (std::size_t i = 0; i < choices; ++i) {
    const int choice = data[1 + i] % 16;
    const std::string which = "choice " + std::to_string(choice);
    const std::vector<Student*> before = records_of(c.head);
    const bool goes_on = run_choice(c, choice);
    require(c.courses <= kMaxCourses, "course count above 6 after " + which);
    require_chain(c.head, c.students);
    if (choice != 1 && choice != 13)
      require(records_of(c.head) == before, which + " changed the records of the list");
    require(goes_on == (choice != 0), which + (goes_on ? " went on" : " ended the session"));
    if (!goes_on) {
      require(ends_with(console.output(), screens::farewell()), "choice 0 without the farewell");
      break;
    }
  }
  Freelist(c.head);
  return 0;
}
