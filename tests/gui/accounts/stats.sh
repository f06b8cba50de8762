#!/usr/bin/env bash
# User statistics in the real editor (accounts_scenario.cpp). Python makes the fixture: from the
# sample's entry IDs (read with sqlite3) a plan of change dates and users over 300 days, with an
# impossible year, an entry never stamped and one changed by nobody known. The scenario first
# checks that the statistics say why they have no bars while the entries lack a change-date
# attribute, then applies the plan; the dialog draws the charts, redraws for 14 days and a cap of
# 500, and exports the day counts through the save dialog, which is answered here by typing the
# path. Python then counts from its own plan: every user's bars (and each total) of the 180-day
# and the 14-day pages, and the export, must equal its counts.
# usage: stats.sh <zd_accounts_scenario> <sample.zddict> <screenshot folder>
check=userstats
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
. "$(dirname "$0")/../common/filedialogs.sh"
prog=$1 sample=$2 shots=$3
preseed_attended fonts
work=$tmp/work
mkdir -p "$work" "$shots"
cp "$sample" "$work/sample.zddict" || fail "no sample dictionary at $sample"
py=/usr/bin/python3
[ -x "$py" ] || py=python3

# The plan: "<entry id>\t<change date text>\t<user name>" per entry.
"$py" - "$work/sample.zddict" "$work/plan.tsv" <<'PY' || fail "Python could not make the fixture"
import datetime, random, sqlite3, sys
rows = sqlite3.connect(sys.argv[1]).execute('SELECT id FROM entries ORDER BY section, id').fetchall()
today = datetime.date.today()
rng = random.Random(97)
with open(sys.argv[2], 'w') as out:
    for n, (entry,) in enumerate(rows):
        day = today - datetime.timedelta(days=rng.randrange(300))
        date = f'{day.isoformat()} {rng.randrange(24):02d}:{rng.randrange(60):02d}:00'
        user = rng.choice(['ann', 'bo', 'bo', 'cy'])
        if n == 5:
            date = '0001-01-01 10:00:00'
        elif n == 9:
            date = ''
        elif n == 11:
            user = ''
        out.write(f'{entry}\t{date}\t{user}\n')
PY

ZD_ACCOUNTS_SCENARIO=stats ZD_ACCOUNTS_WORK="$work" ZD_ACCOUNTS_SHOTS="$shots" \
  timeout -k 10 170 "$prog" --nouserinteraction "$work/sample.zddict" >"$tmp/out" 2>&1 &
answer_file_dialogs "$work" "$!"
checks_ran "$tmp/out" "$rc" "the scenario ran to its end" "statistics"
[ "$answered" -eq 1 ] || fail "$answered file dialogs answered, expected 1"
[ -s "$work/stats.csv" ] || fail "the export wrote nothing"
"$py" - "$work/sample.zddict" "$work/plan.tsv" "$work" <<'PY' || fail "the statistics differ from Python's count"
import collections, datetime, html, re, sqlite3, sys
section_of = dict(sqlite3.connect(sys.argv[1]).execute('SELECT id, section FROM entries').fetchall())
today = datetime.date.today()
users = ['ann', 'bo', 'cy']
# Per section: the entries, and the (day, user) of each dated one.
entries = collections.Counter()
dated = collections.defaultdict(list)
for line in open(sys.argv[2]):
    entry, date, user = line.rstrip('\n').split('\t')
    s = section_of[int(entry)]
    entries[s] += 1
    m = re.match(r'(\d{4})-(\d\d)-(\d\d)', date)
    if not m:
        continue
    d = datetime.date(*map(int, m.groups()))
    if d.year >= 1900 and d <= today + datetime.timedelta(days=1):
        dated[s].append((d, user))
sections = sorted(entries)
failures = []

def bars(s, who, days):
    """The bars a chart of section s shows for one user (None: all), as 'count day' texts."""
    if not dated[s]:
        return []
    first, last = min(d for d, _ in dated[s]), max(d for d, _ in dated[s])
    counts = collections.Counter(d for d, u in dated[s] if who is None or u == who)
    if not counts:
        return []
    span = [first + datetime.timedelta(days=i) for i in range((last - first).days + 1)]
    return [f'{counts[d]} {d.isoformat()}' for d in span[-days:]]

def page_charts(path):
    """The page's charts in order: (heading, [bar texts])."""
    page = open(path, encoding='utf-8').read()
    charts = []
    for m in re.finditer(r'<p align=center[^>]*><b>(.*?)</b>\n(<table.*?</table>\n)?', page, re.S):
        charts.append((html.unescape(m.group(1)), re.findall(r'alt="(\d+ \d{4}-\d\d-\d\d)"', m.group(2) or '')))
    return charts

for days, name in ((180, 'stats-180.html'), (14, 'stats-14.html')):
    got = page_charts(f'{sys.argv[3]}/{name}')
    want = []
    for i, s in enumerate(sections):
        want.append((f'[{i + 1}] TOTAL:', bars(s, None, days)))
        want.extend((u, bars(s, u, days)) for u in users)
    if [h for h, _ in got] != [h for h, _ in want]:
        failures.append(f'{name}: headings {[h for h, _ in got]} against {[h for h, _ in want]}')
        continue
    for (heading, g), (_, w) in zip(got, want):
        if g != w:
            first = next((f'{a!r} against {b!r}' for a, b in zip(g, w) if a != b), f'{len(g)} bars against {len(w)}')
            failures.append(f'{name}, {heading}: {first}')
    print(f'PASS: {name}: every user\'s bars equal Python\'s count ({sum(len(g) for _, g in got)} bars)',
          file=sys.stderr)

expected = []
for s in sections:
    if entries[s] < 2 or not dated[s]:
        continue
    expected += [f'{b.split()[1]},{b.split()[0]}' for b in bars(s, None, 10**6)]
got = open(f'{sys.argv[3]}/stats.csv').read().splitlines()
if got != expected:
    failures.append(f'export has {len(got)} lines, Python counts {len(expected)}')
for f in failures:
    print('FAIL: ' + f, file=sys.stderr)
if failures:
    sys.exit(1)
print(f'PASS: the export equals Python\'s count ({len(got)} days)', file=sys.stderr)
PY
for shot in stats-180 stats-14 stats-500; do
  [ -s "$shots/$shot.png" ] || fail "no screenshot $shot.png"
done
echo "user statistics: each user's bars and the export equal Python's count of its own fixture"
