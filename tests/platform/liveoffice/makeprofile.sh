#!/usr/bin/env bash
# Makes the LibreOffice profile the office tests copy (once per build folder): a first start with
# a fresh user installation that ends after its initialisation. Kept when it is already there.
# usage: makeprofile.sh <profile folder>
set -euo pipefail
dest=$1
[ -f "$dest/user/registrymodifications.xcu" ] && exit 0
office=/usr/lib/libreoffice/program/soffice.bin
[ -x "$office" ] || { echo "LibreOffice is not installed (scripts/install-deps)"; exit 1; }
work=$(mktemp -d "${dest}.XXXXXX")
trap 'rm -rf "$work"' EXIT
timeout -k 5 120 "$office" "-env:UserInstallation=file://$work" --headless --norestore --nologo --nodefault \
  --terminate_after_init >/dev/null 2>&1 || true
[ -f "$work/user/registrymodifications.xcu" ] || { echo "LibreOffice made no profile"; exit 1; }
rm -rf "$dest"
mv "$work" "$dest"
trap - EXIT
echo "LibreOffice profile made in $dest"
