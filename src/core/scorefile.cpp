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
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "input.h"
#include "output.h"
#include "platform.h"
#include "save.h"
#include "student.h"

namespace {

constexpr int kField = 12;  // columns of every field of a data line

// --- Formatting ---------------------------------------------------------------

// Whether "%.0f" of v keeps within 11 characters, and so a space in front of
// it in its 12 columns: at most eleven digits, or a minus and ten. The
// nearest whole number, ties to even, is what "%.0f" writes. inf and nan fit.
bool fits_field(double v) {
  if (!std::isfinite(v)) return true;
  double whole = std::nearbyint(v);
  return whole <= 99999999999.0 && whole >= -9999999999.0;
}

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
  const Student* s = head;
  for (int i = 0; i < students; ++i, s = s->next) {
    // The header promises `students` records; a file holding fewer would not load.
    if (s == nullptr) return false;
    for (int j = 0; j < std::min(courses, kMaxCourses); ++j)
      if (!fits_field(s->score[j])) return false;
    if (!fits_field(s->sum) || !fits_field(average_of(*s, courses))) return false;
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
  const Student* s = head;
  for (int i = 0; i < students; ++i, s = s->next) {
    w.put_int(s->num, kField);
    w.put_right(std::string_view(s->name, strnlen(s->name, sizeof s->name)), kField);
    for (int j = 0; j < std::min(courses, kMaxCourses); ++j) w.put_fixed(s->score[j], 0, kField);
    w.put_fixed(s->sum, 0, kField);
    w.put_fixed(average_of(*s, courses), 0, kField);
    w.put('\n');
  }
}

// --- The file system ------------------------------------------------------------

// The score file's Reader with its buffer, made on first use; the console
// program makes it before main (make_score_file_buffers), with the save's
// Writer, so that none of its saves or loads waits on memory for them.
Reader& file_reader() {
  static Reader r = Reader::from_fd(-1);
  return r;
}

// --- Reading --------------------------------------------------------------------

// One data line's fields into `s` by the 12-character rule; the reason when
// the file ends or a field is not of its kind.
ScoreFileFault read_record(Reader& in, Student& s, int courses) {
  // A field that is not there at all is the end of the file, not a bad field.
  auto fault = [](Got g) {
    return g == Got::end ? ScoreFileFault::ended : ScoreFileFault::bad_field;
  };
  if (Got g = read_int(in, s.num, kField); g != Got::value) return fault(g);
  std::string name;
  std::size_t length = 0;
  if (Got g = read_word(in, name, length, kField, sizeof s.name); g != Got::value) return fault(g);
  // `name` holds 11 bytes and the terminating zero; a zero byte inside would
  // cut the name short, even to nothing.
  if (length >= sizeof s.name || name.find('\0') != std::string::npos)
    return ScoreFileFault::long_name;
  name.copy(s.name, length);
  s.name[length] = '\0';
  for (int j = 0; j < courses; ++j)
    if (Got g = read_float(in, s.score[j], kField, true); g != Got::value) return fault(g);
  if (Got g = read_float(in, s.sum, kField, true); g != Got::value) return fault(g);
  if (Got g = read_float(in, s.aver, kField, true); g != Got::value) return fault(g);
  return ScoreFileFault::none;
}

// The list the file holds, or the reason it is refused (also when memory runs
// out, having released what it built). Records are allocated one by one as
// they are read, so a header that promises more than the file holds costs
// no more memory than the file itself.
ScoreFileFault read_class(Reader& in, Student*& head, std::int32_t& students,
                          std::int32_t& courses) {
  if (read_int(in, students) != Got::value || read_int(in, courses) != Got::value)
    return ScoreFileFault::header;
  if (courses > kMaxCourses) return ScoreFileFault::too_many_courses;
  head = nullptr;
  Student** tail = &head;
  for (std::int32_t i = 0; i < students; ++i) {
    Student record{};
    ScoreFileFault fault = read_record(in, record, courses);
    Student* s = fault == ScoreFileFault::none ? new_record() : nullptr;
    if (s == nullptr) {
      Freelist(head);
      head = nullptr;
      return fault == ScoreFileFault::none ? ScoreFileFault::no_memory : fault;
    }
    *s = record;
    *tail = s;
    tail = &s->next;
  }
  return ScoreFileFault::none;
}

// The line (from 1) that the first `taken` bytes of the file at `path` end
// on, read again in the Reader's buffer: a refusal's line is counted only
// when there is one, so that a load that succeeds pays nothing for it. 0 when
// the file cannot be read again.
int line_after(const char* path, std::uint64_t taken, Reader& in) {
  int fd = platform_open_for_reading(path);
  if (fd < 0) return 0;
  std::uint64_t lines = 1;
  while (taken > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(taken, in.buf.size()));
    long got = platform_read(fd, in.buf.data(), want);
    if (got <= 0) break;
    lines += static_cast<std::uint64_t>(std::count(in.buf.data(), in.buf.data() + got, '\n'));
    taken -= static_cast<std::uint64_t>(got);
  }
  platform_close(fd);
  in.restart(-1);
  return static_cast<int>(lines);
}

}  // namespace

void make_score_file_buffers() {
  save_writer();
  file_reader();
}

ScoreFileFault load_score_file(const char* path, ScoreFileClass& out, int& line_number) {
  line_number = 0;
  int fd = platform_open_for_reading(path);
  if (fd < 0) return ScoreFileFault::not_opened;
  Reader& in = file_reader();
  in.restart(fd);
  ScoreFileClass loaded;
  ScoreFileFault fault = read_class(in, loaded.head, loaded.students, loaded.courses);
  platform_close(fd);
  // A file that cannot be read to its end was not opened, whatever its start held.
  if (in.failed) {
    Freelist(loaded.head);
    return ScoreFileFault::not_opened;
  }
  if (fault != ScoreFileFault::none) {
    line_number = line_after(path, in.taken(), in);
    return fault;
  }
  out = loaded;
  return ScoreFileFault::none;
}

ScoreFileFault save_score_file(const char* path, const Student* head, int students, int courses) {
  if (!fits(head, students, courses)) return ScoreFileFault::too_wide;
  // Text mode: the score file has the system's line ends.
  return save_by_path(path, false, [&](Writer& w) {
    compose(head, students, courses, w);
    return true;
  });
}
