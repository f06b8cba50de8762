# shellcheck shell=bash
# The program's windows as a file-chooser answer loop needs them, read from two X clients in all
# (every X client costs about 0.1-0.2 s under the virtual display, so asking three per window made
# each look for a chooser take seconds). Needs xdotool and xwininfo on the check's display.

# toplevel_windows PID: a line "id width name" for each of the program's visible windows that is
# a child of the root (a top-level window), in xdotool's order; id is decimal as xdotool gives it,
# name is empty for a window without one.
toplevel_windows() {
  local ids
  # Without --all: with it the empty pattern must match the name and both classes, and matches nothing.
  ids=$(timeout -k 10 10 xdotool search --onlyvisible --pid "$1" '' 2>/dev/null | tr '\n' ' ')
  [ -n "$ids" ] || return 0
  timeout -k 10 10 xwininfo -root -children 2>/dev/null | awk -v ids="$ids" '
    BEGIN { n = split(ids, want, " ") }
    $1 ~ /^0x[0-9a-f]+$/ {
      name = ""
      # The name lies between the first quote and the one before ": (" (it may hold quotes).
      i = index($0, "\""); j = index($0, "\": (")
      if (i > 0 && j > i) name = substr($0, i + 1, j - i - 1)
      split($(NF - 1), g, "x")
      top[$1] = g[1] + 0 " " name
    }
    END { for (i = 1; i <= n; i++) { h = sprintf("0x%x", want[i]); if (h in top) print want[i] " " top[h] } }'
}
