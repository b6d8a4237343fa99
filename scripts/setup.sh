# SPDX-License-Identifier: MIT
# Sourced by the other scripts: installs what the build needs on a fresh
# Debian machine, then knows where the builds go.

# Debian packages the build needs, and those that the caller names, by the
# file or command that shows each is there:
#   student_need [COMMAND:PACKAGE | /FILE:PACKAGE | PACKAGE]...
# student_gtest is the one the tests need.
student_gtest=/usr/include/gtest/gtest.h:libgtest-dev
# student_locales: the locale sources from which student-csv's tests make a
# GBK locale of their own (localedef), to see the messages in a GBK locale.
student_locales=/usr/share/i18n/charmaps/GBK.gz:locales
student_need() {
  local missing=()
  command -v cmake >/dev/null || missing+=(cmake)
  command -v g++ >/dev/null || missing+=(g++)
  command -v make >/dev/null || missing+=(make)
  for extra in "$@"; do
    case "$extra" in
      /*:*) [ -e "${extra%%:*}" ] || missing+=("${extra#*:}") ;;
      *:*) command -v "${extra%%:*}" >/dev/null || missing+=("${extra#*:}") ;;
      *) missing+=("$extra") ;;
    esac
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if ! command -v apt-get >/dev/null; then
    echo "Please install: ${missing[*]}" >&2
    return 1
  fi
  $sudo apt-get update -qq >&2 && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

student_jobs() { nproc 2>/dev/null || echo 2; }
