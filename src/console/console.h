// SPDX-License-Identifier: MIT
// The console program: everything between the class and the person at the
// keyboard. It sits on the core (the record list, the score file, the Reader
// and Writer, the platform) and adds the menu, the dialogue, the screens, the
// reports and orderings, and the console's own two streams, standard output's
// Writer and the keyboard's Reader, which only the program makes. By concern:
// output (the core's Writer and number texts), input (the core's Reader and
// value grammar, and the keyboard dialogue) and the screen vocabulary with the
// terminal commands.
#pragma once

#include "core.h"
#include "dialogue.h"
#include "screen.h"

// score_file_reader: the Reader choice 13 loads "student.txt" through, its
// buffer made before main with the console's streams (console/streams.cpp).
extern Reader score_file_reader;
