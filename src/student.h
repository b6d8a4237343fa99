// SPDX-License-Identifier: MIT
// The map of the program: the record, the list, and one line per operation.
//
// The whole state is one `Class`: a singly linked list of `Student` records and
// two counts (students, courses), owned by the main loop, which hands it to
// run_choice for each menu choice; each operation takes the parts it needs.
// Every text the operations write is GBK.
//
// The layers: the platform (src/platform/) beneath the core (src/core/), which
// holds the record list and its primitives, the rules a record and the score
// file keep, and the score file read and saved, and writes nothing to the
// screen. On the core, three front ends side by side: the console program
// (src/console/: the menu, the entry, the reports, the orderings and the
// menu's file choices), student-csv (src/csv/) and student-report
// (src/report/), the last two with their shared text rules (src/companion/)
// and no console code.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct Reader;  // core/input.h

inline constexpr int kMaxCourses = 6;  // the size of `score`
inline constexpr int kNameSize = 12;   // 11 bytes of name and the terminating zero

struct Student {
  std::int32_t num;          // student number; need not be unique
  char name[kNameSize];      // one word, no white space, never empty
  float score[kMaxCourses];  // the first course-count elements are in use
  float sum;                 // total; 0 until choice 3 or a load sets it
  float aver;                // sum / course count, as last computed or loaded
  Student* next;             // null in the last record
};

// --- Core: the rules (core/records.cpp) --------------------------------------
// Each said once, for the entry, the score file and the companion commands.

// courses_fit: whether a class may have `courses` courses: no more than a
// record holds. A count below 1 fits: a class without scores.
bool courses_fit(int courses);

// courses_in_use: how many elements of `score` a course count puts in use:
// never more than the record holds, none for a count of 0 or less.
int courses_in_use(int courses);

// student_total: a student's total as choice 3 works it out: the scores in
// use added in course order, in single precision.
float student_total(const Student& s, int courses);

// course_totals: each course's total over the list, its scores added in list
// order in single precision; the elements past the courses in use are 0.
std::array<float, kMaxCourses> course_totals(const Student* head, int courses);

// The score bands of the statistics: <60, 60-69, 70-79, 80-89, 90-99, 100.
inline constexpr int kBands = 6;

// band_of: the first band whose limit (60, 70, 80, 90, 100) the score is
// below, else the last; nan, below no limit, falls in the last.
int band_of(float score);

// band_label: band b (0 to kBands - 1) as the statistics head it, "<60" to "100".
std::string_view band_label(int band);

// band_share: a band's share of the class in percent, count * 100 /
// students in double precision, as the statistics show it with two decimals.
double band_share(std::int64_t count, std::int32_t students);

// name_fits: whether `name` can be a record's name: at most kNameSize - 1
// bytes, and no zero byte, which would cut it short, even to nothing. A word
// read keeping kNameSize bytes shows a longer one as too long.
bool name_fits(std::string_view name);

// name_of: a record's name, its bytes up to the terminating zero.
std::string_view name_of(const Student& s);

// The score file's (core/scorefile.cpp): every field of a record's line is
// right-aligned in kFieldColumns columns, told from the one before it only by
// the spaces in front of it.
inline constexpr int kFieldColumns = 12;

// field_fits: whether a value's "%.0f" text (the nearest whole number, ties
// to even) leaves a space in front of it in its columns: at most eleven
// digits, or a minus and ten. inf and nan fit.
bool field_fits(double v);

// --- Console: front end (console/frontend.cpp) -------------------------------

// Menu: write the menu screen and read a choice. The end of input reads as 0;
// input that forms no 32-bit number reads as kInvalidChoice (its line dropped).
int Menu();
inline constexpr int kInvalidChoice = -1;

// The class: the record list and its two counts, the whole state of the
// program. The list holds exactly `students` records, none when that is below
// 1; both counts are 0 at start.
struct Class {
  Student* head = nullptr;
  int students = 0;
  int courses = 0;
};

// run_choice: runs one menu choice on the class: clears the screen, then does
// what the choice names; a number outside 0 to 13 shows the invalid-choice
// screen. Returns false for choice 0, after the farewell screen (the class is
// still the caller's to release), true for every other choice.
bool run_choice(Class& c, int choice);

// run_program: the main loop, from the first menu to choice 0; returns the exit
// status (0). It owns the class and frees it before it returns.
int run_program();

// run_command: the command users type, with its arguments: --help, -h and
// --version answered before any session, any other argument refused (exit
// status 2); otherwise the standard streams put in the user's encoding, a
// word when the terminal is too narrow for the menu, and run_program.
int run_command(int argc, char** argv);

