// SPDX-License-Identifier: MIT
// The console layer, by concern: output (the Writer and the number texts),
// input (the Reader, the value grammar, the keyboard dialogue) and the screen
// vocabulary with the terminal commands.
#pragma once

#include "input.h"
#include "output.h"
#include "screen.h"
