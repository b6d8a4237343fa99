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
  # As GNU programs print it: the name and version, the copyright, the licence.
  [ "$(sed -n 1p "$work/version")" = "student $version" ] && [ "$(wc -l <"$work/version")" -eq 3 ] &&
    sed -n 2p "$work/version" | grep -qE '^Copyright \(C\) [0-9]{4}' &&
    sed -n 3p "$work/version" | grep -qE '^License MIT' ||
    fail "--version printed '$(cat "$work/version")', not 'student $version', the copyright and the licence"
  if [ -s "$work/version.err" ]; then fail "--version wrote to standard error: $(cat "$work/version.err")"; fi
  status=0
  LC_ALL=C.UTF-8 "$command" --help >"$work/help" 2>"$work/help.err" </dev/null || status=$?
  [ "$status" -eq 0 ] || fail "--help: exit status $status"
  # Every option is listed, and the last line says where the manual is.
  grep -qF '用法：student [-h | --help | --version]' "$work/help" && grep -qF '102 列' "$work/help" &&
    grep -qE '^  -h, --help ' "$work/help" && grep -qE '^  --version ' "$work/help" &&
    tail -n 1 "$work/help" | grep -qF 'man student' ||
    fail "--help does not give the usage, every option, the width and, last, the manual"
  LC_ALL=C.UTF-8 "$command" -h </dev/null | cmp -s - "$work/help" || fail "-h is not the help"
  # In a locale of the GBK family the help is in its charmap, as the
  # program's texts are there (a stand-in locale(1) names the charmap).
  local charmap
  for charmap in GBK GB18030 GB2312; do
    mkdir "$work/locale-$charmap"
    printf '#!/bin/sh\necho %s\n' "$charmap" >"$work/locale-$charmap/locale"
    chmod +x "$work/locale-$charmap/locale"
    PATH="$work/locale-$charmap:$PATH" "$command" --help >"$work/help.$charmap" </dev/null || true
    iconv -f UTF-8 -t "$charmap" "$work/help" | cmp -s - "$work/help.$charmap" ||
      fail "--help under the charmap $charmap is not the help in $charmap"
  done
  # Anything else is refused before a session starts.
  local arg
  for arg in --verison -v student.txt; do
    status=0
    printf '0\n' | "$command" "$arg" >"$work/bad" 2>"$work/bad.err" || status=$?
    [ "$status" -eq 2 ] || fail "argument $arg: exit status $status, not 2"
    if [ -s "$work/bad" ]; then fail "argument $arg: a session ran: $(head -c 200 "$work/bad")"; fi
    grep -qF "Usage: student [-h | --help | --version]" "$work/bad.err" ||
      fail "argument $arg: no usage on standard error"
  done

  # A short session: enter a class, list it, save it, load it back, quit. The
  # command must do exactly what the build tree's program does, and so must a
  # link to it, as in a user's own bin/: in the C locale and a GBK one the
  # bytes pass as they are; in a UTF-8 locale the session typed in UTF-8 saves
  # the same GBK student.txt and shows the same screens in UTF-8.
  local session='1\n2 2\n101 Wang 85.4 90\n102 张三 60 72.6\n11\n12\n13\n0\n'
  gbk "$session" "$work/session.in"
  printf '%b' "$session" >"$work/session.utf8"
  mkdir "$work/links"
  ln -s "$command" "$work/links/student"
  local who run input
  for who in built command linked gbk utf8; do
    mkdir "$work/$who"
    input=$work/session.in
    case $who in
      built) run=("$built") ;;
      command) run=(env LC_ALL=C "$command") ;;
      linked) run=(env LC_ALL=C "$work/links/student") ;;
      gbk) run=(env LC_ALL=C "PATH=$work/locale-GBK:$PATH" "$command") ;;
      utf8) run=(env LC_ALL=C.UTF-8 "$command") input=$work/session.utf8 ;;
    esac
    status=0
    (cd "$work/$who" && "${run[@]}" <"$input" >"$work/$who.out" 2>"$work/$who.err") || status=$?
    [ "$status" -eq 0 ] || fail "the $who program exited with status $status: $(cat "$work/$who.err")"
  done
  iconv -f GBK -t UTF-8 "$work/built.out" >"$work/built.out.utf8"
  for who in command linked gbk utf8; do
    local expected=$work/built.out
    [ "$who" != utf8 ] || expected=$work/built.out.utf8
    cmp -s "$expected" "$work/$who.out" ||
      fail "the $who program's screens differ from the built program's: $(cmp "$expected" "$work/$who.out")"
    cmp -s "$work/built/student.txt" "$work/$who/student.txt" ||
      fail "the $who program saved a different student.txt"
    if [ -s "$work/$who.err" ]; then fail "the $who program wrote to standard error: $(cat "$work/$who.err")"; fi
  done
  # In a UTF-8 locale, input that is not UTF-8, or holds what GBK cannot, is
  # refused before the program starts: nothing shown, student.txt untouched.
  local case_name bytes line
  for case_name in gbk-bytes:'101 \xd5\xc5 60' cut-short:'101 \xe5\xbc 60' emoji:'101 \xf0\x9f\x98\x80 60'; do
    bytes=${case_name#*:}
    mkdir "$work/refused"
    printf 'old\n' >"$work/refused/student.txt"
    printf "1\n1 1\n$bytes\n12\n0\n" >"$work/refused.in"
    status=0
    (cd "$work/refused" && LC_ALL=C.UTF-8 "$command" <"$work/refused.in" >"$work/refused.out" 2>"$work/refused.err") ||
      status=$?
    line="line 3 of the input"
    [ "$status" -eq 1 ] && [ ! -s "$work/refused.out" ] && grep -qF "$line" "$work/refused.err" &&
      grep -qF '程序没有启动' "$work/refused.err" ||
      fail "input ${case_name%%:*} in a UTF-8 locale: status $status, not refused at $line: $(cat "$work/refused.out" "$work/refused.err" | head -c 300)"
    [ "$(cat "$work/refused/student.txt")" = old ] || fail "input ${case_name%%:*}: student.txt changed"
    rm -rf "$work/refused"
  done
  local sep='\t\t\t******************************************************************************\n'
  gbk '\t\t\t102\t张三\t60\t73\t0\t0\n' "$work/listed"
  gbk "\n\n\n$sep\t\t\t感谢您的使用!\n$sep" "$work/farewell"
  LC_ALL=C grep -qxF -f "$work/listed" "$work/command.out" ||
    fail "the command did not list the class entered"
  tail -c "$(wc -c <"$work/farewell")" "$work/command.out" | cmp -s - "$work/farewell" ||
    fail "the command did not end with the farewell"

  # The launcher's own work, with a stand-in program beside it that reads a
  # line, says which and whether its input is a terminal, writes "学生" in GBK
  # and exits 7: the status comes back, piped and in a terminal (a
  # pseudo-terminal of script(1)), where luit shows the text in UTF-8; a
  # terminal narrower than the menu gets a word on standard error, and the
  # program still gets the first line typed. Started with
  # STUDENT_TEST_STARTED=FILE, it writes its parent's process id there first.
  local fake=$work/fake
  mkdir -p "$fake/bin" "$fake/libexec/student"
  cp "$command" "$fake/bin/student"
  cat >"$fake/libexec/student/student" <<'STANDIN'
#!/bin/sh
[ -z "${STUDENT_TEST_STARTED:-}" ] || echo "$PPID" >"$STUDENT_TEST_STARTED"
read -r line || line=none
if [ -t 0 ]; then input=terminal; else input=other; fi
if [ -t 1 ]; then output=terminal; else output=other; fi
printf 'got:%s\ninput:%s output:%s\n\321\247\311\372\n' "$line" "$input" "$output"
exit 7
STANDIN
  chmod +x "$fake/libexec/student/student"
  status=0
  LC_ALL=C "$fake/bin/student" </dev/null >"$work/fake.out" || status=$?
  [ "$status" -eq 7 ] || fail "piped, the program's exit status 7 came back as $status"
  printf 'got:none\ninput:other output:other\n\321\247\311\372\n' | cmp -s - "$work/fake.out" ||
    fail "piped, the program's bytes changed"
  status=0
  printf '张三\n' | LC_ALL=C.UTF-8 "$fake/bin/student" >"$work/fake.out" || status=$?
  [ "$status" -eq 7 ] || fail "piped in a UTF-8 locale, the program's exit status 7 came back as $status"
  printf 'got:张三\ninput:other output:other\n学生\n' | cmp -s - "$work/fake.out" ||
    fail "piped in a UTF-8 locale, not converted both ways: $(od -c "$work/fake.out" | head -5)"
  # A UTF-8 file as Windows editors save it, with a byte-order mark: the mark
  # is no character of the class.
  status=0
  printf '\357\273\277张三\n' | LC_ALL=C.UTF-8 "$fake/bin/student" >"$work/fake.out" 2>"$work/fake.err" || status=$?
  [ "$status" -eq 7 ] && printf 'got:张三\ninput:other output:other\n学生\n' | cmp -s - "$work/fake.out" ||
    fail "UTF-8 with a byte-order mark: status $status, $(cat "$work/fake.out" "$work/fake.err")"
  # Standard input closed, in a UTF-8 locale as in any other: input that has
  # ended, not a refusal.
  local locale
  for locale in C C.UTF-8; do
    status=0
    LC_ALL=$locale "$fake/bin/student" <&- >"$work/fake.out" 2>"$work/fake.err" || status=$?
    [ "$status" -eq 7 ] && grep -qF 'got:none' "$work/fake.out" && [ ! -s "$work/fake.err" ] ||
      fail "standard input closed, LC_ALL=$locale: status $status, $(cat "$work/fake.out" "$work/fake.err")"
  done
  # Without iconv on PATH, valid UTF-8 is not called invalid: the launcher
  # says what is missing and starts nothing.
  local tool
  mkdir "$work/no-iconv" "$work/no-iconv-tmp"
  for tool in sh locale readlink dirname mktemp cat rm sed head wc stty sleep; do
    ln -s "$(command -v "$tool")" "$work/no-iconv/$tool"
  done
  status=0
  printf '张三\n' | PATH=$work/no-iconv LC_ALL=C.UTF-8 TMPDIR=$work/no-iconv-tmp \
    "$fake/bin/student" >"$work/fake.out" 2>"$work/fake.err" || status=$?
  [ "$status" -eq 1 ] && [ ! -s "$work/fake.out" ] && grep -qF 'iconv' "$work/fake.err" &&
    ! grep -qF 'UTF-8 text' "$work/fake.err" && [ -z "$(ls -A "$work/no-iconv-tmp")" ] ||
    fail "without iconv: status $status, out $(cat "$work/fake.out"), err $(cat "$work/fake.err"), left $(ls -A "$work/no-iconv-tmp")"
  if ! command -v script >/dev/null; then
    fail "no script(1) to run the command in a terminal (Debian package bsdutils)"
  else
    local columns luit_works=false
    # luit wants a terminal of its own, as the launcher's test of it has.
    script -qec "luit -encoding GBK -- true" /dev/null </dev/null >/dev/null 2>&1 && luit_works=true
    if $luit_works; then
      # Under luit, the status comes back with no temporary directory to use.
      status=0
      printf 'first\n' | LC_ALL=C.UTF-8 TMPDIR=$work/missing timeout 20 script -qec \
        "stty cols 120 rows 30; '$fake/bin/student'" /dev/null >"$work/tty.out" 2>&1 || status=$?
      [ "$status" -eq 7 ] && grep -qF '学生' "$work/tty.out" ||
        fail "under luit, TMPDIR missing: exit status 7 came back as $status: $(cat "$work/tty.out")"
    fi
    # A terminal narrower than the menu is asked to widen (xterm's
    # window-size sequence), then, as script(1)'s does not, warned on the
    # terminal, and the launcher waits for Enter before the program starts.
    local resize=$'\e[8;30;102t'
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
        grep -qF "$resize" "$work/tty.out" ||
          fail "a terminal $columns columns wide: not asked to widen: $(od -c "$work/tty.out" | head -5)"
        grep -qF "终端窗口只有 $columns 列宽，菜单需要 102 列" "$work/tty.out" &&
          grep -qF "The terminal is $columns columns wide; the menu needs 102" "$work/tty.out" &&
          grep -qF "Press Enter to continue." "$work/tty.out" ||
          fail "a terminal $columns columns wide: no word that the menu needs 102, or no wait for Enter"
      elif grep -qF "102" "$work/tty.out" || grep -qF $'\e[8;' "$work/tty.out"; then
        fail "a terminal $columns columns wide: warned all the same: $(cat -v "$work/tty.out")"
      fi
      # In a terminal of another charmap the program runs as it is; in a
      # narrow one the first line typed is the Enter waited for, and the
      # program gets the next.
      status=0
      printf 'first\nsecond\n' | LC_ALL=C timeout 20 script -qec "stty cols $columns rows 30; '$fake/bin/student'" \
        /dev/null >"$work/tty.out" 2>&1 || status=$?
      [ "$status" -eq 7 ] || fail "in a terminal, the program's exit status 7 came back as $status"
      local expected=got:first
      [ "$columns" -ge 102 ] || expected=got:second
      grep -qF "$expected" "$work/tty.out" ||
        fail "a terminal $columns columns wide: the program did not get the line expected ($expected): $(cat "$work/tty.out")"
      # With the input from a file, the word is shown but nothing is read
      # for the Enter: the program gets the file's first line.
      printf 'first\nsecond\n' >"$work/lines.in"
      status=0
      LC_ALL=C timeout 20 script -qec "stty cols $columns rows 30; '$fake/bin/student' <'$work/lines.in'" \
        /dev/null </dev/null >"$work/tty.out" 2>&1 || status=$?
      [ "$status" -eq 7 ] || fail "input from a file, on a terminal: exit status 7 came back as $status"
      grep -qF got:first "$work/tty.out" ||
        fail "a terminal $columns columns wide, input from a file: the program did not get its first line: $(cat "$work/tty.out")"
      if [ "$columns" -lt 102 ]; then
        grep -qF "The terminal is $columns columns wide" "$work/tty.out" ||
          fail "a terminal $columns columns wide, input from a file: no word: $(cat "$work/tty.out")"
      elif grep -qF "102" "$work/tty.out"; then
        fail "a terminal $columns columns wide, input from a file: warned all the same: $(cat "$work/tty.out")"
      fi
    done
    # A terminal that widens when asked (a stand-in stty(1) says 80 columns
    # once, 110 from then on) gets no word and no wait.
    mkdir "$work/widening"
    cat >"$work/widening/stty" <<WIDENING
#!/bin/sh
if [ -e '$work/widening/asked' ]; then echo '30 110'; else : >'$work/widening/asked'; echo '30 80'; fi
WIDENING
    chmod +x "$work/widening/stty"
    status=0
    printf 'first\nsecond\n' | LC_ALL=C timeout 20 script -qec "PATH='$work/widening':\$PATH '$fake/bin/student'" \
      /dev/null >"$work/tty.out" 2>&1 || status=$?
    [ "$status" -eq 7 ] || fail "a terminal that widens: exit status 7 came back as $status"
    grep -qF "$resize" "$work/tty.out" && grep -qF got:first "$work/tty.out" ||
      fail "a terminal that widens: not asked to, or the program did not get the first line: $(cat -v "$work/tty.out")"
    if grep -qF 'The terminal is' "$work/tty.out"; then
      fail "a terminal that widens: warned all the same: $(cat "$work/tty.out")"
    fi

    # Only a session wholly on the terminal goes through luit: with its input
    # from a file, the program reads that file, not a terminal of luit's.
    printf 'from a file\n' >"$work/line.in"
    status=0
    LC_ALL=C.UTF-8 timeout 20 script -qec "stty cols 120 rows 30; '$fake/bin/student' <'$work/line.in'" \
      /dev/null </dev/null >"$work/tty.out" 2>&1 || status=$?
    [ "$status" -eq 7 ] || fail "input from a file, output on a terminal: exit status 7 came back as $status"
    grep -qF 'got:from a file' "$work/tty.out" && grep -qF 'input:other' "$work/tty.out" &&
      grep -qF '学生' "$work/tty.out" ||
      fail "input from a file, output on a UTF-8 terminal: the program did not read the file itself: $(cat "$work/tty.out")"
    if grep -qF luit "$work/tty.out"; then
      fail "input from a file, output on a UTF-8 terminal: luit was tried: $(cat "$work/tty.out")"
    fi

    # Without a luit that works, a session on a UTF-8 terminal still has the
    # terminal itself (not a pipe), after a word of how to mend it.
    mkdir "$work/broken-luit"
    printf '#!/bin/sh\nexit 1\n' >"$work/broken-luit/luit"
    chmod +x "$work/broken-luit/luit"
    status=0
    printf 'typed\n' | LC_ALL=C.UTF-8 timeout 20 script -qec \
      "stty cols 120 rows 30; PATH='$work/broken-luit':\$PATH '$fake/bin/student'" /dev/null >"$work/tty.out" 2>&1 ||
      status=$?
    [ "$status" -eq 7 ] || fail "without a working luit: exit status 7 came back as $status"
    grep -qF 'input:terminal output:terminal' "$work/tty.out" && grep -qF 'luit cannot translate GBK' "$work/tty.out" ||
      fail "without a working luit, the program did not get the terminal, or no word: $(cat "$work/tty.out")"

    # Interrupted under luit, the command leaves nothing in TMPDIR and ends as
    # interrupted: by SIGINT to the launcher's process group, and by Ctrl-C
    # typed, which luit passes on to its own terminal, so that the signal
    # reaches only the program and the shell that waits for it there.
    if $luit_works; then
      local how
      for how in signal key; do
        rm -rf "$work/tmp" "$work/keys" "$work/started"
        mkdir "$work/tmp"
        mkfifo "$work/keys"
        LC_ALL=C.UTF-8 TMPDIR=$work/tmp STUDENT_TEST_STARTED=$work/started \
          timeout 20 script -qec "'$fake/bin/student'" /dev/null <"$work/keys" >"$work/int.out" 2>&1 &
        local session=$! keys
        exec {keys}>"$work/keys"  # held open: the terminal's input does not end
        local tries=0
        until [ -s "$work/started" ] || [ "$tries" -ge 200 ]; do
          sleep 0.05
          tries=$((tries + 1))
        done
        if [ ! -s "$work/started" ]; then
          fail "under luit, the stand-in program did not start: $(cat "$work/int.out")"
        elif [ "$how" = signal ]; then
          # The stand-in's parent is luit's shell, whose parent is luit.
          local luit_pid group
          luit_pid=$(sed 's/.*) //' "/proc/$(cat "$work/started")/stat" | cut -d ' ' -f 2)
          group=$(sed 's/.*) //' "/proc/$luit_pid/stat" | cut -d ' ' -f 3)
          kill -INT -- "-$group"
        else
          printf '\003' >&"$keys"
        fi
        status=0
        wait "$session" || status=$?
        exec {keys}>&-
        [ "$status" -eq 130 ] || fail "interrupted under luit ($how): exit status $status, not 130"
        [ -z "$(ls -A "$work/tmp")" ] || fail "interrupted under luit ($how): left in TMPDIR: $(ls -A "$work/tmp")"
      done
    fi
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
