# SPDX-License-Identifier: MIT
# Cross-builds the Windows program with Debian's MinGW-w64 compilers
# (package g++-mingw-w64-x86-64):
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DSTUDENT_TESTS=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(STUDENT_MINGW_PREFIX x86_64-w64-mingw32 CACHE STRING "Target triple of the MinGW-w64 tools")
set(CMAKE_C_COMPILER ${STUDENT_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${STUDENT_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${STUDENT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${STUDENT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CMakeLists.txt links every MinGW build statically (one self-contained student.exe).
