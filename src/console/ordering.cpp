// SPDX-License-Identifier: MIT
// Ordering: the four orderings of the record list, by relinking alone. No
// record is copied, moved or changed except for its `next` link.
#include <cstring>

#include "student.h"

namespace {

// exchange_sort: a bubble sort over the links. Each pass walks the pairs (A, B)
// up to the pass bound and swaps a pair only when out_of_order(A, B) holds, so
// records that compare equal never pass each other. The next pass stops at the
// record that moved back last, since everything from it on is in place; a pass
// without an exchange ends the sort. A temporary head record in front of the
// first record gives every record a predecessor to relink; only its `next` is
// used. Null stays null. This function can't fail.
template <typename OutOfOrder>
Student* exchange_sort(Student* head, OutOfOrder out_of_order) {
  if (head == nullptr) return nullptr;
  Student temp{};
  temp.next = head;
  Student* bound = nullptr;  // first record of the part already in place
  while (bound != &temp) {
    Student* at = &temp;
    Student* last_moved = &temp;
    for (;;) {
      Student* a = at->next;
      Student* b = a->next;
      if (b == bound) break;
      if (out_of_order(*a, *b)) {
        a->next = b->next;
        b->next = a;
        at->next = b;
        last_moved = a;
      }
      at = at->next;
    }
    bound = last_moved;
  }
  return temp.next;
}

}  // namespace

// dscdbyscore: relink by `sum`, highest first; equal totals keep their order,
// a NaN total neither moves nor is passed. The count is not used. Can't fail.
Student* dscdbyscore(Student* head, int) {
  return exchange_sort(head, [](const Student& a, const Student& b) { return b.sum > a.sum; });
}

// ascdbyscore: relink by `sum`, lowest first; otherwise as dscdbyscore.
Student* ascdbyscore(Student* head, int) {
  return exchange_sort(head, [](const Student& a, const Student& b) { return a.sum > b.sum; });
}

// Sortingnum: a straight insertion sort by `num` (signed), building the sorted
// list from the records themselves. Each record goes in front of the placed
// ones with the same number, so equal numbers come out reversed. Null stays
// null. This function can't fail.
Student* Sortingnum(Student* head) {
  if (head == nullptr) return nullptr;
  Student* rest = head->next;
  head->next = nullptr;
  while (rest != nullptr) {
    Student* r = rest;
    Student* before = nullptr;  // the record before q, null when q is the head
    Student* q = head;
    while (q != nullptr && q->num < r->num) {
      before = q;
      q = q->next;
    }
    rest = r->next;
    if (before == nullptr)
      head = r;
    else
      before->next = r;
    r->next = q;
  }
  return head;
}

// Sortingname: relink by `name` in unsigned byte order (strcmp compares bytes as
// unsigned char, so GBK names follow their codes); equal names keep their order.
// The count is not used. This function can't fail.
Student* Sortingname(Student* head, int) {
  return exchange_sort(
      head, [](const Student& a, const Student& b) { return std::strcmp(a.name, b.name) > 0; });
}
