// SPDX-License-Identifier: MIT
// What every fuzz target checks after each input, and the directory it runs in.
// A broken invariant prints what broke and aborts, which libFuzzer reports as a
// crash with the input that caused it.
#pragma once

#include <string>

#include "student.h"

// Aborts with `what` unless `ok`.
void require(bool ok, const std::string& what);

// The whole chain (tests/support/lists.h IsChain): exactly `count` records
// (none when count < 1), each once, the last `next` null, every name 1 to 11
// bytes without white space.
void require_chain(const Student* head, int count);

// Moves the process into a fresh temporary directory on the first call, then
// empties it, so that "student.txt" and its temporary files never leak from
// one input into the next. Returns the directory.
const std::string& fresh_dir();

// The names of the files in the working directory, sorted.
std::string files_here();
