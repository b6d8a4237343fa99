// SPDX-License-Identifier: MIT
// Each program under a cap on address space near what it needs to start:
// the buffers it makes at start, or the companions' first allocations, may
// fail there, and that is a message and exit status 1, never a signal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gbk.h"
#include "program.h"
#include "screens.h"

namespace {

struct Program {
  const char* name;
  std::vector<std::string> words;
  std::string input;
  int stream;                 // 1 or 2: where its message of running out of memory goes
  std::string out_of_memory;  // that message
};

TEST(StartupMemory, EveryProgramEndsWithStatusOneUnderTightCaps) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
  GTEST_SKIP() << "the sanitizers' runtime reserves far more address space than these caps";
#endif
  if (std::getenv("STUDENT_TEST_RUNNER") != nullptr)
    GTEST_SKIP() << "a runner (valgrind, wine) needs far more address space than these caps";
  const std::string score_file =
      "1\t1\n           7          Al           5           5           5\n";
  const Program programs[] = {
      {"student", {STUDENT_PROGRAM}, "0\n", 1, gbk("\t\t\t内存不足!\n")},
#ifdef STUDENT_NAMED_PROGRAM
      {"student-named-temporary", {STUDENT_NAMED_PROGRAM}, "0\n", 1, gbk("\t\t\t内存不足!\n")},
#endif
      {"student-csv", {STUDENT_CSV_PROGRAM, "export"}, "", 2, "student-csv: 内存不足\n"},
      {"student-report", {STUDENT_REPORT_PROGRAM}, "", 2, "student-report: 内存不足\n"},
  };
  for (const Program& p : programs) {
    SCOPED_TRACE(p.name);
    int said = 0;  // caps under which it said it ran out of memory
    for (long kb = 5 * 1024; kb <= 8 * 1024; kb += 32) {
      SCOPED_TRACE(std::to_string(kb) + " KiB");
      TempDir dir;
      write_file(dir.file("student.txt"), score_file);
      RunOptions options;
      options.address_space_kb = kb;
      Outcome o = run_child(dir, Child{p.words, p.input, {"LC_ALL=C.UTF-8"}, true}, options);
      EXPECT_EQ(o.signal, 0);
      // 127: the dynamic loader could not map the libraries, before the program.
      EXPECT_TRUE(o.status == 0 || o.status == 1 || o.status == 127) << o.status;
      if (o.status == 1) {
        EXPECT_EQ(p.stream == 1 ? o.out : o.err, p.out_of_memory);
        ++said;
      }
    }
    // The range reaches the start-up allocations, or it would show nothing.
    EXPECT_GT(said, 0);
  }
}

}  // namespace
