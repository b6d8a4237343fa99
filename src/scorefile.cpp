// The score file "student.txt": its writer and its reader.
#include "console.h"
#include "student.h"

void WritetoFile(Student*, int, int) {}
Student* ReadfromFile(Student* head, int*, int*) {
  return head;
}
