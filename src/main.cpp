// The entry point: the program takes no arguments and reads no environment.
#include "student.h"

#ifdef _WIN32
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX  // keep std::min and std::max usable
#endif
#include <windows.h>
#else
#include <csignal>
#endif

#ifdef _WIN32
namespace {

// Typed text reaches the program in the console's input code page: while the
// program runs that is 936, so names are read as GBK whatever the console had;
// the old code page comes back when it ends. (Output needs no such setting:
// the console layer hands the console UTF-16.)
struct GbkKeyboard {
  UINT old = 0;
  GbkKeyboard() {
    if (_isatty(0) && (old = GetConsoleCP()) != 0) SetConsoleCP(936);
  }
  ~GbkKeyboard() {
    if (old != 0) SetConsoleCP(old);
  }
  GbkKeyboard(const GbkKeyboard&) = delete;
  GbkKeyboard& operator=(const GbkKeyboard&) = delete;
};

}  // namespace
#endif

int main() {
#ifdef _WIN32
  GbkKeyboard gbk_keyboard;
#else
  // A closed output pipe must not kill the program mid-save; write errors are
  // handled where they matter.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  return run_program();
}
