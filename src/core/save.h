// SPDX-License-Identifier: MIT
// The save every command's files go through: the score file, an exported CSV
// file, a report page. The old file is replaced only once the new one is
// whole on disk; on any failure, or an exception, it stays and no temporary
// file is left.
#pragma once

#include "output.h"
#include "student.h"

// save_by_path: replaces the file at `path` (or the one its link leads to)
// by what `write` puts into the Writer it is given, returning false when it
// could not make it all; `binary` writes the bytes as they are (on Windows,
// text mode puts a CR before each line feed). ScoreFileFault::not_created when
// the new file cannot be made (nothing is written then), not_regular when
// what is at `path` (or where its link leads) is a directory, a device, a
// FIFO or a socket, before the save or put there meanwhile, not_followed for
// a link another user planted (see platform_save_start), not_written when
// `write`, a write, the flush to disk, the close or the rename fails, none
// once the new file is in place. The one answer to whether a command may
// write at `path`: none asks the file system itself. An exception from `write` passes through,
// the temporary file removed.
ScoreFileFault save_by_path(const char* path, bool binary, bool (*write)(Writer&, const void*),
                            const void* what);

// The same with any callable bool(Writer&), borrowed for the call.
template <class Write>
ScoreFileFault save_by_path(const char* path, bool binary, const Write& write) {
  return save_by_path(
      path, binary,
      [](Writer& w, const void* what) { return (*static_cast<const Write*>(what))(w); }, &write);
}

// save_writer: the Writer every save writes through, with its buffer, made
// on first use (the console program makes it before main, in
// console/streams.cpp, so that no save waits on memory for it).
Writer& save_writer();
