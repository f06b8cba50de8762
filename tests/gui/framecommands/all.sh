#!/usr/bin/env bash
# Every menu command of the editor posted in an attended run on a copy of the sample: each does
# its job or says that it is not available in this version, as the scenario's table expects;
# modal dialogs are recorded and closed by a hook, a few answered by clicks; File > Close and
# File > Exit run last, and the program ends with them.
# usage: all.sh <zd_commands_scenario> <sample.zddict>
[ -z "${ZD_OWN_DISPLAY:-}" ] && export ZD_OWN_DISPLAY=1 && unset DISPLAY
check=framecommands-all
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1 sample=$2
cp "$sample" "$tmp/sample.zddict" || fail "no sample dictionary at $sample"
# An attended start asks nothing else first: usage-log consent given, no update check.
preseed_attended
# The Help menu shows its automatic-updates item only with the setting on.
printf '[Settings]\nAutoUpdate=1\n' >>"$conf"
# The desktop's opener: a stand-in that notes each address it is asked to open.
mkdir -p "$tmp/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$tmp/opened" >"$tmp/bin/xdg-open"
chmod +x "$tmp/bin/xdg-open"
export PATH="$tmp/bin:$PATH" ZD_OPENED_LOG="$tmp/opened"
# Tools > Open ODBC configuration file works on the check's own data-source file.
export ODBCINI="$HOME/.odbc.ini"
timeout -k 10 170 "$prog" "$tmp/sample.zddict" >"$tmp/out" 2>&1
rc=$?
[ -n "${ZD_VERBOSE:-}" ] && cat "$tmp/out" >&2
last="File > Exit closed the main window and the program ended"
# A run that stopped early: its last words say where (a crash, an assertion).
grep -q "^PASS: $last" "$tmp/out" || tail -n 30 "$tmp/out" >&2
checks_ran "$tmp/out" $rc "$last" "run"
exit 0
