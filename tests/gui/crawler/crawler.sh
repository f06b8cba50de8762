#!/usr/bin/env bash
# The corpus program's web crawler tab (crawler_scenario.cpp) against a local site built from the
# Debian Reference's HTML chapters, served by python3 -m http.server, with a second server on
# another port that the crawl must never ask. The crawl's files are compared with what
# wget -r -np fetches from the same server, and its CSV log is read back with Python's csv module.
# usage: crawler.sh <zd_crawler_scenario>
check=crawler
app=zdCorpus
screen=1280x1024x24
. "$(dirname "$0")/../checkenv.sh"
prog=$1
ref=/usr/share/debian-reference
[ -f "$ref/index.en.html" ] || fail "the Debian Reference HTML pages are not installed ($ref)"
work=$tmp/work site=$tmp/site site2=$tmp/site2
mkdir -p "$work" "$site" "$site2" "$HOME/Documents"
servers=()
trap 'for p in "${servers[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$tmp"' EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
serve() {  # serve <folder> <port> <log>
  python3 -m http.server --bind 127.0.0.1 --directory "$1" "$2" >"$3" 2>&1 &
  servers+=($!)
  wait_until 100 "the server on port $2" curl -sf -o /dev/null "http://127.0.0.1:$2/" || fail "no server on port $2"
}

