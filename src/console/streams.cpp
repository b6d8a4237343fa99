// SPDX-License-Identifier: MIT
// The console's streams and the score file's buffers, made before main in the
// program alone, so that no screen, keystroke, save or load waits on memory.
#include "console.h"

Writer screen_writer = Writer::to_fd(1);
Reader keyboard_reader = Reader::from_fd(0, &screen_writer);

namespace {

const bool score_file_buffers_made = (make_score_file_buffers(), true);

}  // namespace
