// SPDX-License-Identifier: MIT
// CSV as spreadsheets write it (RFC 4180): a reader that keeps where each row
// began, for messages, and a writer that quotes only where it must.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

// One record of the file: its cells, with white space around unquoted cells
// trimmed and empty cells at the end dropped.
struct CsvRow {
  int line = 0;  // the line the row starts on, from 1
  std::vector<std::string> cells;
};

// Why a file is not CSV.
enum class CsvFault {
  none,
  unclosed_quote,    // a quoted cell runs to the end of the file
  text_after_quote,  // something other than a delimiter follows a closing quote
};

struct CsvTable {
  std::vector<CsvRow> rows;  // blank rows left out
  CsvFault fault = CsvFault::none;
  int fault_line = 0;    // where the faulty cell starts
  int fault_column = 0;  // its place in the row, from 1
};

// StringSource: the bytes of a string, as CsvReader reads them.
struct StringSource {
  std::string_view text;
  std::size_t pos = 0;
  int peek(std::size_t k = 0) const {
    return pos + k < text.size() ? static_cast<unsigned char>(text[pos + k]) : -1;
  }
  void advance(std::size_t k = 1) { pos += k; }
};

// CsvReader: the rows of a source one at a time, so that a file of any size
// costs only its longest row. `Source` has peek(k), the byte k places ahead
// (k at most 1) or -1 past the end, and advance(k). The rules are read_csv's.
template <typename Source>
class CsvReader {
 public:
  CsvReader(Source& source, char delimiter) : in_(source), delimiter_(delimiter) {}

  // next: the next row with a cell that is not empty, in `row` (whose strings
  // are reused); false at the end of the source or on a malformed row, which
  // fault() then tells.
  bool next(CsvRow& row);

  CsvFault fault() const { return fault_; }
  int fault_line() const { return fault_line_; }
  int fault_column() const { return fault_column_; }

 private:
  bool blank(int c) const { return (c == ' ' || c == '\t') && c != delimiter_; }
  bool fail(CsvFault f, int line, std::size_t column) {
    fault_ = f;
    fault_line_ = line;
    fault_column_ = static_cast<int>(column);
    return false;
  }
  // Steps over a line end, if there is one, counting it.
  void line_end() {
    if (in_.peek() == '\r') {
      in_.advance();
      if (in_.peek() == '\n') in_.advance();
      ++line_;
    } else if (in_.peek() == '\n') {
      in_.advance();
      ++line_;
    }
  }

  Source& in_;
  char delimiter_;
  int line_ = 1;
  CsvFault fault_ = CsvFault::none;
  int fault_line_ = 0;
  int fault_column_ = 0;
};

template <typename Source>
bool CsvReader<Source>::next(CsvRow& row) {
  if (fault_ != CsvFault::none) return false;
  while (in_.peek() >= 0) {
    row.line = line_;
    // Empty cells are only counted until a cell with text follows them: a
    // row may end in any number of them at no cost.
    std::size_t count = 0, empties = 0;
    for (;;) {  // one cell per pass
      const int cell_line = line_;
      const std::size_t column = count + empties + 1;
      while (blank(in_.peek())) in_.advance();
      if (row.cells.size() == count) row.cells.emplace_back();
      std::string& cell = row.cells[count];
      cell.clear();
      if (in_.peek() == '"') {
        in_.advance();
        for (;;) {
          const int c = in_.peek();
          if (c < 0) return fail(CsvFault::unclosed_quote, cell_line, column);
          if (c == '"') {
            in_.advance();
            if (in_.peek() != '"') break;
          } else if (c == '\n' || (c == '\r' && in_.peek(1) != '\n')) {
            ++line_;
          }
          cell += static_cast<char>(in_.peek());
          in_.advance();
        }
        while (blank(in_.peek())) in_.advance();
        const int c = in_.peek();
        if (c >= 0 && c != delimiter_ && c != '\r' && c != '\n')
          return fail(CsvFault::text_after_quote, cell_line, column);
      } else {
        for (int c = in_.peek(); c >= 0 && c != delimiter_ && c != '\r' && c != '\n';
             c = in_.peek()) {
          cell += static_cast<char>(c);
          in_.advance();
        }
        while (!cell.empty() && blank(static_cast<unsigned char>(cell.back()))) cell.pop_back();
      }
      if (cell.empty()) {
        ++empties;
      } else {
        if (empties > 0) {
          std::string text = std::move(cell);
          row.cells.resize(std::max(row.cells.size(), count + empties + 1));
          for (std::size_t i = count; i < count + empties; ++i) row.cells[i].clear();
          row.cells[count + empties] = std::move(text);
          count += empties;
          empties = 0;
        }
        ++count;
      }
      if (in_.peek() == delimiter_) {
        in_.advance();
        continue;
      }
      line_end();
      break;
    }
    row.cells.resize(count);  // the empty cells at the end dropped
    if (count > 0) return true;
  }
  return false;
}

// find_delimiter: the delimiter of a file from its first line (quoted text not
// counted): whichever of comma, semicolon and tab it holds most, a comma on a
// tie or when it holds none. Cannot fail.
char find_delimiter(std::string_view text);

// read_csv: the rows of `text`, split at `delimiter`. Line ends are CR LF, LF
// or a lone CR; a quoted cell may hold delimiters, doubled quotes and line
// ends. Rows whose cells are all empty are left out. On a malformed file
// `fault` says where, and `rows` holds the rows before it.
CsvTable read_csv(std::string_view text, char delimiter);

// csv_cell: the text as a cell: quoted, with its quotes doubled, only when it
// holds a comma, a quote, a line end or another control character. Cannot fail.
std::string csv_cell(std::string_view text);

// put_csv_row: the cells joined by commas, ended by CR LF, appended to `out`.
void put_csv_row(std::string& out, const std::vector<std::string>& cells);
