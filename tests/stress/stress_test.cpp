// Large and hostile inputs to the built program: it must end well, in bounded
// time, with memory near the size of what it holds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <utility>

#include "gbk.h"
#include "program.h"
#include "screens.h"

namespace {

using namespace screens;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // ASan's red zones and quarantine swell the heap
#else
constexpr bool kSanitized = false;
#endif

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string random_bytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

std::size_t count_lines(const std::string& s) {
  std::size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// A class of a million records, typed through a pipe, saved, loaded back
// (which shows it), and released at the end: the memory it takes stays near
// the size of the records, the loaded class and the one it replaces together.
TEST(Stress, AMillionRecordsEnteredSavedAndLoaded) {
  constexpr int kStudents = 1000000;
  std::string typed = "1\n" + std::to_string(kStudents) + " 3\n";
  typed.reserve(40u * kStudents);
  for (int i = 0; i < kStudents; ++i)
    typed += std::to_string(i) + " S" + std::to_string(i % 99991) + " " + std::to_string(i % 101) +
             " 72.5 -3\n";
  typed += "12\n13\n0\n";

  auto start = std::chrono::steady_clock::now();
  Outcome o = run_program(typed);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(ends_with(o.out, gbk(menu() + farewell())));
  EXPECT_NE(o.out.find(gbk("\t\t\t输出成功!\n")), std::string::npos);

  // The file: the header and a line per record, the last one whole.
  ASSERT_TRUE(o.score_file.has_value());
  EXPECT_EQ(o.score_file->substr(0, 10), "1000000\t3\n");
  EXPECT_EQ(count_lines(*o.score_file), kStudents + 1u);
  std::string last_line;
  for (std::string field :
       {std::string("999999"), "S" + std::to_string(999999 % 99991), std::to_string(999999 % 101),
        std::string("72"), std::string("-3"), std::string("0"), std::string("0")})
    last_line += std::string(12 - field.size(), ' ') + field;
  EXPECT_TRUE(ends_with(*o.score_file, last_line + "\n"));

  // The load's listing: a separator, a line per record in file order, a separator.
  std::string first = "\t\t\t0\tS0\t0\t72\t-3\t0\t0\n";
  std::string last = "\t\t\t999999\tS" + std::to_string(999999 % 99991) + "\t" +
                     std::to_string(999999 % 101) + "\t72\t-3\t0\t0\n";
  std::size_t at = o.out.find(gbk("\t\t\t输入成功!\n") + gbk(sep) + first);
  ASSERT_NE(at, std::string::npos);
  std::size_t end = o.out.find(last + gbk(sep), at);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(count_lines(o.out.substr(at, end + last.size() - at)), kStudents + 2u);

  // 56-byte records in 64-byte heap blocks: 64 MB for each class.
  std::cout << "[ figures  ] a million records entered, saved, loaded: peak "
            << o.peak_memory_kb / 1024 << " MB, "
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
  if (!kSanitized) {
    EXPECT_LT(o.peak_memory_kb, 200 * 1024);
  }
}

// A "student.txt" of 100 MB of random bytes is refused, and the class in
// memory stays. So is one whose header promises more records than the 100 MB
// of whole records that follow it: they are read, and released again.
TEST(Stress, AHundredMegabyteScoreFileIsRefused) {
  constexpr std::size_t kSize = 100u << 20;
  std::string records = "2000000000\t3\n";
  records.reserve(kSize + 100);
  for (int i = 0; records.size() < kSize; ++i)
    records += "           " + std::to_string(i % 10) + "        Name          85          90" +
               "          78         253          84\n";
  const std::pair<const char*, std::string> files[] = {{"random bytes", random_bytes(kSize, 4)},
                                                       {"records short of the promise", records}};
  // A class in memory before the load, listed after it.
  const std::string typed = "1 1 1 5 Old 70\n13\n11\n0\n";
  const std::string after = "\n\n\n" + sep + "\t\t\t5\tOld\t70\t0\t0\n" + sep + menu() + farewell();
  for (const auto& [kind, file] : files) {
    SCOPED_TRACE(kind);
    TempDir dir;
    write_file(dir.file("student.txt"), file);
    auto start = std::chrono::steady_clock::now();
    Outcome o = run_in(dir, typed);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(ends_with(o.out, gbk("\t\t\t读取student.txt失败\n" + menu() + after)))
        << readable(o.out.substr(o.out.size() > 4000 ? o.out.size() - 4000 : 0));
    EXPECT_EQ(o.score_file->size(), file.size()) << "a load changed the file";
    std::cout << "[ figures  ] 100 MB score file of " << kind << ": peak "
              << o.peak_memory_kb / 1024 << " MB, "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
    if (!kSanitized) {
      EXPECT_LT(o.peak_memory_kb, 200 * 1024);
    }
  }
}

// Ten megabytes of garbage at the menu: every value it forms is taken or
// refused, and the end of input ends the program as choice 0 does. Random
// bytes soon hold a 0 that quits, so the other kinds hold no digit 0: the
// program must wade through all ten megabytes.
TEST(Stress, TenMegabytesOfGarbageAtTheMenu) {
  constexpr std::size_t kSize = 10u << 20;
  std::string random = random_bytes(kSize, 1);
  std::string no_zero = random_bytes(kSize, 2);
  for (char& c : no_zero)
    if (c == '0') c = '7';
  // Tokens that each reach somewhere: choices, counts, numbers, names, scores.
  const char* words[] = {
      "1",    "2",  "3",    "4",  "5",           "6",    "7", "8",        "9",
      "11",   "13", "-5",   "+7", "99999999999", "7.5e", "x", "\xd5\xc5", "abcdefghijklmn",
      "1e39", "\n", "\r\n", "\t", "2e",          ".",    "-"};
  std::mt19937 gen(3);
  std::string tokens;
  while (tokens.size() < kSize) {
    tokens += words[gen() % std::size(words)];
    tokens += ' ';
  }
  const std::pair<const char*, const std::string*> kinds[] = {
      {"random bytes", &random}, {"random bytes without 0", &no_zero}, {"random tokens", &tokens}};
  for (const auto& [kind, input] : kinds) {
    SCOPED_TRACE(kind);
    auto start = std::chrono::steady_clock::now();
    Outcome o = run_program(*input);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(ends_with(o.out, gbk(farewell())));
    EXPECT_LT(took, std::chrono::seconds(kSanitized ? 180 : 60));
    std::cout << "[ figures  ] 10 MB of " << kind << ": peak " << o.peak_memory_kb / 1024 << " MB, "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms, "
              << o.out.size() / 1024 << " KiB shown\n";
  }
}

// A number of 200 million digits, at the menu and as a score, read with
// memory capped far below its length: the reader keeps only what it needs.
TEST(Stress, ANumberOfAnyLengthCostsNoMemory) {
  constexpr std::size_t kDigits = 200u << 20;
  const struct {
    const char* what;
    std::string typed;
    std::string shown;
  } cases[] = {
      {"a choice beyond 32 bits", std::string(kDigits, '7') + "\n0\n",
       menu() + invalid() + menu() + farewell()},
      {"a score of 0.000...1", "1 1 1 5 Al 0." + std::string(kDigits, '0') + "1\n11\n0\n",
       menu() + entry_heading() + indent + indent + indent + menu() + "\n\n\n" + sep +
           "\t\t\t5\tAl\t0\t0\t0\n" + sep + menu() + farewell()},
  };
  RunOptions capped;
  capped.memory_limit_mb = 64;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Outcome o = run_in(dir, c.typed, capped);
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(SameBytes(o.out, gbk(c.shown)));
    std::cout << "[ figures  ] " << c.what << " of 200 M digits: peak " << o.peak_memory_kb / 1024
              << " MB\n";
  }
}

}  // namespace
