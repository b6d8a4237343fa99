// SPDX-License-Identifier: MIT
// A Windows program that holds a file open for reading, as an editor, a
// backup tool or a second instance of the program does: with read, write and
// delete sharing, as the program's own loads open it. It says "held" once the
// file is open, waits for its standard input to end, then writes what it
// reads through its handle, from the start, and exits. Built by
// scripts/test-windows for the end-to-end tests under wine.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  if (lstrcmpW(argv[1], L"--pid") == 0) {
    std::printf("%lu\n", GetCurrentProcessId());
    return 0;
  }
  HANDLE h =
      CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  std::printf("held %lu\n", GetCurrentProcessId());
  std::fflush(stdout);
  for (char c; std::fread(&c, 1, 1, stdin) == 1;) {
  }
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) std::fwrite(buf, 1, n, stdout);
  std::fflush(stdout);
  CloseHandle(h);
  return 0;
}
