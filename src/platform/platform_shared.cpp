// SPDX-License-Identifier: MIT
// What both platform files share: the steps of a save's handle over each
// system's own, the table of a save's system calls with the failures a test
// injects into it, and the bytes the handlers write.
#include "platform_shared.h"

#include <atomic>
#include <cerrno>

#include "platform.h"
#include "platform_temporary.h"

// --- The score file ------------------------------------------------------------

PlatformSave platform_save_start(const char* path) {
  remove_save();
  return PlatformSave(open_save(path));
}

// The close comes even after a failed flush, as the descriptor must go;
// should anything fail, the temporary file goes with the save.
bool platform_save_commit(PlatformSave& save) {
  const int fd = save.fd;
  save.fd = -1;
  if (fd < 0 || fd != save_fd()) return false;
  bool whole = flush_save(fd);
  whole = close_save(fd) && whole;
  if (whole && put_save_in_place()) return true;
  remove_save();
  return false;
}

void platform_save_abort(PlatformSave& save) {
  const int fd = save.fd;
  save.fd = -1;
  if (fd >= 0 && fd == save_fd()) remove_save();
}

bool new_temporary_name(char* out, std::size_t size, const char* target, long pid) {
  unsigned char random[kTemporaryRandomBytes];
  save_calls.random(random, sizeof random);
  return temporary_name_of(out, size, target, pid, random);
}

// --- The system calls of a save --------------------------------------------------

namespace {

constexpr PlatformSaveCalls kSystemCalls = {system_write,  system_flush_to_disk,   system_close,
                                            system_rename, system_flush_directory, system_random};

}  // namespace

constinit PlatformSaveCalls save_calls = kSystemCalls;

PlatformSaveCalls& platform_save_calls() {
  return save_calls;
}

// Each failing call stands in for its entry of the table once: on the save's
// own file it puts the system's call back and fails; on any other descriptor
// it is the system's call.

namespace {

long failing_write(int fd, const void* data, std::size_t n) {
  if (fd != save_fd()) return kSystemCalls.write(fd, data, n);
  save_calls.write = kSystemCalls.write;
  errno = EIO;
  return -1;
}

int failing_flush_to_disk(int fd) {
  if (fd != save_fd()) return kSystemCalls.flush_to_disk(fd);
  save_calls.flush_to_disk = kSystemCalls.flush_to_disk;
  errno = EIO;
  return -1;
}

// As a network file system's close that could not write back: the descriptor
// is released, the error reported.
int failing_close(int fd) {
  const bool the_save = fd == save_fd();
  int r = kSystemCalls.close(fd);
  if (!the_save) return r;
  save_calls.close = kSystemCalls.close;
  errno = EIO;
  return -1;
}

int failing_rename(const char*, const char*) {
  save_calls.rename = kSystemCalls.rename;
  system_refuse_rename();
  return -1;
}

int failing_flush_directory(const char*) {
  save_calls.flush_directory = kSystemCalls.flush_directory;
  errno = EIO;
  return -1;
}

}  // namespace

void platform_inject_failure(PlatformOp op) {
  switch (op) {
    case PlatformOp::write:
      save_calls.write = failing_write;
      break;
    case PlatformOp::flush_to_disk:
      save_calls.flush_to_disk = failing_flush_to_disk;
      break;
    case PlatformOp::put_in_place:
      save_calls.rename = failing_rename;
      break;
    case PlatformOp::close:
      save_calls.close = failing_close;
      break;
    case PlatformOp::flush_directory:
      save_calls.flush_directory = failing_flush_directory;
      break;
  }
}

// --- The bytes the handlers write --------------------------------------------------

HandlerBytes interruption_bytes{};
HandlerBytes stop_bytes{};

namespace {

// Writes `first` and `second` into the copy the handler does not read, then
// hands it that copy. Bytes that do not fit leave it nothing to write.
void keep_bytes(HandlerBytes& kept, std::string_view first, std::string_view second) {
  const std::sig_atomic_t next = 1 - kept.current;
  HandlerBytes::Copy& copy = kept.copies[next];
  if (first.size() > kPlatformHandlerBytes || second.size() > kPlatformHandlerBytes)
    first = second = {};
  first.copy(copy.bytes, first.size());
  second.copy(copy.bytes + first.size(), second.size());
  copy.split = first.size();
  copy.length = first.size() + second.size();
  std::atomic_signal_fence(std::memory_order_seq_cst);  // the bytes before the switch
  kept.current = next;
}

}  // namespace

const HandlerBytes::Copy& kept_bytes(const HandlerBytes& kept) {
  const HandlerBytes::Copy& copy = kept.copies[kept.current];
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return copy;
}

void platform_on_interruption(std::string_view bytes) {
  keep_bytes(interruption_bytes, bytes, {});
}

void platform_on_stop(std::string_view stopped, std::string_view continued) {
  keep_bytes(stop_bytes, stopped, continued);
}
