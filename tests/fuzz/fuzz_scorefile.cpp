// SPDX-License-Identifier: MIT
// The score-file reader on arbitrary file bytes, over a class already in
// memory. Either the load succeeds, giving a whole list that the counts
// describe, or it fails and the class in memory and its counts stay as they
// were. A loaded class that saving accepts must load back the same.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "capture.h"
#include "invariants.h"
#include "lists.h"
#include "student.h"

namespace {

void write_score_file(const std::uint8_t* data, std::size_t size) {
  std::ofstream out("student.txt", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  require(static_cast<bool>(out), "cannot write student.txt");
}

// Saving keeps whole numbers, rounded as "%.0f" rounds (to even on a tie).
bool saved_as(float before, float after) {
  if (std::isnan(before)) return std::isnan(after);
  return std::nearbyint(before) == after;
}

bool same_record(const Student& a, const Student& b, int courses) {
  if (a.num != b.num || std::strcmp(a.name, b.name) != 0) return false;
  for (int j = 0; j < courses; ++j)
    if (!saved_as(a.score[j], b.score[j])) return false;
  return saved_as(a.sum, b.sum);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fresh_dir();
  write_score_file(data, size);

  TestList before{{7, "Old", {50, 60, 70}, 180}, {8, "Two", {1, 2, 3}, 6}};
  int students = 2;
  int courses = 3;
  Student* head;
  {
    Console console;
    head = ReadfromFile(before.head, &students, &courses);
  }
  if (head == before.head) {
    require(students == 2 && courses == 3, "a failed load changed the counts");
    require_chain(head, 2);
    require(head == before.records[0] && head->next == before.records[1] && head->num == 7 &&
                std::strcmp(head->name, "Old") == 0,
            "a failed load changed the class in memory");
    return 0;
  }
  require(courses <= kMaxCourses, "course count above 6 loaded");
  require_chain(head, students);

  // Save what was loaded and load it again.
  std::string saved;
  {
    Console console;
    WritetoFile(head, students, courses);
    saved = console.output();
  }
  if (saved.find("\t\t\t输出成功!") != std::string::npos) {
    int students2 = -1;
    int courses2 = -1;
    Student* again;
    {
      Console console;
      again = ReadfromFile(nullptr, &students2, &courses2);
    }
    require(students2 == students && courses2 == courses, "a saved class loads other counts");
    require_chain(again, students);
    for (Student *a = head, *b = again; a != nullptr && b != nullptr; a = a->next, b = b->next)
      require(same_record(*a, *b, courses), "a saved record loads back otherwise");
    Freelist(again);
  }
  Freelist(head);
  return 0;
}
