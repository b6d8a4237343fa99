// SPDX-License-Identifier: MIT
// The entry point: the command's options, then the session.
#include "platform.h"
#include "student.h"

int main(int argc, char** argv) {
  PlatformSession platform;
  return run_command(argc, argv);
}
