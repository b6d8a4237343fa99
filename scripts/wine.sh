# Sourced by the scripts that run the Windows build: a wine of the project's
# own beside that build (no dialogs, no debug chatter), with one wine server
# kept up while the script runs so each start of the program is quick.
#   student_wine_up DIR   sets up WINEPREFIX=DIR/wineprefix and starts the server;
#                         the server is stopped when the script exits.
student_wine_up() {
  export WINEPREFIX="$1/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  student_wineserver=/usr/lib/wine/wineserver
  [ -x "$student_wineserver" ] || student_wineserver="$(command -v wineserver)"
  mkdir -p "$WINEPREFIX"
  "$student_wineserver" -p
  wineboot -i >/dev/null 2>&1  # creates the prefix on first use
}

student_wine_down() { "$student_wineserver" -k 2>/dev/null || true; }

# The packages that running the Windows build needs, for student_need.
student_wine_packages() {
  command -v wine >/dev/null || echo wine
  [ -x /usr/lib/wine/wine64 ] || echo wine64
}
