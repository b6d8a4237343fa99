// The entry point: the program takes no arguments and reads no environment.
#include "student.h"

#ifndef _WIN32
#include <csignal>
#endif

int main() {
#ifndef _WIN32
  // A closed output pipe must not kill the program mid-save; write errors are
  // handled where they matter.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  return run_program();
}
