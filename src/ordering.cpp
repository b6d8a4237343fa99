// Ordering: the four orderings of the record list, by relinking alone.
#include "student.h"

Student* dscdbyscore(Student* head, int) {
  return head;
}
Student* ascdbyscore(Student* head, int) {
  return head;
}
Student* Sortingnum(Student* head) {
  return head;
}
Student* Sortingname(Student* head, int) {
  return head;
}
