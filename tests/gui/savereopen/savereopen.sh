#!/usr/bin/env bash
# A CEDICT file in the published line format (its "#" header block, same-headword lines,
# characters outside the BMP, "u:" pinyin, a line of sixteen glosses) imported through File >
# Import of the real editor, saved as a dictionary file through File > Save As and opened again
# through File > Open (the scenario program savereopen_scenario.cpp): the same entries. Each file
# chooser is answered here by typing the path the scenario asks for, as a user would.
# usage: savereopen.sh <scenario program>
check=savereopen-cedict
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1
preseed_attended fonts
work=$tmp/work
mkdir -p "$work"

cat >"$work/cedict.u8" <<'CEDICT'
# CC-CEDICT
# Community maintained free Chinese-English dictionary.
#
# License:
# Creative Commons Attribution-ShareAlike 4.0 International License
#
#! version=1
#! subversion=0
#! format=ts
#! charset=UTF-8
#! entries=26
#! date=2024-01-01T00:00:00Z
#! time=1704067200
3C 3C [san1 C] /computers, communications, and consumer electronics/
T恤 T恤 [T xu4] /T-shirt/
卡拉OK 卡拉OK [ka3 la1 O K] /karaoke/
你好 你好 [ni3 hao3] /hello/hi/
中國 中国 [Zhong1 guo2] /China/
北京 北京 [Bei3 jing1] /Beijing capital of the People's Republic of China/
了 了 [le5] /(completed action marker)/(modal particle indicating change of state)/
了 了 [liao3] /to finish/to understand/to know/
瞭 了 [liao3] /(of eyesight) clear/clearly/
行 行 [hang2] /row/line/commercial firm/line of business/profession/
行 行 [xing2] /to walk/to go/to travel/a visit/temporary/makeshift/current/in circulation/to do/to perform/capable/competent/effective/all right/OK!/will do/
長 长 [chang2] /length/long/forever/always/constantly/
長 长 [zhang3] /chief/head/elder/to grow/to develop/
女 女 [nu:3] /female/woman/daughter/
綠 绿 [lu:4] /green/
律 律 [lu:4] /law/to restrain/
略 略 [lu:e4] /brief/slightly/
𨭎 𨭎 [xi3] /seaborgium (chemistry)/
𬌗 𬌗 [he2] /occlusion (dentistry)/
咬𬌗 咬𬌗 [yao3 he2] /bite (dentistry)/
𠮶 𠮶 [ge3] /that (dialect)/
奧地利 奥地利 [Ao4 di4 li4] /Austria/
愛 爱 [ai4] /to love/to be fond of/to like/
愛人 爱人 [ai4 ren5] /spouse/husband/wife/lover/
學 学 [xue2] /to learn/to study/to imitate/science/-ology/
學生 学生 [xue2 sheng5] /student/schoolchild/
CEDICT
export ZD_CEDICT_ENTRIES=26

ZD_SCENARIO_WORK=$work timeout -k 5 ${ZD_SCENARIO_TIMEOUT:-170} "$prog" --nouserinteraction >"$tmp/out" 2>&1 &
answer_file_dialogs "$work" "$!"
grep -E "^(PASS|FAIL|INFO|DIFF|ANSWER):" "$tmp/out" >&2
grep -q "^FAIL:" "$tmp/out" && fail "a step failed"
[ "$rc" -eq 0 ] || { grep -v "Gtk-\|dconf" "$tmp/out" | tail -30 >&2; fail "scenario exit status $rc"; }
grep -q "^DONE" "$tmp/out" || fail "the scenario did not run to its end"
[ "$answered" -eq 3 ] || fail "$answered file choosers answered, expected 3"

echo "save and reopen: the CEDICT file imported, saved and opened again with the same entries"
exit 0
