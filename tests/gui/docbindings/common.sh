# Shared by the document-binding checks: the program's settings name and the display.
check=docbindings
log_lines=80
if [ "$(basename "$1")" = "zdreader" ]; then app=zdReader; else app=Zedra; fi
. "$(dirname "${BASH_SOURCE[0]}")/../checkenv.sh"
prog=$1
name=$(basename "$prog")
