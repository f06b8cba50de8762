# Shared by the saving checks: a private HOME and XDG folders per run, a display, the log, and
# the backups folder named in the configuration store.
check=saving
screen=1280x1024x24
. "$(dirname "${BASH_SOURCE[0]}")/../checkenv.sh"
prog=$1
samples=$2
backups=$tmp/backups
printf '[Backups]\nBackupFolder=%s\n' "$backups" >"$conf"
# The number of recovery copies in the backups folder.
recovery_copies() {
  find "$backups" -maxdepth 1 -name 'Recovery - *' 2>/dev/null | wc -l
}
