# SPDX-License-Identifier: MIT
# Sourced by the install and package tests: the checks of an installed tree
# and of the command users type. Each failed check is counted in $failures and
# said on standard error; the caller exits non-zero when any failed.
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# The UTF-8 text $1 as the program's GBK bytes, in the file $2.
gbk() { printf '%b' "$1" | iconv -f UTF-8 -t GBK >"$2"; }

# student_file_like SUFFIX FILE...: the first FILE that ends with SUFFIX.
student_file_like() {
  local suffix=$1 file
  shift
  for file in "$@"; do
    [[ "$file" == *"$suffix" ]] && { echo "$file"; return 0; }
  done
  echo "no-file-ending-in-$suffix"
}

# student_check_tree ROOT FILE...: under ROOT stand exactly the FILEs (and
# directories), none of them a link.
student_check_tree() {
  local root=$1
  shift
  diff <(printf '%s\n' "$@" | sort) <(cd "$root" && find . ! -type d | sed 's|^\./||' | sort) ||
    fail "the files under $root differ from the expected ones (left: expected, right: there)"
  [ -z "$(cd "$root" && find . -type l)" ] || fail "links under $root: $(cd "$root" && find . -type l)"
}

# student_check_command COMMAND BUILT VERSION [SCRATCH]: the command users
# type, installed as COMMAND with its program at ../libexec/student/student
# (as the build lays them out), against BUILT, the build tree's program.
student_check_command() {
  local command=$1 built=$2 version=$3
  local work
  work=$(mktemp -d "${TMPDIR:-/tmp}/student-command-XXXXXX")
  local status

  # --version and --help are the launcher's own; they start no session.
  status=0
  "$command" --version >"$work/version" 2>"$work/version.err" </dev/null || status=$?
  [ "$status" -eq 0 ] || fail "--version: exit status $status"
  [ "$(cat "$work/version")" = "student $version" ] && [ "$(wc -l <"$work/version")" -eq 1 ] ||
    fail "--version printed '$(cat "$work/version")', not 'student $version'"
  if [ -s "$work/version.err" ]; then fail "--version wrote to standard error: $(cat "$work/version.err")"; fi
  status=0
  LC_ALL=C.UTF-8 "$command" --help >"$work/help" 2>"$work/help.err" </dev/null || status=$?
  [ "$status" -eq 0 ] || fail "--help: exit status $status"
  grep -qF '用法：student [--help | --version]' "$work/help" && grep -qF 'man student' "$work/help" &&
    grep -qF '102 列' "$work/help" || fail "--help does not give the usage, the width and the manual"
  # In a GBK locale the help is in GBK, as the program's texts are there.
  mkdir "$work/gbk-locale"
  printf '#!/bin/sh\necho GBK\n' >"$work/gbk-locale/locale"
  chmod +x "$work/gbk-locale/locale"
  PATH="$work/gbk-locale:$PATH" "$command" --help >"$work/help.gbk" </dev/null || true
  iconv -f UTF-8 -t GBK "$work/help" | cmp -s - "$work/help.gbk" ||
    fail "--help under a GBK charmap is not the help in GBK"
  # Anything else is refused before a session starts.
  local arg
  for arg in --verison -v student.txt; do
    status=0
    printf '0\n' | "$command" "$arg" >"$work/bad" 2>"$work/bad.err" || status=$?
    [ "$status" -eq 2 ] || fail "argument $arg: exit status $status, not 2"
    if [ -s "$work/bad" ]; then fail "argument $arg: a session ran: $(head -c 200 "$work/bad")"; fi
    grep -qF "Usage: student [--help | --version]" "$work/bad.err" ||
      fail "argument $arg: no usage on standard error"
  done

  # A short session: enter a class, list it, save it, load it back, quit. The
  # command (piped, so the program runs as it is) must do exactly what the
  # build tree's program does; so must a link to it, as in a user's own bin/.
  gbk '1\n2 2\n101 Wang 85.4 90\n102 张三 60 72.6\n11\n12\n13\n0\n' "$work/session.in"
  mkdir "$work/links"
  ln -s "$command" "$work/links/student"
  local who program
  for who in built command linked; do
    mkdir "$work/$who"
    case $who in
      built) program=$built ;;
      command) program=$command ;;
      linked) program=$work/links/student ;;
    esac
    status=0
    (cd "$work/$who" && "$program" <"$work/session.in" >"$work/$who.out" 2>"$work/$who.err") ||
      status=$?
    [ "$status" -eq 0 ] || fail "the $who program exited with status $status: $(cat "$work/$who.err")"
  done
  for who in command linked; do
    cmp -s "$work/built.out" "$work/$who.out" ||
      fail "the $who program's screens differ from the built program's"
    cmp -s "$work/built/student.txt" "$work/$who/student.txt" ||
      fail "the $who program saved a different student.txt"
    if [ -s "$work/$who.err" ]; then fail "the $who program wrote to standard error: $(cat "$work/$who.err")"; fi
  done
  local sep='\t\t\t******************************************************************************\n'
  gbk '\t\t\t102\t张三\t60\t73\t0\t0\n' "$work/listed"
  gbk "\n\n\n$sep\t\t\t感谢您的使用!\n$sep" "$work/farewell"
  LC_ALL=C grep -qxF -f "$work/listed" "$work/command.out" ||
    fail "the command did not list the class entered"
  tail -c "$(wc -c <"$work/farewell")" "$work/command.out" | cmp -s - "$work/farewell" ||
    fail "the command did not end with the farewell"

  # The launcher's own work, with a stand-in program beside it that reads a
  # line, says which, writes "学生" in GBK and exits 7: the status comes back,
  # piped and in a terminal (a pseudo-terminal of script(1)), where luit shows
  # the text in UTF-8; a terminal narrower than the menu gets a word on
  # standard error, and the program still gets the first line typed.
  local fake=$work/fake
  mkdir -p "$fake/bin" "$fake/libexec/student"
  cp "$command" "$fake/bin/student"
  cat >"$fake/libexec/student/student" <<'STANDIN'
