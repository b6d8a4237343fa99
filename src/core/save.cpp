// SPDX-License-Identifier: MIT
// The save by path, over the platform layer's save handle.
#include "save.h"

#include "platform.h"

namespace {

// Why no new file took the old one's place, as the save's outcome.
ScoreFileFault refusal_of(PlatformRefusal why) {
  switch (why) {
    case PlatformRefusal::not_regular:
      return ScoreFileFault::not_regular;
    case PlatformRefusal::not_followed:
      return ScoreFileFault::not_followed;
    case PlatformRefusal::none:
    case PlatformRefusal::not_created:
      break;
  }
  return ScoreFileFault::not_created;
}

}  // namespace

Writer& save_writer() {
  static Writer w = Writer::to_fd(-1);
  return w;
}

ScoreFileFault save_by_path(const char* path, bool binary, bool (*write)(Writer&, const void*),
                            const void* what) {
  Writer& w = save_writer();
  PlatformSave save = platform_save_start(path);
  if (save.fd < 0) return refusal_of(save.refused);
  if (binary) platform_binary_output(save.fd);
  w.restart(save.fd);
  // The handle's destructor removes the temporary file when `write` throws.
  const bool whole = write(w, what) && w.flush();
  w.restart(-1);
  if (!whole) {
    platform_save_abort(save);
    return ScoreFileFault::not_written;
  }
  if (platform_save_commit(save)) return ScoreFileFault::none;
  return save.refused == PlatformRefusal::none ? ScoreFileFault::not_written
                                               : refusal_of(save.refused);
}
