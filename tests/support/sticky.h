// SPDX-License-Identifier: MIT
// A directory that others may write, with the sticky bit (as /tmp or a shared
// class folder), where user 65534 runs a command, and links planted there by
// other users: what the system would not follow for that user, a command does
// not follow either. Made only when the tests run as root.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "program.h"

// The user the commands run as, and another who plants links.
constexpr uid_t kStickyUser = 65534;
constexpr uid_t kStickyStranger = 4242;

// Why the scene cannot be made for the program at `program` (the tests do
// not run as root, or user 65534 cannot start a copy of it), or nothing.
std::optional<std::string> sticky_scene_unavailable(const std::string& program);

struct StickyScene {
  // shared/: root's, mode 1777. home/: user 65534's, mode 700, holding
  // marks.txt (`victim_bytes`, mode 600, the user's own), which the planted
  // links lead to.
  TempDir shared;
  TempDir home;
  std::string victim;
  std::string victim_bytes;

  explicit StickyScene(std::string bytes);
  // plant: a symbolic link `name` in shared/ to the victim, owned by `owner`.
  void plant(const std::string& name, uid_t owner) const;
  // The victim's bytes as they are now.
  std::string victim_now() const;
};

// Runs `words` as user 65534 in `dir` (a copy of the program that user can
// start in place of words[0]), in the C.UTF-8 locale, `input` on standard
// input, standard error collected.
Outcome run_as_sticky_user(const TempDir& dir, std::vector<std::string> words,
                           const std::string& input = "");
