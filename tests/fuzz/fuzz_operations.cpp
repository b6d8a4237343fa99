// SPDX-License-Identifier: MIT
// The operations run in-process in the order the input says, on one class,
// with the rest of the input as the keyboard; after every operation the class
// is checked whole: the list holds exactly the student count of records (none
// below 1), each once, each name 1 to 11 bytes without white space, the course
// count at most 6, and an ordering keeps the same records.
//
// Input: the first byte is the number of operations, the next bytes name them
// (by their menu choice, modulo 14), the rest is what the keyboard delivers.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "capture.h"
#include "console.h"
#include "invariants.h"
#include "lists.h"
#include "student.h"

namespace {

// The class as the main loop holds it.
struct Class {
  Student* head = nullptr;
  int students = 0;
  int courses = 0;
};

// Choice 1 as the main loop runs it: the two counts, then the records; only a
// complete entry replaces the class.
void enter(Class& c) {
  std::int32_t n = 0;
  std::int32_t m = 0;
  if (!ask_int(n) || !ask_int(m, kMaxCourses)) return;
  Student* head = Constuct(n, m);
  if (head == nullptr && n >= 1) return;
  Freelist(c.head);
  c = {head, n, m};
}

std::vector<Student*> records_of(Student* head) {
  std::vector<Student*> all = in_order(head);
  std::sort(all.begin(), all.end());
  return all;
}

void order(Class& c, int choice) {
  std::vector<Student*> before = records_of(c.head);
  switch (choice) {
    case 4:
      c.head = dscdbyscore(c.head, c.students);
      break;
    case 5:
      c.head = ascdbyscore(c.head, c.students);
      break;
    case 6:
      c.head = Sortingnum(c.head);
      break;
    case 7:
      c.head = Sortingname(c.head, c.students);
      break;
  }
  require(records_of(c.head) == before, "an ordering changed the records of the list");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::size_t ops = std::min<std::size_t>(data[0], size - 1);
  std::string typed(reinterpret_cast<const char*>(data) + 1 + ops, size - 1 - ops);
  fresh_dir();
  Console console(typed);
  Class c;
  for (std::size_t i = 0; i < ops; ++i) {
    int choice = data[1 + i] % 14;
    switch (choice) {
      case 0:
        Print(c.head, c.students, c.courses);
        break;
      case 1:
        enter(c);
        break;
      case 2:
        avgtotalofstd(c.head, c.students, c.courses);
        break;
      case 3:
        avgtotalofcse(c.head, c.students, c.courses);
        break;
      case 8:
        Searchingnum(c.head, c.students, c.courses);
        break;
      case 9:
        Searchingname(c.head, c.students, c.courses);
        break;
      case 10:
        Datasanalysis(c.head, c.students, c.courses);
        break;
      case 11:
        Print(c.head, c.students, c.courses);
        break;
      case 12:
        WritetoFile(c.head, c.students, c.courses);
        break;
      case 13: {
        Student* loaded = ReadfromFile(c.head, &c.students, &c.courses);
        if (loaded != c.head) {
          Freelist(c.head);
          c.head = loaded;
        }
        break;
      }
      default:
        order(c, choice);
        break;
    }
    require(c.courses <= kMaxCourses,
            "course count above 6 after choice " + std::to_string(choice));
    require_chain(c.head, c.students);
  }
  Freelist(c.head);
  return 0;
}