port=$(free_port) port2=$(free_port)
# The chapters without pictures and style sheet, so that every link of the site is a page.
for f in "$ref"/*.en.html; do
  sed -e 's/<img [^>]*>//g' -e 's/<link rel="stylesheet"[^>]*>//g' "$f" >"$site/$(basename "$f")"
done
cat >"$site/index.html" <<HTML
<html><head><title>Local test site</title></head><body>
<a href="index.en.html">Reference</a> <a href="ch01.en.html#_foo">Chapter 1</a>
<a href="other.html">Elsewhere</a> <a href="mailto:someone@example.invalid">Mail</a>
<a href="javascript:void(0)">Script</a> <a href="refresh.html">Moved</a>
</body></html>
HTML
# A page that sends the reader on with a meta refresh: wget keeps it and fetches the target as a
# link; the crawler downloads the target in its place (the downloader follows the refresh).
cat >"$site/refresh.html" <<HTML
<html><head><title>Moved</title><meta http-equiv="refresh" content="0; url=http://127.0.0.1:$port/refreshed.html"></head>
<body>This page has moved.</body></html>
HTML
echo '<html><head><title>The refreshed page</title></head><body>Here it is.</body></html>' >"$site/refreshed.html"
# Pages no link of the site reaches, downloaded one by one: a refresh, a picture.
mkdir -p "$site/extra"
cat >"$site/extra/old.html" <<HTML
<html><head><meta http-equiv="refresh" content="1; url=http://127.0.0.1:$port/extra/new.html"><title>Old</title></head></html>
HTML
echo '<html><head><title>The new page</title></head><body>The text of the new page.</body></html>' >"$site/extra/new.html"
cp "$(dirname "$0")/../../../data/Images/$(cd "$(dirname "$0")/../../../data/Images" && ls | grep '\.png$' | head -1)" "$site/extra/pic.png" ||
  fail "no picture to serve"
cat >"$site/other.html" <<HTML
<html><head><title>A page linking to another server</title></head><body>
<a href="http://127.0.0.1:$port2/elsewhere.html">the other server</a>
</body></html>
HTML
echo '<html><head><title>Elsewhere</title></head></html>' >"$site2/elsewhere.html"
serve "$site" "$port" "$tmp/server1.log"
serve "$site2" "$port2" "$tmp/server2.log"
base="http://127.0.0.1:$port/"

# What wget fetches from the same server.
(cd "$tmp" && timeout -k 5 120 wget -q -r -np -nv -P "$tmp/wget" "${base}index.html" 2>"$tmp/wget.log")
(cd "$tmp/wget/127.0.0.1:$port" && find . -type f | sed 's|^\./||' | sort) >"$tmp/wget.list"
[ -s "$tmp/wget.list" ] || fail "wget fetched nothing"

# What the second server logged before the crawler ran (the readiness probe, wget, which does not
# tell ports apart) does not count.
seen2=$(wc -c <"$tmp/server2.log")
ZD_SCENARIO_WORK=$work ZD_SCENARIO_SITE=$base timeout -k 10 300 "$prog" >"$tmp/out" 2>&1
checks_ran "$tmp/out" $? "the checks ran to their end" "crawler"

[ -f "$work/crawl-done" ] || fail "the crawl did not finish"
# The crawl saves the refresh's target in the place of the refreshing page; the pages of extra/
# were downloaded one by one, not by the crawl.
grep -vx 'refresh.html' "$tmp/wget.list" >"$tmp/expected.list"
grep -qx 'refreshed.html' "$tmp/expected.list" || fail "wget did not follow the meta refresh"
(cd "$work/out/127.0.0.1_$port" && find . -type f | sed 's|^\./||' | grep -v '^extra/' | sort) >"$tmp/ours.list"
diff "$tmp/expected.list" "$tmp/ours.list" >&2 || fail "the crawl's files differ from wget's"
tail -c +$((seen2 + 1)) "$tmp/server2.log" >"$tmp/server2.new"
grep -q '"GET ' "$tmp/server2.new" && fail "the second server was asked: $(cat "$tmp/server2.new")"

# The crawl log: one row per page the crawl fetched (the five pages fetched before it were not
# fetched again), six fields, the titles of the pages' <title> elements.
crawllog=$(find "$HOME" -name 'CrawlerLog_*.txt' | head -1)
[ -n "$crawllog" ] || fail "no crawl log"
python3 - "$crawllog" "$site" "$base" "$tmp/expected.list" <<'PY' || fail "the crawl log is wrong"
import csv, html.parser, re, sys
log, site, base, listed = sys.argv[1:5]
class Title(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(); self.inside = False; self.text = ""
    def handle_starttag(self, tag, attrs): self.inside = self.inside or tag == "title"
    def handle_endtag(self, tag):
        if tag == "title": self.inside = False
    def handle_data(self, data):
        if self.inside: self.text += data
norm = lambda s: re.sub(r"\s+", " ", s).strip()
rows = list(csv.reader(open(log, encoding="utf-8", newline="")))
want = {l.strip() for l in open(listed)} - {"ch0%d.en.html" % n for n in range(1, 6)}
got = {}
bad = 0
for row in rows:
    if len(row) != 6:
        print("row of", len(row), "fields:", row); bad += 1; continue
    got[row[1][len(base):]] = row[2]
if set(got) != want:
    print("pages in the log:", sorted(got), "expected:", sorted(want)); bad += 1
if len(rows) != len(got):
    print(len(rows), "rows for", len(got), "pages"); bad += 1
for page, title in got.items():
    p = Title(); p.feed(open(f"{site}/{page}", encoding="utf-8").read())
    if norm(title) != norm(p.text):
        print(page, "title", repr(title), "expected", repr(p.text)); bad += 1
sys.exit(1 if bad else 0)
PY
# The settings as stored, read with Python's configparser, then a second start that shows them.
python3 - "$conf" "$work/out" <<'PY' || fail "the stored settings are wrong: $(cat "$conf")"
import configparser, sys
c = configparser.ConfigParser(interpolation=None, strict=False)
c.optionxform = str
c.read(sys.argv[1], encoding="utf-8")
s = c["Spider"]
ok = s.get("OutputFolder") == sys.argv[2] and s.get("EnableCrawling", "").lower() in ("1", "true", "on")
ok = ok and "MonitorClipboard" not in s
sys.exit(0 if ok else 1)
PY
ZD_SCENARIO_PHASE=restart ZD_SCENARIO_WORK=$work ZD_SCENARIO_SITE=$base timeout -k 10 300 "$prog" >"$tmp/restart.out" 2>&1
checks_ran "$tmp/restart.out" $? "the checks ran to their end" "restart"

echo "crawler: two pages downloaded into the corpus, the repeat skipped, a meta refresh followed, a picture warned about and then added, a wide range refused, three from the clipboard, a crawl of $(wc -l <"$tmp/wget.list") pages equal to wget's, the other server untouched, the crawl log's rows and titles right, the settings stored and shown again after a restart"
exit 0
