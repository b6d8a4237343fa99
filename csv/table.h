// SPDX-License-Identifier: MIT
// CSV as spreadsheets write it (RFC 4180): a reader that keeps where each row
// began, for messages, and a writer that quotes only where it must.
#pragma once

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