#!/bin/sh
read -r line || line=none
printf 'got:%s\n\321\247\311\372\n' "$line"
exit 7
STANDIN
  chmod +x "$fake/libexec/student/student"
  status=0
  "$fake/bin/student" </dev/null >"$work/fake.out" || status=$?
  [ "$status" -eq 7 ] || fail "piped, the program's exit status 7 came back as $status"
  printf 'got:none\n\321\247\311\372\n' | cmp -s - "$work/fake.out" || fail "piped, the program's bytes changed"
  if ! command -v script >/dev/null; then
    fail "no script(1) to run the command in a terminal (Debian package bsdutils)"
  else
    local columns luit_works=false
    # luit wants a terminal of its own, as the launcher's test of it has.
    script -qec "luit -encoding GBK -- true" /dev/null </dev/null >/dev/null 2>&1 && luit_works=true
    for columns in 120 102 101 80; do
      # In a UTF-8 terminal, under luit, which drops what was typed ahead of it.
      status=0
      printf 'first\n' | LC_ALL=C.UTF-8 timeout 20 script -qec "stty cols $columns rows 30; '$fake/bin/student'" \
        /dev/null >"$work/tty.out" 2>&1 || status=$?
      [ "$status" -eq 7 ] || fail "in a UTF-8 terminal, the program's exit status 7 came back as $status"
      if $luit_works; then
        grep -qF '学生' "$work/tty.out" ||
          fail "in a UTF-8 terminal, not shown through luit: $(od -c "$work/tty.out" | head -5)"
      fi
      if [ "$columns" -lt 102 ]; then
        grep -qF "终端窗口只有 $columns 列宽，菜单需要 102 列" "$work/tty.out" &&
          grep -qF "The terminal is $columns columns wide; the menu needs 102" "$work/tty.out" ||
          fail "a terminal $columns columns wide: no word that the menu needs 102"
      elif grep -qF "102" "$work/tty.out"; then
        fail "a terminal $columns columns wide: warned all the same: $(cat "$work/tty.out")"
      fi
      # In a terminal of another charmap the program runs as it is and gets
      # the first line typed, however narrow the terminal.
      status=0
      printf 'first\nsecond\n' | LC_ALL=C timeout 20 script -qec "stty cols $columns rows 30; '$fake/bin/student'" \
        /dev/null >"$work/tty.out" 2>&1 || status=$?
      [ "$status" -eq 7 ] || fail "in a terminal, the program's exit status 7 came back as $status"
      local expected=got:first
      grep -qF "$expected" "$work/tty.out" ||
        fail "a terminal $columns columns wide: the program did not get the line expected ($expected): $(cat "$work/tty.out")"
    done
    $luit_works || echo "note: luit cannot translate GBK here: its conversion was not checked" >&2
  fi
  rm -rf "$work"
}

# student_check_csv COMMAND VERSION: the companion command student-csv as a
# user runs it: its version, and a score file exported to the exact CSV
# bytes and imported back to the same file.
student_check_csv() {
  local csv=$1 version=$2 work
  work=$(mktemp -d "${TMPDIR:-/tmp}/student-csv-XXXXXX")
  [ -x "$csv" ] || { fail "$csv is not executable"; rm -rf "$work"; return; }
  [ "$("$csv" --version)" = "student-csv $version" ] ||
    fail "student-csv --version says '$("$csv" --version)', not 'student-csv $version'"
  printf '1\t2\n         101        Wang          85          90         175          88\n' \
    >"$work/student.txt"
  printf '\357\273\277学号,姓名,课程1,课程2,总分,平均分\r\n101,Wang,85,90,175,88\r\n' >"$work/expected.csv"
  (cd "$work" && "$csv" export -o class.csv) || fail "student-csv export failed"
  cmp -s "$work/expected.csv" "$work/class.csv" ||
    fail "student-csv export wrote: $(od -c "$work/class.csv" | head -5)"
  (cd "$work" && "$csv" import -o again.txt class.csv) || fail "student-csv import failed"
  cmp -s "$work/student.txt" "$work/again.txt" ||
    fail "student-csv import did not give the file back: $(cat "$work/again.txt")"
  rm -rf "$work"
}

# student_check_report COMMAND VERSION: the companion command student-report as
# a user runs it: its version, and a score file made into a page that holds
# the class.
student_check_report() {
  local report=$1 version=$2 work
  work=$(mktemp -d "${TMPDIR:-/tmp}/student-report-XXXXXX")
  [ -x "$report" ] || { fail "$report is not executable"; rm -rf "$work"; return; }
  [ "$("$report" --version | head -1)" = "student-report $version" ] ||
    fail "student-report --version says '$("$report" --version | head -1)', not 'student-report $version'"
  gbk '1\t2\n         101        王五          85          90         175          88\n' \
    "$work/student.txt"
  (cd "$work" && "$report") || fail "student-report failed"
  grep -qF '<td class="text">王五</td>' "$work/report.html" 2>/dev/null ||
    fail "student-report wrote no page of the class: $(head -c 300 "$work/report.html" 2>&1)"
  rm -rf "$work"
}
