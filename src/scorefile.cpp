// The score file "student.txt": its writer and its reader.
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

#include "console.h"
#include "student.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr char kFileName[] = "student.txt";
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
    w.put_right(std::to_string(s->num), kField);
    w.put_right(std::string_view(s->name, strnlen(s->name, sizeof s->name)), kField);
    for (int j = 0; j < std::min(courses, kMaxCourses); ++j) w.put_fixed(s->score[j], 0, kField);
    w.put_fixed(s->sum, 0, kField);
    w.put_fixed(average_of(*s, courses), 0, kField);
    w.put('\n');
  }
}

// --- The file system ------------------------------------------------------------

// Why a save did not happen.
enum class Saved { done, not_created, not_written };

#ifdef _WIN32

std::wstring wide(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

// A file of a name no one else uses, beside the score file; -1 if none can be made.
// Text mode, so every line feed goes to disk as CR LF.
int create_temporary(std::string& name) {
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = std::string(kFileName) + "." + std::to_string(_getpid()) + "." +
           std::to_string(++serial) + ".tmp";
    int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool flush_to_disk(int fd) {
  return _commit(fd) == 0;
}
bool close_file(int fd) {
  return _close(fd) == 0;
}
void remove_file(const std::string& name) {
  _unlink(name.c_str());
}

// Write-through: the call returns once the new name is on disk.
bool put_in_place(const std::string& temporary) {
  return MoveFileExW(wide(temporary).c_str(), wide(kFileName).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// Binary: a carriage return is white space to the reader, so CR LF and LF
// files read alike, and a stray Ctrl-Z does not end the file early.
int open_for_reading() {
  return _open(kFileName, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

#else

int create_temporary(std::string& name) {
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = std::string(kFileName) + "." + std::to_string(::getpid()) + "." +
           std::to_string(++serial) + ".tmp";
    // The permissions a new "student.txt" would get (the umask applies).
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool flush_to_disk(int fd) {
  int r;
  do {
    r = ::fsync(fd);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

bool close_file(int fd) {
  return ::close(fd) == 0 || errno == EINTR;
}
void remove_file(const std::string& name) {
  ::unlink(name.c_str());
}

bool put_in_place(const std::string& temporary) {
  if (std::rename(temporary.c_str(), kFileName) != 0) return false;
  // The rename lives in the directory: flush it too, so that after a crash
  // the name leads to the new file. The new file is already in place and
  // whole, so a directory that cannot be flushed does not undo the save.
  int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    flush_to_disk(dir);
    ::close(dir);
  }
  return true;
}

int open_for_reading() {
  return ::open(kFileName, O_RDONLY | O_CLOEXEC);
}

#endif

// Writes the class into a new temporary file and puts it in place of the score file.
Saved save(const Student* head, int students, int courses) {
  std::string temporary;
  int fd = create_temporary(temporary);
  if (fd < 0) return Saved::not_created;
  Writer w = Writer::to_fd(fd);
  compose(head, students, courses, w);
  bool whole_on_disk = w.flush() && flush_to_disk(fd);
  whole_on_disk = close_file(fd) && whole_on_disk;
  if (!whole_on_disk || !put_in_place(temporary)) {
    remove_file(temporary);
    return Saved::not_written;
  }
  return Saved::done;
}

// --- Reading --------------------------------------------------------------------

// One data line's fields into `s` by the 12-character rule; false when the
// file ends or a field is not of its kind.
bool read_record(Reader& in, Student& s, int courses) {
  if (read_int(in, s.num, kField) != Got::value) return false;
  std::string name;
  std::size_t length = 0;
  if (read_word(in, name, length, kField, sizeof s.name) != Got::value) return false;
  // `name` holds 11 bytes and the terminating zero; a zero byte inside would
  // cut the name short, even to nothing.
  if (length >= sizeof s.name || name.find('\0') != std::string::npos) return false;
  name.copy(s.name, length);
  s.name[length] = '\0';
  for (int j = 0; j < courses; ++j)
    if (read_float(in, s.score[j], kField, true) != Got::value) return false;
  return read_float(in, s.sum, kField, true) == Got::value &&
         read_float(in, s.aver, kField, true) == Got::value;
}

// The list the file holds, or false (also when memory runs out, having
// released what it built). Records are allocated one by one as
// they are read, so a header that promises more than the file holds costs
// no more memory than the file itself.
bool read_class(Reader& in, Student*& head, std::int32_t& students, std::int32_t& courses) {
  if (read_int(in, students) != Got::value || read_int(in, courses) != Got::value) return false;
  if (courses > kMaxCourses) return false;
  head = nullptr;
  Student** tail = &head;
  for (std::int32_t i = 0; i < students; ++i) {
    Student record{};
    Student* s = read_record(in, record, courses) ? new_record() : nullptr;
    if (s == nullptr) {
      Freelist(head);
      head = nullptr;
      return false;
    }
    *s = record;
    *tail = s;
    tail = &s->next;
  }
  return true;
}

}  // namespace

void WritetoFile(Student* head, int students, int courses) {
  line("\n\n");
  separator();
  Saved saved = fits(head, students, courses) ? save(head, students, courses) : Saved::not_written;
  switch (saved) {
    case Saved::done:
      line("\t\t\t输出成功!");
      separator();
      break;
    case Saved::not_created:
      line("\t\t\t打开student.txt失败");
      break;
    case Saved::not_written:
      line("\t\t\t写入student.txt失败");
      break;
  }
}

Student* ReadfromFile(Student* head, int* students, int* courses) {
  int fd = open_for_reading();
  if (fd < 0) {
    line("\t\t\t打开student.txt失败");
    return head;
  }
  Reader in = Reader::from_fd(fd);
  Student* loaded = nullptr;
  std::int32_t n = 0;
  std::int32_t m = 0;
  bool ok = read_class(in, loaded, n, m);
  close_file(fd);
  if (!ok) {
    line("\t\t\t读取student.txt失败");
    return head;
  }
  line("\t\t\t输入成功!");
  *students = n;
  *courses = m;
  Print(loaded, n, m);
  return loaded;
}
