# Shared by the checks of the scripts' registry, property and event bindings: a private HOME and
# XDG folders per run, a display, the log.
check=scriptio
if [ "$(basename "$1")" = "zdreader" ]; then app=zdReader; else app=Zedra; fi
. "$(dirname "${BASH_SOURCE[0]}")/../checkenv.sh"
prog=$1
name=$(basename "$prog")
samples=${2:-}
