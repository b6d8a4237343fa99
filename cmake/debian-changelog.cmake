# SPDX-License-Identifier: MIT
# Turns CHANGELOG.md into a changelog in Debian's format, for the package's
# /usr/share/doc/student/changelog.gz:
#   cmake -DIN=CHANGELOG.md -DOUT=FILE -DPACKAGE=NAME -DMAINTAINER="Name <mail>" -P debian-changelog.cmake
# A release is a heading "## VERSION (YYYY-MM-DD)"; under it each "- " item,
# and each paragraph, becomes one "  * " entry, its further lines indented.
# A line that would pass 80 columns is broken at its last space before them
# (lintian wants no longer line; the Markdown's lines fit its own, shallower
# indent). Stops with an error on a release heading without a date.
# UTF-8: without it file(STRINGS) takes ASCII only and breaks lines at Chinese.
file(STRINGS ${IN} lines ENCODING UTF-8)
set(out "")
set(version "")
set(in_item FALSE)

# Appends `text` to `out` after `lead`, broken into lines of at most 80 bytes
# (a word longer than that keeps its line), each further line after as many
# spaces as `lead` has, two more under a nested "- " item.
function(append_filled lead text)
  string(LENGTH "${lead}" indent)
  if(text MATCHES "^- ")
    math(EXPR indent "${indent} + 2")
  endif()
  string(REPEAT " " ${indent} rest)
  set(filled "${out}")
  string(LENGTH "${lead}${text}" length)
  while(length GREATER 80)
    string(LENGTH "${lead}" used)
    math(EXPR room "80 - ${used} + 1")
    string(SUBSTRING "${text}" 0 ${room} head)
    string(FIND "${head}" " " at REVERSE)
    if(at LESS 1)
      # No space in reach: the first word stays whole on its line.
      string(FIND "${text}" " " at)
      if(at LESS 1)
        break()
      endif()
    endif()
    string(SUBSTRING "${text}" 0 ${at} line)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${text}" ${at} -1 text)
    string(APPEND filled "${lead}${line}\n")
    set(lead "${rest}")
    string(LENGTH "${lead}${text}" length)
  endwhile()
  string(APPEND filled "${lead}${text}\n")
  set(out "${filled}" PARENT_SCOPE)
endfunction()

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
    append_filled("  * " "${CMAKE_MATCH_1}")
    set(in_item TRUE)
  elseif(in_item)
    string(STRIP "${line}" line)
    append_filled("    " "${line}")
  else()
    append_filled("  * " "${line}")
    set(in_item TRUE)
  endif()
endforeach()
close_release()
file(WRITE ${OUT} "${out}")
