# Shared by the document checks: a private HOME and XDG folders per run, a display, the log.
check=docs
. "$(dirname "${BASH_SOURCE[0]}")/../checkenv.sh"
prog=$1
samples=$2
