#!/usr/bin/env bash
# The XML exports in the real editor (xml_scenario.cpp): every file and folder chooser is
# answered here as a user would, typing the path the scenario queued into the name field (a save
# chooser) or the location field (the folder chooser) and pressing Return, or pressing Escape. The written files are then read by xmllint: the formatted files parse and
# hold one element per entry, the raw per-entry files and the one-file export parse.
# usage: xml.sh <scenario program>
check=export-xml
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
preseed_attended
prog=$1
work=$tmp/work
mkdir -p "$work"
shots=${ZD_SCREENSHOTS:-$work/shots}

. "$(dirname "$0")/toplevels.sh"

# The program's visible top-level chooser: a file chooser (no title, or a section's "Save
# section ..." title) or the folder chooser.
chooser() {
  local w width name
  while read -r w width name; do
    case "$name" in ""|"Save section"*|"Choose target directory") ;; *) continue ;; esac
    [ "$width" -gt 200 ] 2>/dev/null || continue
    echo "$w"
    return 0
  done < <(toplevel_windows "$1")
  return 1
}

ZD_SCENARIO_WORK=$work ZD_SCREENSHOTS=$shots timeout -k 10 400 "$prog" >"$tmp/out" 2>&1 &
pid=$!
answered=0
while kill -0 "$pid" 2>/dev/null; do
  if [ -f "$work/answers" ] && [ "$(wc -l <"$work/answers")" -gt "$answered" ] && win=$(chooser "$pid"); then
    answer=$(sed -n "$((answered + 1))p" "$work/answers")
    answered=$((answered + 1))
    # Few xdotool runs per answer (xdotool's own sleeps between the keys; nothing chains after
    # its type): each start of an X client costs about as much as the pauses. On a loaded machine
    # the keys can reach the chooser before it takes them: the same chooser still up ten seconds
    # later is answered again.
    for _ in 1 2 3 4 5; do
      {
        focus_window "$win"
        if [ "$answer" = ESCAPE ]; then
          timeout -k 10 20 xdotool sleep 0.5 key Escape
        elif [ "$(xdotool getwindowname "$win")" = "Choose target directory" ]; then
          # The folder chooser: the location field takes the path, Return chooses it.
          timeout -k 10 20 xdotool sleep 0.5 key ctrl+l ctrl+a sleep 0.3 type --delay 10 "$answer"
          timeout -k 10 20 xdotool sleep 0.5 key Return
        else
          # A save chooser: its name field has the focus; the path replaces the proposed name.
          timeout -k 10 20 xdotool sleep 0.5 key ctrl+a type --delay 10 "$answer"
          timeout -k 10 20 xdotool sleep 0.3 key Return
        fi
      } 2>/dev/null
      # The next answer goes to the next chooser: wait until this one is gone.
      gone=0
      for _ in $(seq 100); do
        xwininfo -id "$win" 2>/dev/null | grep 'IsViewable' >/dev/null || { gone=1; break; }
        sleep 0.1
      done
      [ "$gone" = 1 ] && break
    done
  fi
  sleep 0.2
done
rc=0
wait "$pid" || rc=$?
checks_ran "$tmp/out" "$rc" "xml exports done" "xml exports"
[ "$answered" -eq 8 ] || fail "$answered choosers answered, expected 8"

# The formatted files: well-formed, one entry element per complete entry of their section.
tag=$(awk '/^INFO: SECTION 1 / {print $5}' "$tmp/out")
n=1
for f in "$work/xmlf/first.xml" "$work/xmlf/second.xml"; do
  xmllint --noout "$f" || fail "$f is not well-formed"
  want=$(awk -v s="$n" '$1 == "INFO:" && $2 == "SECTION" && $3 == s {print $4}' "$tmp/out")
  got=$(xmllint --xpath "count(/root/$tag)" "$f")
  [ "$got" = "$want" ] || fail "$f holds $got $tag elements, the section $want entries"
  grep -q "<$tag id='[0-9]*'>" "$f" || fail "$f: entries carry no id attribute"
  n=$((n + 1))
done
# One xmllint for all files (a start per file cost over ten seconds); it names any file that
# does not parse.
timeout -k 10 120 xmllint --noout "$work"/raw/*.xml "$work/one.xml" "$work"/entry/*.xml ||
  fail "an exported file is not well-formed (xmllint's message above names it)"
[ -f "$shots/export-xmlf-options.png" ] || fail "no screenshot of the options dialog"
echo "xml exports: $answered choosers answered; formatted, raw, one-file and entry exports read back by xmllint"
exit 0
