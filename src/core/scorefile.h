// SPDX-License-Identifier: MIT
// The score file read a record at a time: the format over any Reader, and the
// file at a path opened into a Reader the caller owns. The Reader counts the
// lines it passes, so a refusal names its line without the file being read
// again, and nothing is opened twice.
#pragma once

#include <cstdint>

#include "input.h"
#include "student.h"

// ScoreFileReader: the score file's text in `in` (which must outlive it) read
// a record at a time: the header, then each record, with the refusals of the
// load, which builds its list from one. It holds no more than a record, so
// that a file of any size streams through it (student-csv's export).
class ScoreFileReader {
 public:
  explicit ScoreFileReader(Reader& in) : in_(in) {}

  // header: the two counts into `students` and `courses`; header or
  // too_many_courses when the text does not start with them.
  ScoreFileFault header();
  // next: the next record into `s`, `next` null; ended, bad_field or
  // long_name when the text does not hold it.
  ScoreFileFault next(Student& s);
  // read_failed: whether a read of the file failed, which ends it there: a
  // load refuses such a file as not opened, whatever it held before.
  bool read_failed() const { return in_.failed; }
  // line: the line (from 1) where the reading stopped, the line of a refusal.
  int line() const { return static_cast<int>(in_.line()); }

  std::int32_t students = 0;
  std::int32_t courses = 0;

 private:
  Reader& in_;
};

// ScoreFileOpen: the file at `path` opened for reading into the caller's
// Reader `in` (one made by Reader::from_fd, whose buffer it reads in), and closed again when this
// goes; then `in` holds nothing more. opened() says whether the file could be opened.
class ScoreFileOpen {
 public:
  ScoreFileOpen(const char* path, Reader& in);
  ~ScoreFileOpen();
  ScoreFileOpen(const ScoreFileOpen&) = delete;
  ScoreFileOpen& operator=(const ScoreFileOpen&) = delete;

  bool opened() const { return fd_ >= 0; }

 private:
  Reader& in_;
  int fd_;
};

// read_score_file: the class the text in `in` holds, read as choice 13 reads
// it, with the same refusals; on a refusal `line` is its line, and 0 when a
// read failed (not_opened), `out` left as it was.
ScoreFileFault read_score_file(Reader& in, ScoreFileClass& out, int& line);
