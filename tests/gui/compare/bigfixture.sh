#!/usr/bin/env bash
# Writes the 200,000-entry benchmark fixture once for the compare checks that compare it against a
# copy of itself: <folder>/big.zddict, written aside and renamed, kept while it is newer than the
# program that writes it (which links the fixture's code). Each check copies it into its own folder.
# usage: bigfixture.sh <zd_make_samples> <folder>
set -euo pipefail
make=$1 dir=$2
mkdir -p "$dir"
if [ -f "$dir/big.zddict" ] && [ "$dir/big.zddict" -nt "$make" ]; then
  echo "the fixture $dir/big.zddict is newer than $make: kept"
  exit 0
fi
base=$dir/big.$$
trap 'rm -f "$base.xml" "$base.zddict"' EXIT
"$make" --fixture 200000 "$base"
mv -f "$base.zddict" "$dir/big.zddict"
