// Reports: the listing, the searches, the totals and the score-band statistics.
#include "console.h"
#include "student.h"

void Print(Student*, int, int) {}
void Searchingnum(Student*, int, int) {}
void Searchingname(Student*, int, int) {}
void avgtotalofstd(Student*, int, int) {}
void avgtotalofcse(Student*, int, int) {}
void Datasanalysis(Student*, int, int) {}
