// SPDX-License-Identifier: MIT
#include "platform_failures.h"

#include <cerrno>

#include "platform.h"
#include "platform_shared.h"

namespace {

PlatformSaveCalls& calls() {
  return platform_save_calls();
}

int failing_open(const char*, int, int) {
  calls().open = kSystemCalls.open;
  errno = EACCES;
  return -1;
}

// What a read may still give before it fails.
std::size_t read_allowance = 0;

long failing_read(int fd, void* data, std::size_t n) {
  // Descriptor 0, standard input, is passed through and uses up none of the allowance.
  if (fd == 0) return kSystemCalls.read(fd, data, n);
  if (read_allowance == 0) {
    calls().read = kSystemCalls.read;
    errno = EIO;
    return -1;
  }
  // Clipped to what is left: with an allowance of 10, a read of 4096 gets at most 10 bytes, and
  // once those are used up the next read fails with EIO.
  long r = kSystemCalls.read(fd, data, n < read_allowance ? n : read_allowance);
  if (r > 0) read_allowance -= static_cast<std::size_t>(r);
  return r;
}

long failing_write(int fd, const void* data, std::size_t n) {
  // Writes to other descriptors go through and leave the failure armed for the save's own.
  if (fd != save_fd()) return kSystemCalls.write(fd, data, n);
  calls().write = kSystemCalls.write;
  errno = EIO;
  return -1;
}

int failing_flush_to_disk(int fd) {
  if (fd != save_fd()) return kSystemCalls.flush_to_disk(fd);
  calls().flush_to_disk = kSystemCalls.flush_to_disk;
  errno = EIO;
  return -1;
}

// As a network file system's close that could not write back: the descriptor
// is released, the error reported.
int failing_close(int fd) {
  const bool the_save = fd == save_fd();
  int r = kSystemCalls.close(fd);
  if (!the_save) return r;
  calls().close = kSystemCalls.close;
  errno = EIO;
  return -1;
}

// The new file's replacement refused, by a rename or an exchange alike:
// whichever is tried first.
int failing_rename(const char*, const char*) {
  // Both entries go back together, so a fallback from one call to the other meets the system's.
  calls().rename = kSystemCalls.rename;
  calls().exchange = kSystemCalls.exchange;
  system_refuse_rename();
  return -1;
}

int failing_flush_directory(const char*) {
  calls().flush_directory = kSystemCalls.flush_directory;
  errno = EIO;
  return -1;
}

}  // namespace

// Arms one failure, which waits in the table until a matching call meets it. Only a read uses
// `after`, the bytes delivered first; 0 fails the first read.
void platform_inject_failure(PlatformOp op, std::size_t after) {
  switch (op) {
    case PlatformOp::open:
      calls().open = failing_open;
      break;
    case PlatformOp::read:
      read_allowance = after;
      calls().read = failing_read;
      break;
    case PlatformOp::write:
      calls().write = failing_write;
      break;
    case PlatformOp::flush_to_disk:
      calls().flush_to_disk = failing_flush_to_disk;
      break;
    case PlatformOp::put_in_place:
      calls().rename = failing_rename;
      calls().exchange = failing_rename;
      break;
    case PlatformOp::close:
      calls().close = failing_close;
      break;
    case PlatformOp::flush_directory:
      calls().flush_directory = failing_flush_directory;
      break;
  }
}

const char* platform_temporary_name() {
  return save_temporary_name();
}
