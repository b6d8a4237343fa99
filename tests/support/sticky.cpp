// SPDX-License-Identifier: MIT
#include "sticky.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

std::optional<std::string> sticky_scene_unavailable(const std::string& program) {
  // Checked first because unprivileged_copy hands back the program itself when the tests do not
  // run as root, so it alone would not rule the scene out.
  if (geteuid() != 0) return "files of other users can be made only by root";
  std::string why;
  if (!unprivileged_copy(program, why)) return why;
  return std::nullopt;
}

// `home` is declared before `victim`, so its directory exists when the path is built from it.
StickyScene::StickyScene(std::string bytes) : victim(home.file("marks.txt")), victim_bytes(bytes) {
  if (chmod(shared.path().c_str(), 01777) != 0) ADD_FAILURE() << "chmod " << shared.path();
  write_file(victim, victim_bytes);
  if (chown(home.path().c_str(), kStickyUser, kStickyUser) != 0 ||
      chmod(home.path().c_str(), 0700) != 0 ||
      chown(victim.c_str(), kStickyUser, kStickyUser) != 0 || chmod(victim.c_str(), 0600) != 0)
    ADD_FAILURE() << "cannot give " << home.path() << " to user " << kStickyUser;
}

void StickyScene::plant(const std::string& name, uid_t owner) const {
  const std::string link = shared.file(name);
  fs::create_symlink(victim, link);
  // lchown changes the link itself; chown would follow it and give the victim to `owner`.
  if (lchown(link.c_str(), owner, owner) != 0) ADD_FAILURE() << "lchown " << link;
}

std::string StickyScene::victim_now() const {
  return read_file(victim);
}

// `words` must hold at least the program, since its first word is read and replaced.
Outcome run_as_sticky_user(const TempDir& dir, std::vector<std::string> words,
                           const std::string& input) {
  std::string why;
  if (std::optional<std::string> copy = unprivileged_copy(words.front(), why)) {
    words.front() = *copy;
  } else {
    ADD_FAILURE() << "no copy for user " << kStickyUser << ": " << why;
    // A default Outcome has status -1, so it cannot pass for a normal exit.
    return {};
  }
  RunOptions options;
  options.unprivileged = true;
  return run_child(dir, Child{words, input, {"LC_ALL=C.UTF-8"}, true}, options);
}
