// SPDX-License-Identifier: MIT
// While the program runs, only records take memory from the heap: the screens,
// the prompts and the keyboard use buffers made before the first menu. This
// executable counts every allocation made through operator new by the thread
// that runs a session, so that a screen built of string temporaries shows as
// allocations that grow with the number of screens shown.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <utility>

#include "console.h"
#include "gbk.h"
#include "program.h"
#include "student.h"

namespace {

thread_local bool counting = false;  // this thread's allocations are counted
long allocations = 0;

void* allocate(std::size_t n) noexcept {
  if (counting) ++allocations;
  return std::malloc(n == 0 ? 1 : n);
}

}  // namespace

// The whole family on malloc and free, so that every delete matches its new.
void* operator new(std::size_t n) {
  if (void* p = allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return allocate(n);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace {

struct Counted {
  long allocations = 0;  // made by the session, from its first menu to its end
  int status = -1;
  std::string shown;  // what the screen received
};

// run_counted: the main loop in-process on `typed`, its screen a file or, with
// `terminal`, a pseudo-terminal (so that the terminal commands and the names
// shown as on a terminal take their part). The screen's and the keyboard's
// buffers are made before counting starts, as the program makes them before
// main; the terminal is read by a thread of its own, which is not counted.
Counted run_counted(const std::string& typed, bool terminal) {
  TempDir dir;
  Counted result;
  int fd = -1;
  int master = -1;
  std::thread drain;
  if (terminal) {
    if (openpty(&master, &fd, nullptr, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty failed";
      return result;
    }
    termios t;
    tcgetattr(fd, &t);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the bytes as written
    tcsetattr(fd, TCSANOW, &t);
    drain = std::thread([master, &result] {
      char buf[4096];
      for (long n; (n = read(master, buf, sizeof buf)) > 0;)
        result.shown.append(buf, static_cast<std::size_t>(n));
    });
  } else {
    fd = open(dir.file("screen").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
      ADD_FAILURE() << "cannot make the screen's file";
      return result;
    }
  }
  std::string here = std::filesystem::current_path().string();
  std::filesystem::current_path(dir.path());  // where a save would go
  Writer saved_screen = std::move(screen());
  Reader saved_keyboard = std::move(keyboard());
  screen() = Writer::to_fd(fd);
  keyboard() = Reader::from_string(typed);
  keyboard().flush_first = &screen();

  allocations = 0;
  counting = true;
  result.status = run_program();
  counting = false;
  result.allocations = allocations;

  screen().flush();
  screen() = std::move(saved_screen);
  keyboard() = std::move(saved_keyboard);
  close(fd);  // on a terminal, the drain then meets the end
  if (terminal) {
    drain.join();
    close(master);
  } else {
    result.shown = read_file(dir.file("screen"));
  }
  std::filesystem::current_path(here);
  return result;
}

// How many times `part` stands in `text`.
long occurrences(const std::string& text, const std::string& part) {
  long n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A session that shows the menu a thousand times asks the heap for no more
// than one that shows it once: the records of its class and nothing else (a
// load, the records it reads).
TEST(Allocations, OnlyRecordsWhateverTheNumberOfScreens) {
  const std::string kClass = "1 3 2\n1 Ann 80 90\n2 Bob 70 60\n3 Cy 50 40\n3\n";
  const struct {
    const char* what;
    std::string setup;     // typed first, once
    std::string repeated;  // typed once, then a thousand times
    long choices;          // the menu choices in `repeated`
    long records;          // the records the setup makes
    long records_each;     // the records each `repeated` makes
  } cases[] = {
      {"a number beyond the menu", "", "99\n", 1, 0, 0},
      {"text that is no number", "", "x\n", 1, 0, 0},
      {"a listing of the empty class", "", "11\n", 1, 0, 0},
      {"the totals and statistics of the empty class", "", "2\n3\n10\n", 3, 0, 0},
      {"a listing of a small class", kClass, "11\n", 1, 3, 0},
      {"the four orderings of a small class", kClass, "4\n5\n6\n7\n", 4, 3, 0},
      {"the totals and statistics of a small class", kClass, "2\n3\n10\n", 3, 3, 0},
      {"searches in a small class", kClass, "8\n2\n9\nBob\n9\nNobody\n8\nx\n", 4, 3, 0},
      {"saves of a small class", kClass, "12\n", 1, 3, 0},
      {"loads of a small class", kClass + "12\n", "13\n", 1, 3, 3},
  };
  const std::string prompt = gbk("请选择功能（序号）:");
  for (const auto& c : cases) {
    for (bool terminal : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (terminal ? ", on a terminal" : ", to a file"));
      std::string thousand;
      for (int i = 0; i < 1000; ++i) thousand += c.repeated;
      Counted once = run_counted(c.setup + c.repeated + "0\n", terminal);
      Counted many = run_counted(c.setup + thousand + "0\n", terminal);
      ASSERT_EQ(once.status, 0);
      ASSERT_EQ(many.status, 0);
      // Both sessions ran to the farewell, the second through 999 more menus.
      EXPECT_EQ(occurrences(many.shown, prompt) - occurrences(once.shown, prompt), 999 * c.choices);
      EXPECT_NE(many.shown.find(gbk("\t\t\t感谢您的使用!\n")), std::string::npos);
      EXPECT_EQ(many.shown.find("\x1b[") != std::string::npos, terminal) << "the terminal commands";
      EXPECT_EQ(once.allocations, c.records + c.records_each);
      EXPECT_EQ(many.allocations, c.records + 1000 * c.records_each);
    }
  }
}

}  // namespace
