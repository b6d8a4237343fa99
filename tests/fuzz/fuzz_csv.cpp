// SPDX-License-Identifier: MIT
// student-csv's import on arbitrary file bytes. Either the file is refused,
// with a place inside it, or its class saves; then the export of that saved
// file, in UTF-8 and in GBK, imports again to what choices 13, 3 and 12 make
// of it: the same records, totals worked out from the whole scores saved.
// The first byte 0x01 or 0x02 asks for --encoding utf-8 or gbk (and is not
// part of the file).
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "console.h"
#include "convert.h"
#include "invariants.h"
#include "student.h"

namespace {

std::string file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// The class imported from `csv` saved at `path`; a refusal returns it.
std::optional<Problem> import_and_save(std::string_view csv, std::optional<Encoding> encoding,
                                       const char* path) {
  Imported imported;
  if (auto p = import_csv(csv, encoding, imported)) return p;
  require(imported.courses >= 0 && imported.courses <= kMaxCourses, "course count out of range");
  require_chain(imported.records.head(), static_cast<int>(imported.records.size()));
  ScoreFileFault f = save_score_file(path, imported.records.head(),
                                     static_cast<int>(imported.records.size()), imported.courses);
  require(f == ScoreFileFault::none, "an imported class does not save");
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fresh_dir();
  std::string_view csv(reinterpret_cast<const char*>(data), size);
  std::optional<Encoding> encoding;
  if (!csv.empty() && (csv.front() == 1 || csv.front() == 2)) {
    encoding = csv.front() == 1 ? Encoding::utf8 : Encoding::gbk;
    csv.remove_prefix(1);
  }
  if (std::optional<Problem> p = import_and_save(csv, encoding, "student.txt")) {
    // A clear refusal: its place lies inside the file.
    const long lines =
        1 + std::count(csv.begin(), csv.end(), '\n') + std::count(csv.begin(), csv.end(), '\r');
    require(p->line >= 0 && p->line <= lines, "a refusal names a line beyond the file");
    require(p->column >= 0 && p->column <= static_cast<long>(csv.size()) + 1,
            "a refusal names a column beyond the row");
    require(files_here().empty(), "a refused import left a file");
    return 0;
  }
  // What choices 13, 3 and 12 make of the saved file.
  ScoreFileClass loaded;
  int line = 0;
  require(load_score_file("student.txt", loaded, line) == ScoreFileFault::none,
          "an imported class does not load");
  // Choice 3's total is the core's one rule: a sum written out here again
  // could add a NaN to a NaN in the other order, which keeps the other sign.
  for (Student* s = loaded.head; s != nullptr; s = s->next)
    s->sum = student_total(*s, loaded.courses);
  require(save_score_file("expected.txt", loaded.head, loaded.students, loaded.courses) ==
              ScoreFileFault::none,
          "a loaded class does not save");
  Freelist(loaded.head);
  const std::string expected = file_bytes("expected.txt");
  std::optional<Problem> problem;
  require(check_export("student.txt", problem, line) == ScoreFileFault::none,
          "an imported class does not load for export");
  require(!problem, "export refuses an imported class");
  for (Encoding e : {Encoding::utf8, Encoding::gbk}) {
    std::string exported;
    Writer out = Writer::to_string(&exported);
    require(write_export("student.txt", e, out), "export fails on an imported class");
    std::optional<Problem> again = import_and_save(exported, e, "again.txt");
    require(!again, "an exported class does not import:\n" + exported);
    require(file_bytes("again.txt") == expected,
            "export and import give another class:\n" + expected + "\n" + file_bytes("again.txt"));
  }
  return 0;
}
