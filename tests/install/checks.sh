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

# student_check_command COMMAND BUILT VERSION: the command users type,
# installed as COMMAND, which is the program itself, against BUILT, the build
# tree's program.
student_check_command() {
  local command=$1 built=$2 version=$3
  local work
  work=$(mktemp -d "${TMPDIR:-/tmp}/student-command-XXXXXX")
  local status

  # --version and --help start no session.
  status=0
  "$command" --version >"$work/version" 2>"$work/version.err" </dev/null || status=$?
  [ "$status" -eq 0 ] || fail "--version: exit status $status"
  # As GNU programs print it: the name and version, the copyright, the licence.
  [ "$(sed -n 1p "$work/version")" = "student $version" ] && [ "$(wc -l <"$work/version")" -eq 3 ] &&
    sed -n 2p "$work/version" | grep -qE '^Copyright \(C\) [0-9]{4}' &&
    sed -n 3p "$work/version" | grep -qE '^License MIT' ||
    fail "--version printed '$(cat "$work/version")', not 'student $version', the copyright and the licence"
  if [ -s "$work/version.err" ]; then fail "--version wrote to standard error: $(cat "$work/version.err")"; fi
  status=0
  LC_ALL=C.UTF-8 "$command" --help >"$work/help" 2>"$work/help.err" </dev/null || status=$?
  [ "$status" -eq 0 ] || fail "--help: exit status $status"
  # Every option is listed, then the exit statuses, and the last line says where the manual is.
  grep -qF '用法：student [-h | --help | --version]' "$work/help" && grep -qF '102 列' "$work/help" &&
    grep -qE '^  -h, --help ' "$work/help" && grep -qE '^  --version ' "$work/help" &&
    tail -n 2 "$work/help" | head -n 1 | grep -qF '成功时退出状态为0' &&
    tail -n 1 "$work/help" | grep -qF 'man student' ||
    fail "--help does not give the usage, every option, the width, the exit statuses and, last, the manual"
  LC_ALL=C.UTF-8 "$command" -h </dev/null | cmp -s - "$work/help" || fail "-h is not the help"
  # In the C locale the help is the program's own bytes, GBK.
  LC_ALL=C "$command" --help </dev/null >"$work/help.c" || true
  iconv -f UTF-8 -t GBK "$work/help" | cmp -s - "$work/help.c" || fail "--help in the C locale is not the help in GBK"
  # Anything else is refused before a session starts.
  local arg
  for arg in --verison -v student.txt; do
    status=0
    printf '0\n' | "$command" "$arg" >"$work/bad" 2>"$work/bad.err" || status=$?
    [ "$status" -eq 2 ] || fail "argument $arg: exit status $status, not 2"
    if [ -s "$work/bad" ]; then fail "argument $arg: a session ran: $(head -c 200 "$work/bad")"; fi
    grep -qxF "student: $arg" "$work/bad.err" && grep -qF "Usage: student [-h | --help | --version]" "$work/bad.err" ||
      fail "argument $arg: no usage on standard error"
  done

  # A short session: enter a class, list it, save it, load it back, quit. The
  # command must do exactly what the build tree's program does, and so must a
  # link to it, as in a user's own bin/: in the C locale the bytes pass as they
  # are; in a UTF-8 locale the session typed in UTF-8 saves the same GBK
  # student.txt and shows the same screens in UTF-8.
  local session='1\n2 2\n101 Wang 85.4 90\n102 张三 60 72.6\n11\n12\n13\n0\n'
  gbk "$session" "$work/session.in"
  printf '%b' "$session" >"$work/session.utf8"
  mkdir "$work/links"
  ln -s "$command" "$work/links/student"
  local who run input
  for who in built command linked utf8; do
    mkdir "$work/$who"
    input=$work/session.in
    case $who in
      built) run=(env LC_ALL=C "$built") ;;
      command) run=(env LC_ALL=C "$command") ;;
      linked) run=(env LC_ALL=C "$work/links/student") ;;
      utf8) run=(env LC_ALL=C.UTF-8 "$command") input=$work/session.utf8 ;;
    esac
    status=0
    (cd "$work/$who" && "${run[@]}" <"$input" >"$work/$who.out" 2>"$work/$who.err") || status=$?
    [ "$status" -eq 0 ] || fail "the $who program exited with status $status: $(cat "$work/$who.err")"
  done
  iconv -f GBK -t UTF-8 "$work/built.out" >"$work/built.out.utf8"
  for who in command linked utf8; do
    local expected=$work/built.out
    [ "$who" != utf8 ] || expected=$work/built.out.utf8
    cmp -s "$expected" "$work/$who.out" ||
      fail "the $who program's screens differ from the built program's: $(cmp "$expected" "$work/$who.out")"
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

  # In a UTF-8 locale, what GBK cannot hold or what is no UTF-8 is read as
  # "?", and standard error names the input line of the first of them once;
  # the session goes on and saves.
  local case_name bytes
  for case_name in gbk-bytes:'101 \xd5\xc5 60':'101 ?? 60' emoji:'101 \xf0\x9f\x98\x80x 60':'101 ?x 60'; do
    bytes=$(echo "$case_name" | cut -d: -f2)
    mkdir "$work/odd"
    printf "1\n1 1\n$bytes\n12\n0\n" >"$work/odd.in"
    printf "1\n1 1\n$(echo "$case_name" | cut -d: -f3)\n12\n0\n" >"$work/odd.expected"
    (cd "$work/odd" && LC_ALL=C "$built" <"$work/odd.expected" >/dev/null 2>&1)
    mv "$work/odd/student.txt" "$work/odd.expected.txt"
    status=0
    (cd "$work/odd" && LC_ALL=C.UTF-8 "$command" <"$work/odd.in" >"$work/odd.out" 2>"$work/odd.err") ||
      status=$?
    [ "$status" -eq 0 ] && cmp -s "$work/odd/student.txt" "$work/odd.expected.txt" &&
      [ "$(cat "$work/odd.err")" = "student: 输入的第 3 行有 GBK 无法表示的字符或无效的字节，已读作“?”。" ] ||
      fail "input ${case_name%%:*} in a UTF-8 locale: status $status, $(cat "$work/odd.err"), saved $(cat "$work/odd/student.txt" 2>&1)"
    rm -rf "$work/odd"
  done
  # Standard input closed: input that has ended, in a UTF-8 locale as in C.
  local locale
  for locale in C C.UTF-8; do
    status=0
    (cd "$work" && LC_ALL=$locale "$command" <&- >"$work/closed.out" 2>"$work/closed.err") || status=$?
    if [ "$locale" = C ]; then iconv -f GBK -t UTF-8 "$work/closed.out" >"$work/closed.utf8"; else cp "$work/closed.out" "$work/closed.utf8"; fi
    [ "$status" -eq 0 ] && [ ! -s "$work/closed.err" ] && grep -qF '感谢您的使用' "$work/closed.utf8" ||
      fail "standard input closed, LC_ALL=$locale: status $status, $(cat "$work/closed.err")"
  done
  # Ended by a signal, in a UTF-8 locale, as the shell sees it: 143 for
  # SIGTERM (a background job's SIGINT is ignored from its start, and stays so).
  rm -f "$work/keys"
  mkfifo "$work/keys"
  (cd "$work" && LC_ALL=C.UTF-8 exec "$command" <"$work/keys" >"$work/term.out" 2>&1) &
  local session_pid=$! keys
  exec {keys}>"$work/keys"
  printf '11\n' >&"$keys"
  local tries=0
  until grep -qF '请选择功能' "$work/term.out" 2>/dev/null && [ "$(grep -cF '请选择功能' "$work/term.out")" -ge 2 ] ||
    [ "$tries" -ge 1200 ]; do
    sleep 0.05
    tries=$((tries + 1))
  done
  kill -TERM "$session_pid"
  status=0
  wait "$session_pid" || status=$?
  exec {keys}>&-
  [ "$status" -eq 143 ] || fail "SIGTERM in a UTF-8 locale: exit status $status, not 143"
  # Output to a full device, or cut by a file-size limit (bash's ulimit -f
  # counts 1024 bytes): the session still ends as the program promises (it
  # saved, and exits 0), its screens lost from there on.
  mkdir "$work/full"
  status=0
  (cd "$work/full" && LC_ALL=C.UTF-8 "$command" <"$work/session.utf8" >/dev/full 2>"$work/full.err") || status=$?
  [ "$status" -eq 0 ] && cmp -s "$work/built/student.txt" "$work/full/student.txt" ||
    fail ">/dev/full in a UTF-8 locale: status $status, or not saved: $(cat "$work/full.err")"
  rm -rf "$work/full"
  mkdir "$work/full"
  status=0
  (cd "$work/full" && ulimit -f 1 && LC_ALL=C.UTF-8 "$command" <"$work/session.utf8" >"$work/full.out" 2>"$work/full.err") ||
    status=$?
  [ "$status" -eq 0 ] && [ "$(wc -c <"$work/full.out")" -eq 1024 ] && cmp -s "$work/built/student.txt" "$work/full/student.txt" ||
    fail "ulimit -f in a UTF-8 locale: status $status, $(wc -c <"$work/full.out") bytes shown, or not saved"
  # Few descriptors (ulimit -n): the conversion and the save need none kept open.
  rm -rf "$work/full"
  mkdir "$work/full"
  status=0
  (cd "$work/full" && ulimit -n 12 && LC_ALL=C.UTF-8 "$command" <"$work/session.utf8" >"$work/full.out" 2>"$work/full.err") ||
    status=$?
  [ "$status" -eq 0 ] && cmp -s "$work/built.out.utf8" "$work/full.out" && cmp -s "$work/built/student.txt" "$work/full/student.txt" ||
    fail "ulimit -n 12 in a UTF-8 locale: status $status: $(cat "$work/full.err")"

  if ! command -v script >/dev/null; then
    fail "no script(1) to run the command in a terminal (Debian package bsdutils)"
  else
    # A terminal narrower than the menu is asked to widen (xterm's
    # window-size sequence), then, as script(1)'s does not, warned, and Enter
    # is waited for before the session starts; with the input from a file,
    # the word is shown but nothing is read for the Enter. (timeout only
    # bounds a session that hangs: each of these takes well under a second.)
    local resize=$'\e[8;30;102t' columns expected
    printf 'first\n0\n' >"$work/lines.in"
    for columns in 120 102 101 80; do
      for locale in C.UTF-8 C; do
        status=0
        printf '14\n0\n' | LC_ALL=$locale timeout 120 script -qec "stty cols $columns rows 30; '$command'" \
          /dev/null >"$work/tty.out" 2>&1 || status=$?
        [ "$status" -eq 0 ] || fail "in a terminal ($locale), exit status $status"
        if [ "$locale" = C ]; then iconv -f GBK -t UTF-8 "$work/tty.out" >"$work/tty.utf8"; else cp "$work/tty.out" "$work/tty.utf8"; fi
        # Narrow, the first line typed is the Enter waited for: the session
        # gets "0" and ends without the invalid choice's screen.
        if [ "$columns" -lt 102 ]; then
          grep -qF "$resize" "$work/tty.out" ||
            fail "a terminal $columns columns wide ($locale): not asked to widen: $(od -c "$work/tty.out" | head -5)"
          grep -qF "终端窗口只有 $columns 列宽，菜单需要 102 列" "$work/tty.utf8" &&
            grep -qF "The terminal is $columns columns wide; the menu needs 102" "$work/tty.utf8" &&
            grep -qF "Press Enter to continue." "$work/tty.utf8" && ! grep -qF '输入有误' "$work/tty.utf8" ||
            fail "a terminal $columns columns wide ($locale): no word that the menu needs 102, or no wait for Enter"
        elif grep -qF "Press Enter" "$work/tty.utf8" || grep -qF $'\e[8;' "$work/tty.out" ||
          ! grep -qF '输入有误' "$work/tty.utf8"; then
          fail "a terminal $columns columns wide ($locale): warned all the same, or the first line lost: $(cat -v "$work/tty.out" | head -c 300)"
        fi
      done
      status=0
      LC_ALL=C.UTF-8 timeout 120 script -qec "stty cols $columns rows 30; '$command' <'$work/lines.in'" \
        /dev/null </dev/null >"$work/tty.out" 2>&1 || status=$?
      [ "$status" -eq 0 ] || fail "input from a file, on a terminal: exit status $status"
      grep -qF '输入有误' "$work/tty.out" ||
        fail "a terminal $columns columns wide, input from a file: its first line was not the first choice"
      if [ "$columns" -lt 102 ]; then
        grep -qF "The terminal is $columns columns wide" "$work/tty.out" ||
          fail "a terminal $columns columns wide, input from a file: no word: $(cat "$work/tty.out" | head -c 300)"
      elif grep -qF "Press Enter" "$work/tty.out"; then
        fail "a terminal $columns columns wide, input from a file: warned all the same"
      fi
    done
    # In a UTF-8 terminal the screens are UTF-8 and a name typed is stored
    # as GBK, with no other program in between.
    mkdir "$work/tty"
    status=0
    printf '1\n1 1\n7 王芳 5\n12\n0\n' | (cd "$work/tty" && LC_ALL=C.UTF-8 timeout 120 script -qec \
      "stty cols 120 rows 30; '$command'" /dev/null >"$work/tty.out" 2>&1) || status=$?
    gbk '1\t1\n           7        王芳           5           0           0\n' "$work/tty.expected"
    [ "$status" -eq 0 ] && grep -qF '感谢您的使用' "$work/tty.out" && cmp -s "$work/tty.expected" "$work/tty/student.txt" ||
      fail "in a UTF-8 terminal: status $status, screens or student.txt not as expected: $(cat "$work/tty/student.txt" 2>&1)"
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
  [ "$("$csv" --version | head -n 1)" = "student-csv $version" ] ||
    fail "student-csv --version says '$("$csv" --version)', not 'student-csv $version' first"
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
