// SPDX-License-Identifier: MIT
// What both platform files share: the steps of a save's handle over each
// system's own, the table of the system calls of a save and a load, and the
// bytes the handlers write.
#include "platform_shared.h"

#include <atomic>

#include "platform.h"
#include "platform_temporary.h"

// --- The score file ------------------------------------------------------------

PlatformSave platform_save_start(const char* path) {
  remove_save();
  PlatformRefusal why = PlatformRefusal::none;
  const int fd = open_save(path, why);
  return PlatformSave(fd, fd < 0 ? why : PlatformRefusal::none);
}

// The close comes even after a failed flush, as the descriptor must go;
// should anything fail, the temporary file goes with the save.
bool platform_save_commit(PlatformSave& save) {
  const int fd = save.fd;
  save.fd = -1;
  if (fd < 0 || fd != save_fd()) return false;
  bool whole = flush_save(fd);
  whole = close_save(fd) && whole;
  PlatformRefusal why = PlatformRefusal::none;
  if (whole && put_save_in_place(why)) return true;
  save.refused = why;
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

// --- The system calls of a save and a load ----------------------------------------

constexpr PlatformSaveCalls kSystemCalls = {
    system_open,   system_read,     system_write,           system_flush_to_disk, system_close,
    system_rename, system_exchange, system_flush_directory, system_random};

constinit PlatformSaveCalls save_calls = kSystemCalls;

PlatformSaveCalls& platform_save_calls() {
  return save_calls;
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
