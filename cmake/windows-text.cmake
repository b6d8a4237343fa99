# SPDX-License-Identifier: MIT
# Writes the UTF-8 text file IN to OUT as Notepad of any age reads it: with a
# byte-order mark (without one, older versions take UTF-8 for the ANSI code
# page) and CR LF line ends (LF alone shows as one long line there).
#   cmake -DIN=file -DOUT=file -P windows-text.cmake
file(READ "${IN}" text)
string(ASCII 239 187 191 bom)
string(FIND "${text}" "${bom}" at)
if(at EQUAL 0)
  string(LENGTH "${bom}" skip)
  string(SUBSTRING "${text}" ${skip} -1 text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${bom}${text}")
