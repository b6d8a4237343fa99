// SPDX-License-Identifier: MIT
// The entry point: the program takes no arguments and reads no environment.
#include "platform.h"
#include "student.h"

int main() {
  PlatformSession platform;
  return run_program();
}
