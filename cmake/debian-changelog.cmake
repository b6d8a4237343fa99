# SPDX-License-Identifier: MIT
# Turns CHANGELOG.md into a changelog in Debian's format, for the package's
# /usr/share/doc/student/changelog.gz:
#   cmake -DIN=CHANGELOG.md -DOUT=FILE -DPACKAGE=NAME -DMAINTAINER="Name <mail>" -P debian-changelog.cmake
# A release is a heading "## VERSION (YYYY-MM-DD)"; under it each "- " item,
# and each paragraph, becomes one "  * " entry, its further lines indented.
# Stops with an error on a release heading without a date.
file(STRINGS ${IN} lines)
set(out "")
set(version "")
set(in_item FALSE)

macro(close_release)
  if(NOT version STREQUAL "")
    execute_process(COMMAND date -R -u -d "${day} 12:00" OUTPUT_VARIABLE when
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND out "\n -- ${MAINTAINER}  ${when}\n")
  endif()
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^## ")
    close_release()
    if(NOT line MATCHES "^## ([^ ]+) \\(([0-9]+-[0-9]+-[0-9]+)\\)")
      message(FATAL_ERROR "${IN}: a release heading needs a version and a date: ${line}")
    endif()
    set(version ${CMAKE_MATCH_1})
    set(day ${CMAKE_MATCH_2})
    if(NOT out STREQUAL "")
      string(APPEND out "\n")
    endif()
    string(APPEND out "${PACKAGE} (${version}) stable; urgency=medium\n\n")
    set(in_item FALSE)
  elseif(version STREQUAL "" OR line MATCHES "^#")
    # before the first release: the file's own title and words
  elseif(line MATCHES "^ *$")
    set(in_item FALSE)
  elseif(line MATCHES "^- (.*)")
    string(APPEND out "  * ${CMAKE_MATCH_1}\n")
    set(in_item TRUE)
  elseif(in_item)
    string(STRIP "${line}" line)
    string(APPEND out "    ${line}\n")
  else()
    string(APPEND out "  * ${line}\n")
    set(in_item TRUE)
  endif()
endforeach()
close_release()
file(WRITE ${OUT} "${out}")
