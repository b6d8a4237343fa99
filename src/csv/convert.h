// SPDX-License-Identifier: MIT
// Between the score file's class and CSV: the export of a loaded class, and
// the import of a CSV file into records that the score file's save writes.
// Every text in and out of these functions is UTF-8 except the records'
// names, which are GBK as the score file keeps them.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "companion.h"  // Encoding
#include "core.h"
#include "student.h"

// Everything the command can report; the texts are in messages.cpp.
enum class Fault {
  // reading a CSV file
  not_utf8,          // --encoding utf-8 or a byte-order mark, and the line is not UTF-8
  not_gbk,           // --encoding gbk, and the line is not GBK
  not_text,          // neither UTF-8 nor GBK
  unclosed_quote,    // a quoted cell never ends
  text_after_quote,  // text between a closing quote and the delimiter
  no_scores,         // no column of scores
  too_many_scores,   // a seventh column of scores
  repeated_column,   // a second total or average column
  scores_differ,     // a row with another number of cells than the first
  bad_number,        // not a whole 32-bit number
  name_empty,
  name_space,      // white space inside a name
  name_zero_byte,  // a zero byte inside a name
  name_not_gbk,    // a character GBK cannot hold
  name_too_long,   // more than 11 bytes in GBK
  score_not_number,
  score_not_finite,
  too_wide,           // a value whose rounded text passes the file's 12 columns
  no_records,         // no row of data
  not_read,           // the file could not be read (the command says so itself)
  heading_not_first,  // a first row of one cell: a title above the heading
  unsaved_character,  // a "?" where a spreadsheet could not save a character
  mixed_decimals,     // "85,5" and "85.5" in one comma-separated file
  unknown_total,      // a last column of totals or averages under a heading not known
  mixed_encoding,     // cells of another encoding than the rest of the file
  utf16_without_bom,  // UTF-16 text without the byte-order mark that says its order
  not_utf16,          // a UTF-16 byte-order mark, and the text is not UTF-16
  // exporting a class
  file_name_not_gbk,  // a name in the score file that is not GBK text
  students_negative,  // a student count below 0, which CSV cannot carry
  courses_negative,   // a course count below 0, which CSV cannot carry
};

// One thing wrong, and where. `line` and `column` count from 1; 0 is none.
struct Problem {
  Fault fault;
  int line = 0;
  int column = 0;
  std::optional<std::string> text = std::nullopt;  // the offending text, UTF-8
  int other = 0;  // scores_differ: the line it differs from; file_name_not_gbk: the record
  // The heading of a column taken as a course, when the fault may come of that.
  std::optional<std::string> heading = std::nullopt;
};

// CsvInput: the bytes of a CSV file, read from the first byte once per pass.
class CsvInput {
 public:
  virtual ~CsvInput() = default;
  // read: up to n bytes into data: how many (> 0), 0 at the end, -1 on an error.
  virtual long read(char* data, std::size_t n) = 0;
  // restart: back to the first byte; false when that cannot be done.
  virtual bool restart() = 0;
};

// StringInput: the bytes of a string, which must outlive it.
class StringInput : public CsvInput {
 public:
  explicit StringInput(std::string_view bytes) : bytes_(bytes) {}
  long read(char* data, std::size_t n) override;
  bool restart() override;

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// FileInput: a file read from its first byte for each pass of the import
// (student-csv's input, and student-report's when it is given a CSV file).
class FileInput : public CsvInput {
 public:
  explicit FileInput(std::string path) : path_(std::move(path)) {}
  FileInput(const FileInput&) = delete;
  FileInput& operator=(const FileInput&) = delete;
  ~FileInput() override { close(); }
  // open: false when the file cannot be opened (a directory, for one).
  bool open();
  long read(char* data, std::size_t n) override;
  bool restart() override;

 private:
  void close();
  std::string path_;
  int fd_ = -1;
};

// Records: a class as a linked list of records held in blocks, so that a
// record costs no more than one of the program's own list and nothing is
// copied as the class grows.
class Records {
 public:
  Student* head() const { return head_; }  // null for none
  std::size_t size() const { return size_; }
  void add(const Student& s);  // a copy of s after the last record
  void clear();

 private:
  static constexpr std::size_t kChunk = 4096;
  std::vector<std::unique_ptr<Student[]>> chunks_;
  std::size_t size_ = 0;
  Student* head_ = nullptr;
  Student* last_ = nullptr;
};

// A CSV file's class, ready for the score file's save.
struct Imported {
  Records records;  // `sum` and `aver` as choice 3 sets them
  int courses = 0;
  // The heading's cell over each course column, in course order, UTF-8;
  // empty when the file has no heading. Total and average columns are not
  // courses and have no entry.
  std::vector<std::string> course_names;
  // Set when the file was both UTF-8 and GBK, read differently, and neither
  // --encoding nor a byte-order mark decided: the reading taken.
  std::optional<Encoding> guessed;
};

// import_csv: the class in the CSV file `in`: UTF-8 (a byte-order mark
// allowed) or GBK, found from the bytes unless `encoding` is given. Reads the
// file twice (its encoding, then its rows), holding one row at a time.
// Returns the problem found first (any of the encoding before any other),
// and then `out` is unspecified; Fault::not_read when `in` fails.
std::optional<Problem> import_csv(CsvInput& in, std::optional<Encoding> encoding, Imported& out);
std::optional<Problem> import_csv(std::string_view bytes, std::optional<Encoding> encoding,
                                  Imported& out);

// Export reads the score file twice, a record at a time, holding none of
// the class: once to check it, once to write it.
//
// check_export: whether the score file at `path` loads as choice 13 loads
// it (none, or the load's refusal, with `line` set to its line as the load
// sets it) and, when it does, whether CSV can carry it: `problem` is set for
// a name that is not GBK text or a negative count. Opens the file once.
ScoreFileFault check_export(const char* path, std::optional<Problem>& problem, int& line);

// write_export: the file that check_export passed as CSV into `out`: a
// heading row, then one row per record with its number, name, scores, and
// the total and average that choice 3 would show. UTF-8 with a byte-order
// mark, or GBK without one. False when the file no longer reads as it did.
bool write_export(const char* path, Encoding encoding, Writer& out);

// --- Pieces, for the tests ---------------------------------------------------

// value_text: a float as the CSV shows it: the shortest decimal that reads
// back as the same float, without exponent; "inf", "-inf", "nan", "-nan".
std::string value_text(float v);
