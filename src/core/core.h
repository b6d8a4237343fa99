// SPDX-License-Identifier: MIT
// The core: what every command shares, with no console in it. The record list
// and its primitives (student.h), the score file saved and loaded by path and
// read a record at a time over any Reader (scorefile.h), the save every
// command's files go through (save.h), the Reader and Writer with
// the number texts they read and write, and beneath them the platform layer
// (a library of its own). It makes no buffer before main and writes nothing
// to the screen; the console program and the companion commands are built on
// top of it.
#pragma once

#include "input.h"
#include "output.h"
#include "platform.h"
#include "save.h"
#include "scorefile.h"
#include "student.h"
