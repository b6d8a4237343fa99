// SPDX-License-Identifier: MIT
// The keyboard: the Reader of standard input and the dialogue over it.
#pragma once

#include <cstdint>

#include "input.h"
#include "student.h"

// keyboard: the Reader of standard input, made before main.
extern Reader keyboard_reader;
inline Reader& keyboard() {
  return keyboard_reader;
}

// --- Keyboard dialogue ---------------------------------------------------------
// Each writes the prompt indent, reads one value, and on a bad value writes the
// line "\t\t\t输入有误!", drops the rest of the line and asks again. False when
// the input ends.

bool ask_int(std::int32_t& out, std::int32_t max = INT32_MAX);
bool ask_float(float& out);
bool ask_name(char (&name)[kNameSize]);
