# SPDX-License-Identifier: MIT
# Sourced by the scripts that run the Windows build: a wine of the project's
# own beside that build (no dialogs, no debug chatter), with one wine server
# kept up while the script runs so each start of the program is quick.
#   student_wine_up DIR   sets up WINEPREFIX=DIR/wineprefix and starts the server;
#                         student_wine_down stops it.
# Run as root, it also makes DIR/wineprefix-nobody for the tests that run the
# program as the user nobody (wine runs only in a prefix of the user's own),
# and hands it to them in STUDENT_TEST_UNPRIVILEGED_ENV. Where nobody cannot
# reach DIR (a build tree in root's home), that prefix is made in a temporary
# directory instead, removed by student_wine_down.
#
# Every Windows program starts through "${student_wine[@]}": wine with the
# kernel's address randomization off. Debian's wine64 has no preloader, so the
# fixed addresses a Windows process needs (the shared user page at 0x7ffe0000,
# the top of the address space) are free only where the randomly placed heap
# and stack spare them. Randomized, about one start in a thousand ended at
# once with status 1 and nothing said (WINEDEBUG=-all hides wine's error);
# unrandomized, the layout is the same at every start, and none did.
student_wine=(setarch "$(uname -m)" -R wine)

student_wine_up() {
  export WINEPREFIX="$1/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  student_wineserver=/usr/lib/wine/wineserver
  [ -x "$student_wineserver" ] || student_wineserver="$(command -v wineserver)"
  mkdir -p "$WINEPREFIX"
  "$student_wineserver" -p
  "${student_wine[@]}" wineboot -i >/dev/null 2>&1  # creates the prefix on first use
  student_nobody_prefix=""
  student_nobody_scratch=""
  if [ "$(id -u)" -eq 0 ]; then
    student_nobody_prefix="$1/wineprefix-nobody"
    if ! setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$1"; then
      student_nobody_scratch=$(mktemp -d "${TMPDIR:-/tmp}/student-wine-XXXXXX")
      chmod 711 "$student_nobody_scratch"
      student_nobody_prefix="$student_nobody_scratch/wineprefix-nobody"
    fi
    mkdir -p "$student_nobody_prefix"
    chown 65534:65534 "$student_nobody_prefix"
    student_as_nobody "${student_wine[@]}" wineboot -i >/dev/null 2>&1
    export STUDENT_TEST_UNPRIVILEGED_ENV="WINEPREFIX=$student_nobody_prefix"
  fi
}

student_as_nobody() {
  setpriv --reuid=65534 --regid=65534 --clear-groups \
    env WINEPREFIX="$student_nobody_prefix" HOME="$student_nobody_prefix" "$@"
}

student_wine_down() {
  "$student_wineserver" -k 2>/dev/null || true
  if [ -n "${student_nobody_prefix:-}" ]; then
    student_as_nobody "$student_wineserver" -k 2>/dev/null || true
  fi
  if [ -n "${student_nobody_scratch:-}" ]; then
    rm -rf "$student_nobody_scratch"
  fi
}

# The packages that running the Windows build needs, for student_need.
student_wine_packages() {
  command -v wine >/dev/null || echo wine
  [ -x /usr/lib/wine/wine64 ] || echo wine64
}
