// SPDX-License-Identifier: MIT
// The files opened through the platform layer's table of calls, while one of
// these lives: each open's path in turn, the open itself the system's.
#pragma once

#include <string>
#include <vector>

#include "platform.h"

struct SeenOpens {
  static inline std::vector<std::string> paths;
  static inline int (*system_open)(const char*, int, int) = nullptr;
  static int open(const char* path, int flags, int mode) {
    paths.emplace_back(path);
    return system_open(path, flags, mode);
  }

  SeenOpens() {
    paths.clear();
    system_open = platform_save_calls().open;
    platform_save_calls().open = open;
  }
  ~SeenOpens() { platform_save_calls().open = system_open; }
  SeenOpens(const SeenOpens&) = delete;
  SeenOpens& operator=(const SeenOpens&) = delete;
};
