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

// --- The file system ------------------------------------------------------------

// The score file's Reader with its buffer, made on first use; the console
// program makes it before main (make_score_file_buffers), with the save's
// Writer, so that none of its saves or loads waits on memory for them.
Reader& file_reader() {
  static Reader r = Reader::from_fd(-1);
  return r;
}

// --- Reading --------------------------------------------------------------------

// The score file's Reader is lent to one ScoreFileReader at a time: one open
// while it is out makes a Reader of its own.
Reader borrow_reader() {
  Reader& shared = file_reader();
  if (shared.buf.size() != Reader::kBlock) return Reader::from_fd(-1);
  return std::exchange(shared, Reader{});
}

void give_back(Reader& r) {
  Reader& shared = file_reader();
  if (shared.buf.empty() && r.buf.size() == Reader::kBlock) shared = std::move(r);
}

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

ScoreFileReader::ScoreFileReader(const char* path)
    : path_(path), fd_(platform_open_for_reading(path)) {
  if (fd_ < 0) return;
  try {
    in_ = borrow_reader();
  } catch (...) {
    platform_close(fd_);
    throw;
  }
  in_.restart(fd_);
}

ScoreFileReader::~ScoreFileReader() {
  close();
  give_back(in_);
}

void ScoreFileReader::close() {
  if (fd_ >= 0) platform_close(fd_);
  fd_ = -1;
  in_.fd = -1;  // what is buffered can still be taken, and nothing more read
}

ScoreFileFault ScoreFileReader::header() {
  if (fd_ < 0) return ScoreFileFault::not_opened;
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

int ScoreFileReader::line() {
  if (fd_ < 0) return 0;
  const std::uint64_t taken = in_.taken();
  close();
  return line_after(path_, taken, in_);
}

void make_score_file_buffers() {
  save_writer();
  file_reader();
}

ScoreFileFault load_score_file(const char* path, ScoreFileClass& out, int& line_number) {
  line_number = 0;
  ScoreFileReader file(path);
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
