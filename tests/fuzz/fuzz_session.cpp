// SPDX-License-Identifier: MIT
// A whole session: arbitrary bytes as standard input to the real main loop,
// with the screen and keyboard pointed at strings, in a temporary directory.
//
// After each input: the loop returned 0 and its last screen is the farewell;
// any "student.txt" it saved loads back whole (its header's count of records,
// each name 1 to 11 bytes without white space, no record twice) and no
// temporary file of a save is left beside it. Leaks, double frees and
// use-after-free are the sanitizers' part; a hang is libFuzzer's timeout.
#include <cstdint>
#include <string>

#include "capture.h"
#include "invariants.h"
#include "screens.h"
#include "student.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fresh_dir();
  {
    Console console(std::string(reinterpret_cast<const char*>(data), size));
    int status = run_program();
    require(status == 0, "exit status " + std::to_string(status));
    std::string out = console.output();
    const std::string& farewell = screens::farewell();
    require(out.size() >= farewell.size() &&
                out.compare(out.size() - farewell.size(), farewell.size(), farewell) == 0,
            "the session did not end with the farewell");
  }
  std::string files = files_here();
  require(files.empty() || files == "student.txt ", "files left: " + files);
  if (files.empty()) return 0;

  // What was saved loads back into a whole list.
  Console console;
  int students = -12345;
  int courses = -12345;
  Student* head = ReadfromFile(nullptr, &students, &courses);
  require(students != -12345 && courses != -12345,
          "a saved file did not load: " + console.output());
  require(courses <= kMaxCourses, "course count above 6 loaded");
  require_chain(head, students);
  Freelist(head);
  return 0;
}
