// Records: the record list and the entry of a whole class from the keyboard.
#include <algorithm>
#include <new>

#include "console.h"
#include "student.h"

Student* new_record() {
  // Value-initialised: sum and aver start at 0, next at null.
  return new (std::nothrow) Student{};
}

void Freelist(Student* head) {
  while (head != nullptr) {
    Student* next = head->next;
    delete head;
    head = next;
  }
}

Student* Constuct(int n, int m) {
  m = std::min(m, kMaxCourses);
  Student* head = nullptr;
  Student** tail = &head;
  for (int i = 0; i < n; ++i) {
    Student* s = new_record();
    if (s == nullptr) {
      Freelist(head);
      return nullptr;
    }
    // Linked before it is filled, so an abandoned entry releases it too.
    *tail = s;
    tail = &s->next;
    bool whole = ask_int(s->num) && ask_name(s->name);
    for (int j = 0; whole && j < m; ++j) whole = ask_float(s->score[j]);
    if (!whole) {
      Freelist(head);
      return nullptr;
    }
  }
  return head;
}

Student* Constuct1(int n, int /*m*/) {
  Student* head = nullptr;
  Student** tail = &head;
  for (int i = 0; i < n; ++i) {
    Student* s = new_record();
    if (s == nullptr) {
      Freelist(head);
      return nullptr;
    }
    *tail = s;
    tail = &s->next;
  }
  return head;
}
