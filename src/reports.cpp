// Reports: the listing, the searches, the totals and the score-band statistics.
#include <algorithm>

#include "console.h"
#include "student.h"

namespace {

// The record line: number, name, each score, total, and the average computed
// now from the total (never the stored `aver`), tab-separated, whole numbers.
void record_line(const Student& s, int courses) {
  Writer& w = screen();
  w.put("\t\t\t");
  w.put_int(s.num);
  w.put('\t');
  w.put(s.name);
  w.put('\t');
  for (int j = 0; j < std::min(courses, kMaxCourses); ++j) {
    w.put_fixed(s.score[j], 0);
    w.put('\t');
  }
  w.put_fixed(s.sum, 0);
  w.put('\t');
  w.put_fixed(s.sum / static_cast<float>(courses), 0);
  w.put('\n');
}

}  // namespace

void Print(Student* head, int, int courses) {
  if (head == nullptr) return;
  separator();
  for (const Student* s = head; s != nullptr; s = s->next) record_line(*s, courses);
  separator();
}

void Searchingnum(Student*, int, int) {}
void Searchingname(Student*, int, int) {}
void avgtotalofstd(Student*, int, int) {}
void avgtotalofcse(Student*, int, int) {}
void Datasanalysis(Student*, int, int) {}
