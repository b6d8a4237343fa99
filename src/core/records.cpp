// SPDX-License-Identifier: MIT
// Records: the record list's primitives.
#include <new>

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

namespace {

// Builds a list of n records in creation order, handing each to `fill` once
// it is linked in (so an abandoned build releases it too). Null, with every
// record released, when memory runs out or `fill` gives up.
template <class Fill>
Student* build_list(int n, Fill fill) {
  Student* head = nullptr;
  Student** tail = &head;
  for (int i = 0; i < n; ++i) {
    Student* s = new_record();
    if (s != nullptr) {
      *tail = s;
      tail = &s->next;
    }
    if (s == nullptr || !fill(*s)) {
      Freelist(head);
      return nullptr;
    }
  }
  return head;
}

}  // namespace

Student* Constuct1(int n, int /*m*/) {
  return build_list(n, [](Student&) { return true; });
}
