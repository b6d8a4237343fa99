// SPDX-License-Identifier: MIT
// The console's streams and the score file's buffers, made before main in the
// program alone, so that no screen, keystroke, save or load waits on memory.
#include <cstdlib>
#include <new>
#include <string_view>

#include "console.h"
#include "platform.h"

namespace {

// Memory that runs out while the buffers below are made ends the program at
// once, saying so, with status 1: by a handler, as an exception may need
// memory itself and none could be caught before main.
[[noreturn]] void out_of_memory_at_start() {
  constexpr std::string_view kSaid = "\t\t\t内存不足!\n";
  for (std::string_view left = kSaid; !left.empty();) {
    long n = platform_write(1, left.data(), left.size());
    if (n <= 0) break;
    left.remove_prefix(static_cast<std::size_t>(n));
  }
  std::_Exit(1);
}

const bool handler_set = (std::set_new_handler(out_of_memory_at_start), true);

}  // namespace

Writer screen_writer = Writer::to_fd(1);
Reader keyboard_reader = Reader::from_fd(0, &screen_writer);
Reader score_file_reader = Reader::from_fd(-1);

namespace {

// Then a failed allocation is the caller's again (a record's: the entry and
// the load say so themselves).
const bool score_file_buffers_made = (save_writer(), std::set_new_handler(nullptr), true);

}  // namespace
