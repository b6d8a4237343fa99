// SPDX-License-Identifier: MIT
// The score file: its writer and its reader.
//
// The file is a header "<students>\t<courses>\n" and one line per record of
// fields right-aligned in 12 columns: number, name, each score, the total and
// the average, the last three rounded to whole numbers as "%12.0f" rounds.
// Fields are told apart only by the spaces in front of them, so every field's
// text must stay within 11 characters.
//
// A save never destroys the old file: the class goes to a new file beside it,
// which replaces the old one only once it is whole on disk. A load never
// destroys the class in memory: a file that does not hold what its header
// promises is refused, and the list and counts stay as they were.
#include "scorefile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "input.h"
#include "output.h"
#include "platform.h"
#include "save.h"
#include "student.h"

bool field_fits(double v) {
  if (!std::isfinite(v)) return true;
  double whole = std::nearbyint(v);
  return whole <= 99999999999.0 && whole >= -9999999999.0;
}

namespace {

// --- Formatting ---------------------------------------------------------------

// The average field: the total over the course count, in single precision,
// computed at the moment of writing.
float average_of(const Student& s, int courses) {
  return s.sum / static_cast<float>(courses);
}

// Whether the format can hold the first `students` records: false when a
// field would be too wide, or the list holds fewer records than promised.
// Numbers (at most 11 characters with a sign) and names (at most 11 bytes)
// always fit.
bool fits(const Student* head, int students, int courses) {
  const int used = courses_in_use(courses);
  const Student* s = head;
  for (int i = 0; i < students; ++i, s = s->next) {
    // The header promises `students` records; a file holding fewer would not load.
    if (s == nullptr) return false;
    for (int j = 0; j < used; ++j)
      if (!field_fits(s->score[j])) return false;
    if (!field_fits(s->sum) || !field_fits(average_of(*s, courses))) return false;
  }
  return true;
}

// Writes the whole file for the first `students` records, which fits() has
// passed. It goes out in blocks: a large class is never held twice in memory.
void compose(const Student* head, int students, int courses, Writer& w) {
  w.put_int(students);
  w.put('\t');
  w.put_int(courses);
  w.put('\n');
  const int used = courses_in_use(courses);
  const Student* s = head;
  for (int i = 0; i < students; ++i, s = s->next) {
    w.put_int(s->num, kFieldColumns);
    w.put_right(name_of(*s), kFieldColumns);
    for (int j = 0; j < used; ++j) w.put_fixed(s->score[j], 0, kFieldColumns);
    w.put_fixed(s->sum, 0, kFieldColumns);
    w.put_fixed(average_of(*s, courses), 0, kFieldColumns);
    w.put('\n');
  }
}

// --- Reading --------------------------------------------------------------------

// The list the file holds, or the reason it is refused (also when memory runs
// out, having released what it built). Records are allocated one by one as
// they are read, so a header that promises more than the file holds costs
// no more memory than the file itself.
ScoreFileFault read_class(ScoreFileReader& file, ScoreFileClass& c) {
  if (ScoreFileFault f = file.header(); f != ScoreFileFault::none) return f;
  Student* head = nullptr;
  Student** tail = &head;
  for (std::int32_t i = 0; i < file.students; ++i) {
    Student record;
    ScoreFileFault fault = file.next(record);
    Student* s = fault == ScoreFileFault::none ? new_record() : nullptr;
    if (s == nullptr) {
      Freelist(head);
      return fault == ScoreFileFault::none ? ScoreFileFault::no_memory : fault;
    }
    *s = record;
    *tail = s;
    tail = &s->next;
  }
  c = {head, file.students, file.courses};
  return ScoreFileFault::none;
}

}  // namespace

ScoreFileOpen::ScoreFileOpen(const char* path, Reader& in)
    : in_(in), fd_(platform_open_for_reading(path)) {
  in_.restart(fd_);
}

ScoreFileOpen::~ScoreFileOpen() {
  if (fd_ >= 0) platform_close(fd_);
  in_.restart(-1);
}

ScoreFileFault ScoreFileReader::header() {
  if (read_int(in_, students) != Got::value || read_int(in_, courses) != Got::value)
    return ScoreFileFault::header;
  if (!courses_fit(courses)) return ScoreFileFault::too_many_courses;
  return ScoreFileFault::none;
}

// One data line's fields by the 12-column rule.
ScoreFileFault ScoreFileReader::next(Student& s) {
  // A field that is not there at all is the end of the file, not a bad field.
  auto fault = [](Got g) {
    return g == Got::end ? ScoreFileFault::ended : ScoreFileFault::bad_field;
  };
  s = Student{};
  if (Got g = read_int(in_, s.num, kFieldColumns); g != Got::value) return fault(g);
  std::string name;  // kNameSize bytes at most: within the string's own storage
  std::size_t length = 0;
  if (Got g = read_word(in_, name, length, kFieldColumns, kNameSize); g != Got::value)
    return fault(g);
  if (!name_fits(name)) return ScoreFileFault::long_name;
  name.copy(s.name, name.size());
  const int used = courses_in_use(courses);
  for (int j = 0; j < used; ++j)
    if (Got g = read_float(in_, s.score[j], kFieldColumns, true); g != Got::value) return fault(g);
  if (Got g = read_float(in_, s.sum, kFieldColumns, true); g != Got::value) return fault(g);
  if (Got g = read_float(in_, s.aver, kFieldColumns, true); g != Got::value) return fault(g);
  return ScoreFileFault::none;
}

ScoreFileFault read_score_file(Reader& in, ScoreFileClass& out, int& line_number) {
  line_number = 0;
  ScoreFileReader file(in);
  ScoreFileClass loaded;
  ScoreFileFault fault = read_class(file, loaded);
  // A file that cannot be read to its end was not opened, whatever its start held.
  if (file.read_failed()) {
    Freelist(loaded.head);
    return ScoreFileFault::not_opened;
  }
  if (fault != ScoreFileFault::none) {
    line_number = file.line();
    return fault;
  }
  out = loaded;
  return ScoreFileFault::none;
}

ScoreFileFault load_score_file(const char* path, Reader& in, ScoreFileClass& out,
                               int& line_number) {
  line_number = 0;
  ScoreFileOpen file(path, in);
  if (!file.opened()) return ScoreFileFault::not_opened;
  return read_score_file(in, out, line_number);
}

ScoreFileFault load_score_file(const char* path, ScoreFileClass& out, int& line_number) {
  Reader in = Reader::from_fd(-1);
  return load_score_file(path, in, out, line_number);
}

ScoreFileFault save_score_file(const char* path, const Student* head, int students, int courses,
                               bool path_first) {
  const bool fit = fits(head, students, courses);
  if (!fit && !path_first) return ScoreFileFault::too_wide;
  // Text mode: the score file has the system's line ends.
  const ScoreFileFault f = save_by_path(path, false, [&](Writer& w) {
    if (fit) compose(head, students, courses, w);
    return fit;
  });
  return f == ScoreFileFault::not_written && !fit ? ScoreFileFault::too_wide : f;
}
