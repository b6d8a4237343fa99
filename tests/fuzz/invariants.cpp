// SPDX-License-Identifier: MIT
#include "invariants.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "lists.h"

namespace fs = std::filesystem;

// Stops the process with a message when a check fails, gives each input an emptied working
// directory and lists what is left in it. The list check and the directory set-up both report
// through the same abort.
void require(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
  std::abort();
}

void require_chain(const Student* head, int count) {
  ::testing::AssertionResult chain = IsChain(head, count < 1 ? 0 : count);
  require(static_cast<bool>(chain), std::string("record list: ") + chain.message());
}

const std::string& fresh_dir() {
  // Never destroyed, so that the clean-up at exit can still read it.
  static const std::string* dir = [] {
    // mkdtemp overwrites the six X's in place, so the pattern must be a writable string;
    // afterwards it holds the real path.
    std::string pattern = (fs::temp_directory_path() / "student-fuzz-XXXXXX").string();
    require(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    require(chdir(pattern.c_str()) == 0, "chdir");
    return new std::string(pattern);
  }();
  // Removed when the fuzzer exits normally; a crash leaves it for a look.
  static const int removed_at_exit = std::atexit([] {
    std::error_code ignored;
    fs::remove_all(*dir, ignored);
  });
  (void)removed_at_exit;
  std::error_code ignored;
  // Removes the entries but keeps the directory, which is the process's working directory.
  for (const auto& entry : fs::directory_iterator(*dir, ignored)) fs::remove_all(entry, ignored);
  return *dir;
}

std::string files_here() {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(".", ignored))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  std::string out;
  // A lone file gives "student.txt " with its trailing space, an empty directory "".
  for (const std::string& n : names) out += n + " ";
  return out;
}
