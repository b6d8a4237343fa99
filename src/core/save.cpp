// SPDX-License-Identifier: MIT
// The save by path, over the platform layer's save handle.
#include "save.h"

#include "platform.h"

Writer& save_writer() {
  static Writer w = Writer::to_fd(-1);
  return w;
}

ScoreFileFault save_by_path(const char* path, bool binary, bool (*write)(Writer&, const void*),
                            const void* what) {
  Writer& w = save_writer();
  PlatformSave save = platform_save_start(path);
  if (save.fd < 0) return ScoreFileFault::not_created;
  if (binary) platform_binary_output(save.fd);
  w.restart(save.fd);
  // The handle's destructor removes the temporary file when `write` throws.
  const bool whole = write(w, what) && w.flush();
  w.restart(-1);
  if (!whole) {
    platform_save_abort(save);
    return ScoreFileFault::not_written;
  }
  return platform_save_commit(save) ? ScoreFileFault::none : ScoreFileFault::not_written;
}
