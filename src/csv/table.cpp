// SPDX-License-Identifier: MIT
// The CSV writer, and the reader over a whole text (the reader itself is
// CsvReader, in table.h). The reader keeps one rule of its own beyond
// RFC 4180: spaces around an unquoted cell are not part of it, since people
// type them after commas and no score or name begins or ends with one.
#include "table.h"

#include <cstddef>

char find_delimiter(std::string_view text) {
  std::size_t commas = 0;
  std::size_t semicolons = 0;
  std::size_t tabs = 0;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;  // a doubled quote toggles twice
    if (quoted) continue;
    if (c == '\n' || c == '\r') break;
    if (c == ',') ++commas;
    if (c == ';') ++semicolons;
    if (c == '\t') ++tabs;
  }
  if (semicolons > commas && semicolons >= tabs) return ';';
  if (tabs > commas && tabs > semicolons) return '\t';
  return ',';
}

CsvTable read_csv(std::string_view text, char delimiter) {
  CsvTable table;
  StringSource source{text};
  CsvReader<StringSource> reader(source, delimiter);
  for (CsvRow row; reader.next(row);) table.rows.push_back(row);
  table.fault = reader.fault();
  table.fault_line = reader.fault_line();
  table.fault_column = reader.fault_column();
  return table;
}

std::string csv_cell(std::string_view text) {
  bool plain = true;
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
