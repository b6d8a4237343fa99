// SPDX-License-Identifier: MIT
// The CSV reader and writer. The reader keeps one rule of its own beyond
// RFC 4180: spaces around an unquoted cell are not part of it, since people
// type them after commas and no score or name begins or ends with one.
#include "table.h"

#include <cstddef>

namespace {

bool is_blank(char c, char delimiter) {
  // A tab that splits the file is no blank: skipping it before a cell would lose empty cells, and
  // "a", tab, tab, "b" would read as two cells, not three.
  return (c == ' ' || c == '\t') && c != delimiter;
}

bool all_empty(const std::vector<std::string>& cells) {
  for (const std::string& c : cells)
    if (!c.empty()) return false;
  return true;
}

}  // namespace

char find_delimiter(std::string_view text) {
  std::size_t commas = 0;
  std::size_t semicolons = 0;
  std::size_t tabs = 0;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;  // a doubled quote toggles twice
    // Delimiters and line ends inside quotes are passed over, so the first line may run on past a
    // line feed in a quoted cell.
    if (quoted) continue;
    if (c == '\n' || c == '\r') break;
    if (c == ',') ++commas;
    if (c == ';') ++semicolons;
    if (c == '\t') ++tabs;
  }
  // Semicolons must outnumber the commas but may tie with the tabs: one semicolon, one tab and no
  // comma gives ';'.
  if (semicolons > commas && semicolons >= tabs) return ';';
  if (tabs > commas && tabs > semicolons) return '\t';
  return ',';
}

CsvTable read_csv(std::string_view text, char delimiter) {
  CsvTable table;
  std::size_t i = 0;
  int line = 1;
  const std::size_t n = text.size();
  // Steps over a line end at i, if there is one, counting it.
  auto line_end = [&]() {
    if (i < n && text[i] == '\r') {
      ++i;
      if (i < n && text[i] == '\n') ++i;
    } else if (i < n && text[i] == '\n') {
      ++i;
    } else {
      return false;
    }
    ++line;
    return true;
  };
  while (i < n) {
    CsvRow row;
    row.line = line;
    for (;;) {  // one cell per pass
      // A quoted cell can move `line` on, so a fault reports the line kept here.
      const int cell_line = line;
      while (i < n && is_blank(text[i], delimiter)) ++i;
      std::string cell;
      if (i < n && text[i] == '"') {
        ++i;
        for (;;) {
          if (i >= n) {
            table.fault = CsvFault::unclosed_quote;
            table.fault_line = cell_line;
            table.fault_column = static_cast<int>(row.cells.size()) + 1;
            return table;
          }
          if (text[i] == '"') {
            if (i + 1 < n && text[i + 1] == '"') {
              cell += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          // A CR LF pair counts once, at its LF; a lone CR counts by itself.
          if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= n || text[i + 1] != '\n'))) ++line;
          cell += text[i++];
        }
        while (i < n && is_blank(text[i], delimiter)) ++i;
        // Only blanks may stand between the closing quote and a delimiter, a line end or the end
        // of the text: "a" b is a fault.
        if (i < n && text[i] != delimiter && text[i] != '\r' && text[i] != '\n') {
          table.fault = CsvFault::text_after_quote;
          table.fault_line = cell_line;
          table.fault_column = static_cast<int>(row.cells.size()) + 1;
          return table;
        }
      } else {
        while (i < n && text[i] != delimiter && text[i] != '\r' && text[i] != '\n')
          cell += text[i++];
        while (!cell.empty() && is_blank(cell.back(), delimiter)) cell.pop_back();
      }
      row.cells.push_back(std::move(cell));
      if (i < n && text[i] == delimiter) {
        // When the text ends here, one more pass adds an empty cell, which is dropped again below:
        // "a," gives one cell.
        ++i;
        continue;
      }
      line_end();
      break;
    }
    while (!row.cells.empty() && row.cells.back().empty()) row.cells.pop_back();
    // A blank row has no cells left by now, but its line was counted, so later rows keep their
    // true line numbers.
    if (!all_empty(row.cells)) table.rows.push_back(std::move(row));
  }
  return table;
}

std::string csv_cell(std::string_view text) {
  bool plain = true;
  // Unsigned, since the bytes of UTF-8 text from 0x80 up would be negative in a signed char and
  // force quotes.
  for (unsigned char c : text) plain = plain && c != ',' && c != '"' && c >= 0x20 && c != 0x7F;
  if (plain) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

void put_csv_row(std::string& out, const std::vector<std::string>& cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += ',';
    out += csv_cell(cells[i]);
  }
  out += "\r\n";
}