// --- Core: records (core/records.cpp) ----------------------------------------

// new_record: one zeroed record from the heap, or null when memory runs out.
Student* new_record();

// Freelist: release every record of a list. Null is an empty list.
void Freelist(Student* head);

// Constuct (console/entry.cpp): read n records of m scores from the keyboard, in entry order.
// Returns null for n < 1; also null, having released what it built, when the
// input ends before the last value (the entry is abandoned there) or when a
// record cannot be allocated (the rest of the class is read all the same and
// kept nowhere, then the line "\t\t\t内存不足!" is written).
Student* Constuct(int n, int m);

// Constuct1: a list of n blank records (only `next` set); null for n < 1 or
// when memory runs out. m has no effect.
Student* Constuct1(int n, int m);

// --- Console: reports (console/reports.cpp) ----------------------------------

// Print: the listing: separator, one record line per record, separator.
// Writes nothing for an empty list.
void Print(Student* head, int students, int courses);

// Searchingnum / Searchingname: read a key and show every record that matches,
// or the not-found line; always end with a separator line.
void Searchingnum(Student* head, int students, int courses);
void Searchingname(Student* head, int students, int courses);

// avgtotalofstd: each course's total and average over the class (choice 2).
void avgtotalofstd(Student* head, int students, int courses);

// avgtotalofcse: compute, store and show each student's sum and aver (choice 3).
void avgtotalofcse(Student* head, int students, int courses);

// Datasanalysis: per course, how many students fall into each score band.
void Datasanalysis(Student* head, int students, int courses);

// --- Console: ordering (console/ordering.cpp) --------------------------------
// Each relinks the same records and returns the new head; null stays null.

Student* dscdbyscore(Student* head, int students);  // sum, highest first, stable
Student* ascdbyscore(Student* head, int students);  // sum, lowest first, stable
Student* Sortingnum(Student* head);                 // num ascending, equal ones reversed
Student* Sortingname(Student* head, int students);  // name in unsigned byte order, stable

// --- Score file: the menu's choices (console/filemenu.cpp) over the core's
// save and load by path and its reader (core/scorefile.cpp) -------------------

// WritetoFile: save the class to "student.txt", replacing the old file only
// once the new one is whole on disk.
void WritetoFile(Student* head, int students, int courses);

// ReadfromFile: load "student.txt". On success stores the file's counts and
// returns the new list (the caller discards `head`); on any failure reports it
// and returns `head` unchanged with the counts untouched.
Student* ReadfromFile(Student* head, int* students, int* courses);

// Why a score file was not loaded or saved, for the companion command.
enum class ScoreFileFault {
  none,
  not_opened,        // the file cannot be opened or read
  header,            // no two numbers at its start
  too_many_courses,  // the header's course count is above 6
  ended,             // the file ends before the records its header promises
  bad_field,         // a field not of its kind, or a number beyond 32 bits
  long_name,         // a name of 12 bytes or more, or with a zero byte
  no_memory,         // a record could not be allocated
  not_created,       // saving: the new file cannot be created
  not_regular,       // saving: a directory, device, FIFO or socket is there, nothing touched
  not_followed,      // saving: a link another user planted where others may write, not followed
  not_written,       // saving: a write, the flush, the close or the rename failed
  too_wide,          // saving: a value too wide for its 12 columns
};

// A class loaded from a score file; the caller releases `head` with Freelist.
struct ScoreFileClass {
  Student* head = nullptr;
  std::int32_t students = 0;
  std::int32_t courses = 0;
};

// load_score_file: reads the score file at `path` as choice 13 does, with the
// same refusals, showing nothing, through the caller's Reader `in` (its
// buffer; the file is opened once). On a refusal returns its reason and sets
// `line` to the line (from 1) where the file stopped holding what it must,
// leaving `out` as it was; 0 when it cannot be opened or read. The record at a
// time reader it is built on is in core/scorefile.h.
ScoreFileFault load_score_file(const char* path, Reader& in, ScoreFileClass& out, int& line);
// The same through a Reader of the call's own (one block of memory).
ScoreFileFault load_score_file(const char* path, ScoreFileClass& out, int& line);

// save_score_file: saves the first `students` records to `path` as choice 12
// does, showing nothing: the old file is replaced only once the new one is
// whole on disk, and on any failure it stays and no temporary file is left.
// A class too wide for the format is refused before any file is made, unless
// `path_first`: then a path the save may not write is said first (the new
// file is made, and removed again, before too_wide).
ScoreFileFault save_score_file(const char* path, const Student* head, int students, int courses,
                               bool path_first = false);
