# Shared by the section windows' checks: the frame checks' environment (display, private HOME
# and XDG folders, the log, the configuration store and its helpers).
source "$(dirname "${BASH_SOURCE[0]}")/../frame/common.sh"
check=section
