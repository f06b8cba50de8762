# Sourced by the drivers of the Tools checks whose scenario runs on a copy of the sample with its
# file dialogs answered from outside, after setting check (and screen, if not 1280x1024x24); the
# driver's arguments are <scenario program> <sample.zddict> <screenshot folder>. Sources
# checkenv.sh and filedialogs.sh, sets prog, sample, shots and work, preseeds an attended start
# with the fonts notice off, makes $work and $shots and copies the sample to $work/sample.zddict.
screen=${screen:-1280x1024x24}
. "$(dirname "${BASH_SOURCE[0]}")/../checkenv.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../common/filedialogs.sh"
prog=$1 sample=$2 shots=$3
preseed_attended fonts
work=$tmp/work
mkdir -p "$work" "$shots"
cp "$sample" "$work/sample.zddict" || fail "no sample dictionary at $sample"
