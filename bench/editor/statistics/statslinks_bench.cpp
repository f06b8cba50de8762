// Pages of the statistics links on the benchmark fixture (short and rich shape, 1,000,000
// entries by default; ZD_BENCH_STATS_ENTRIES sets another size), each beside Python doing the
// same count over the native XML export in the same run, parsing included (one streaming pass
// with xml.etree.ElementTree.iterparse):
// - BM_ChildParentPage: the child/parent page (census and table) beside Python counting every
//   (child, parent) pair per section and in all; "ratio" (target 1 or less) and "mismatches",
//   the pairs whose counts differ (must be 0);
// - BM_TextCharacters: the characters of every text node (the "text" group of SHOW_CHARACTERS)
//   beside collections.Counter over the same texts; "ratio" and "mismatches" as above;
// - BM_AllValuesPage: the page of every value of every field (SHOW_VALUES:0,0) beside Python
//   writing every field's value (the structure's default where the file leaves it out, an empty
//   text where there is none) through `LC_ALL=C sort | uniq -c`; "ratio" and "mismatches" (the
//   (field, value) counts that differ from the page's census) as above;
// - BM_AllCharactersPage: the page of every field's characters and the text's
//   (SHOW_CHARACTERS:0,0) beside Python's Counter over the same values and texts; "ratio" and
//   "mismatches" (the (field, character) counts that differ) as above.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "Shared/testdata/fixture.h"
#include "bench/editor/statistics/statsbench.h"
#include "editor/statistics/statschildparent.h"
#include "editor/statistics/statsreports.h"
#include "editor/statistics/statsvalues.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace fs = std::filesystem;

namespace
{

int Entries() { return zdbench::EntriesFrom("ZD_BENCH_STATS_ENTRIES"); }

// The stack holds the open tags, so at a start event its last item is the parent. Texts are
// counted at the end event, when the children's tails are known: x, a child, then y inside one
// #PCDATA element make two "#text" nodes. A Section raises the section number before it is
// counted, so its own row bears its own number, from 0. Rows are "section, child, parent, count"
// with tabs between, then the same pairs summed over the sections under "T". Writing them comes
// after the clock has stopped.
const char* const kPairsScript = R"py(
import re, sys, time, collections
import xml.etree.ElementTree as ET
t0 = time.perf_counter()
head = open(sys.argv[1], encoding='utf-8').read(1 << 20)
pcdata = set(re.findall(r'<!ELEMENT (\S+) \(#PCDATA', head))
counts = collections.Counter()
records = ('reftypegroup', 'reference', 'reflemma', 'refsense')
stack, section, inside = [], -1, False
for event, el in ET.iterparse(sys.argv[1], events=('start', 'end')):
    if event == 'start':
        if len(stack) == 1:
            inside = el.tag == 'Database'
        if el.tag == 'Section' and len(stack) == 2:
            section += 1
        # The file's reference records are the content of a references node, no nodes of their own.
        if inside and len(stack) >= 2 and el.tag not in records and stack[-1] not in records:
            counts[(section, el.tag, stack[-1])] += 1
        stack.append(el.tag)
        continue
    stack.pop()
    if inside and el.tag in pcdata:
        n = (1 if el.text else 0) + sum(1 for c in el if c.tail)
        if n:
            counts[(section, '#text', el.tag)] += n
    if len(stack) == 3:
        el.clear()
total = collections.Counter()
for (s, c, p), n in counts.items():
    total[(c, p)] += n
seconds = time.perf_counter() - t0
with open(sys.argv[2], 'w', encoding='utf-8') as out:
    for (s, c, p), n in counts.items():
        out.write('%d\t%s\t%s\t%d\n' % (s, c, p, n))
    for (c, p), n in total.items():
        out.write('T\t%s\t%s\t%d\n' % (c, p, n))
print(seconds, section + 1)
)py";

// Counts by code point, since iterating a Python string yields whole characters. An element's text
// and its children's tails together make up its text nodes, and elements not declared with #PCDATA
// are passed over, so the line breaks and indentation between structural elements are not counted.
// Each output row is a code point and its count, for example 97, a tab and 12 for twelve letters
// "a".
const char* const kCharsScript = R"py(
import re, sys, time, collections
import xml.etree.ElementTree as ET
t0 = time.perf_counter()
head = open(sys.argv[1], encoding='utf-8').read(1 << 20)
pcdata = set(re.findall(r'<!ELEMENT (\S+) \(#PCDATA', head))
chars = collections.Counter()
depth = 0
for event, el in ET.iterparse(sys.argv[1], events=('start', 'end')):
    if event == 'start':
        depth += 1
        continue
    depth -= 1
    if el.tag in pcdata:
        chars.update(el.text or '')
        for c in el:
            chars.update(c.tail or '')
    if depth == 3:
        el.clear()
seconds = time.perf_counter() - t0
with open(sys.argv[2], 'w', encoding='utf-8') as out:
    for ch, n in chars.items():
        out.write('%d\t%d\n' % (ord(ch), n))
print(seconds, len(chars))
)py";

// Every field's value of every element of the dictionary (the nodes below the sections): the
// structure's attributes per element type from the file's head (but "id", the node's own number
// the file adds), the default where the file leaves a value out, a list field's item numbers
// shown by their texts (argv[2] names the list fields and their items, "element<TAB>attribute
// <TAB>id=text<TAB>..." a line each). With argv[3] "values": one "element<TAB>attribute<TAB>
// value" line each on standard output (fed to sort | uniq -c); with "chars": the characters of
// each field's values and of the text counted with Counter, "field<TAB>code point<TAB>count"
// lines in argv[4] (the text's field named "text").
const char* const kFieldsScript = R"py(
import re, sys, collections
import xml.etree.ElementTree as ET
head = open(sys.argv[1], encoding='utf-8').read(1 << 20)
fields = {}
for el, attr, kind, default in re.findall(r'<!ATTLIST (\S+) (\S+) (\S+) ("[^"]*"|#\w+)>', head):
    if attr != 'id':
        fields.setdefault(el, []).append((attr, default[1:-1] if default.startswith('"') else ''))
pcdata = set(re.findall(r'<!ELEMENT (\S+) \(#PCDATA', head))
lists = {}
for line in open(sys.argv[2], encoding='utf-8'):
    cells = line.rstrip('\n').split('\t')
    lists[(cells[0], cells[1])] = dict(c.split('=', 1) for c in cells[2:])
chars = sys.argv[3] == 'chars'
counters = collections.defaultdict(collections.Counter)
out = sys.stdout
depth = 0
for event, el in ET.iterparse(sys.argv[1], events=('start', 'end')):
    if event == 'start':
        depth += 1
        if depth >= 4 and el.tag in fields:  # below the sections
            get = el.attrib.get
            for attr, default in fields[el.tag]:
                v = get(attr, default)
                items = lists.get((el.tag, attr))
                if items is not None and v:
                    v = ','.join(items.get(i, i) for i in re.split(r'[ ,]+', v.strip()))
                if chars:
                    counters[el.tag + '::' + attr].update(v)
                else:
                    out.write(el.tag + '\t' + attr + '\t' + v.replace('\n', ' ') + '\n')
        continue
    depth -= 1
    if chars and depth >= 3 and el.tag in pcdata:
        counters['text'].update(el.text or '')
        for c in el:
            counters['text'].update(c.tail or '')
    if depth == 3:
        el.clear()
if chars:
    with open(sys.argv[4], 'w', encoding='utf-8') as f:
        for field, counter in counters.items():
            for ch, n in counter.items():
                f.write('%s\t%d\t%d\n' % (field, ord(ch), n))
)py";

// The list fields of the structure and their items, as kFieldsScript reads them.
void WriteListFields(zcDocument* doc, const fs::path& path)
{
    // Binary mode and explicit "\n" give the same bytes everywhere; the function's return closes
    // the file, so it is complete when the callers start Python.
    std::ofstream listed(path, std::ios::binary);
    zcDTD* dtd = doc->GetDTD();
    for (unsigned k = 0; k < dtd->GetNumElements(); ++k)
        for (unsigned a = 0; a < dtd->GetElement(k)->GetNumAttributes(); ++a) {
            zcAttribute* attr = dtd->GetElement(k)->GetAttribute(a);
            // An attribute without a list gets no line. The script then finds no items for it and
            // takes the value as the XML has it, instead of replacing numbers by texts.
            if (zcAttrList* list = attr->GetList()) {
                // A line has the form element, attribute, 1=first, 2=second, separated by tabs.
                // The script splits each item at its first "=", so an item's text may contain
                // further ones, but a tab or a line break in it would break the format.
                std::wstring line = std::wstring(dtd->GetElement(k)->GetName()) + L"\t" + attr->GetName();
                for (unsigned i = 0; i < list->GetNumItems(); ++i)
                    line += L"\t" + std::to_wstring(list->GetItemID(i)) + L"=" + list->GetItemText(i);
                listed << zToUTF8(line) << "\n";
            }
        }
}

// The fields the values and characters pages count: every attribute of the element types that
// are not special.
std::vector<std::pair<zcElement*, zcAttribute*>> PageFields(zcDocument* doc)
{
    std::vector<std::pair<zcElement*, zcAttribute*>> out;
    zcDTD* dtd = doc->GetDTD();
    // Both the values and the characters benchmark take their fields from here, so a change to
    // this selection must be matched in kFieldsScript, which selects by depth in the file (below
    // the sections) and leaves out "id".
    for (unsigned k = 0; k < dtd->GetNumElements(); ++k)
        if (zcElement* e = dtd->GetElement(k); !zIsSpecialElement(e->GetID()))
            for (unsigned a = 0; a < e->GetNumAttributes(); ++a)
                out.emplace_back(e, e->GetAttribute(a));
    return out;
}

// What one benchmark run works on: the dictionary in memory and the same dictionary as XML for
// Python. The document goes with the struct, but the directory does not: each benchmark removes it
// at its own end.
struct zsFixtureRun
{
    fs::path dir, xml;
    std::unique_ptr<zcDocument> doc;
};

// On false the state already carries the error, and the caller has to return without entering its
// loop. The name keeps the benchmarks' directories apart and the process ID those of simultaneous
// runs.
bool MakeFixture(benchmark::State& state, zeFixtureShape shape, const char* name, zsFixtureRun& run)
{
    run.dir = fs::temp_directory_path() / (std::string("zd-bench-") + name + "-" + std::to_string(::getpid()));
    fs::create_directories(run.dir);
    run.xml = run.dir / (std::string(zFixtureShapeName(shape)) + ".xml");
    run.doc = std::make_unique<zcDocument>();
    zBuildFixtureDictionary(*run.doc, Entries(), 1, shape);
    if (zWriteNativeXMLFile(run.doc.get(), run.xml.wstring()))
        return true;
    state.SkipWithError("the native XML could not be written");
    return false;
}

// Returns the seconds the script measured itself, so interpreter start and the writing of the
// result file are left out. The number is the first on the first line of output; atof stops at the
// blank, so "8.25 3" gives 8.25. Without any output the result is -1, and text that is no number
// gives 0; the callers treat both as a failed run.
double RunPython(const fs::path& dir, const char* source, const fs::path& xml, const fs::path& out)
{
    const fs::path script = dir / "count.py";
    // The temporary stream closes at the end of the statement, before the shell command reads the
    // script.
    std::ofstream(script) << source;
    // The pipe carries standard output only, so a Python traceback still appears on the console.
    // The quotes keep a path with blanks in one argument.
    FILE* pipe = ::popen(("/usr/bin/python3 '" + script.string() + "' '" + xml.string() + "' '" + out.string() + "'").c_str(), "r");
    char line[128] = {};
    double seconds = -1;
    if (pipe && std::fgets(line, sizeof line, pipe))
        seconds = std::atof(line);
    if (pipe)
        ::pclose(pipe);
    return seconds;
}

using zdbench::Seconds;

// Used as part of the comparison keys, so the spelling must be byte for byte that of the XML tags,
// and "#text" for text nodes, as kPairsScript writes them; any other spelling would show up as a
// mismatch on both sides.
std::string Name(const zcNodeTypeDescriptor& d) { return zToUTF8(zNodeTypeDescriptorAsString(d.GetClass(), d.GetElement())); }

// The page is built for its time alone and its HTML is not parsed. The counts compared with
// Python's come from a separate, untimed call of the census.
void BM_ChildParentPage(benchmark::State& state, zeFixtureShape shape)
{
    zsFixtureRun run;
    if (!MakeFixture(state, shape, "childparent", run))
        return;
    double ours = 0, python = 0;
    long mismatches = 0, pairs = 0;
    for (auto _ : state) {
        std::string page;
        ours = Seconds([&] { page = zStatsChildParentPage(run.doc.get(), zsStatsBarLook{}); });
        const fs::path out = run.dir / "pairs.tsv";
        python = RunPython(run.dir, kPairsScript, run.xml, out);
        // Python's nonzero counts against the census (the page's own numbers), below the dictionary.
        std::map<std::string, long> theirs, mine;
        std::ifstream in(out);
        for (std::string line; std::getline(in, line);) {
            // The count follows the last tab and everything before it is the key: in "0, sense,
            // entry, 12" (tabs for commas) the key is the first three cells and the count 12.
            const size_t tab = line.rfind('\t');
            const std::string key = line.substr(0, tab);
            // Leaves out pairs with Database as the parent, except the one whose child is Section.
            // That row, "0, Section, Database", also contains the text "Database" after a tab,
            // hence the second test.
            if (key.find("\tDatabase") == std::string::npos || key.find("\tSection\t") != std::string::npos)
                theirs[key] = std::atol(line.c_str() + tab + 1);
        }
        // Nested maps: child type, then parent type, then column, then the count. The loops below
        // flatten them to Python's "column, child, parent" keys.
        zsChildParentCounts counts;
        zDoStatsCountChildParent(run.doc.get(), counts);
        const int sections = run.doc->GetNumSections();
        for (const auto& [child, parents] : counts)
            for (const auto& [parent, columns] : parents)
                for (const auto& [column, n] : columns) {
                    // Python's file has no rows for these: its counters hold just the pairs that
                    // occurred, and the root element is not counted as a child.
                    if (!n || !parent.GetElement() || Name(child) == "Database")
                        continue;
                    // With two or more sections the column after the last section is the total:
                    // for three sections, columns 0 to 2 keep their numbers and 3 becomes "T".
                    // With fewer, column 1 is the total.
                    const std::string col = column == (sections >= 2 ? sections : 1) ? "T" : std::to_string(column);
                    // Below two sections the total says everything, so the other columns are
                    // dropped here and Python's per-section rows are erased further down; doing
                    // one without the other would report every pair as missing.
                    if (sections < 2 && col != "T")
                        continue;
                    mine[col + "\t" + Name(child) + "\t" + Name(parent)] = n;
                }
        // erase returns the iterator after the removed item, which lets the loop go on while it
        // deletes.
        if (sections < 2)
            for (auto it = theirs.begin(); it != theirs.end();)
                it = it->first[0] == 'T' ? std::next(it) : theirs.erase(it);
        pairs = (long)mine.size();
        // count is tested before mine[k] is read, because operator[] would insert a missing key
        // with 0 and the second loop would then meet it.
        for (const auto& [k, n] : theirs)
            if (mine.count(k) == 0 || mine[k] != n) {
                // Every difference is counted, but only the first five go to standard error.
                if (++mismatches <= 5)
                    std::fprintf(stderr, "differs: %s python %ld ours %ld\n", k.c_str(), n, mine.count(k) ? mine[k] : -1L);
            }
        // Keys on both sides were compared above, so this pass adds those Python lacks. The
        // increment stands after && and so happens for missing keys alone, also beyond the fifth.
        for (const auto& [k, n] : mine)
            if (theirs.count(k) == 0 && ++mismatches <= 5)
                std::fprintf(stderr, "differs: %s python none ours %ld\n", k.c_str(), n);
    }
    state.counters["ours_s"] = ours;
    state.counters["python_s"] = python;
    state.counters["ratio"] = python > 0 ? ours / python : 0;
    state.counters["pairs"] = (double)pairs;
    state.counters["mismatches"] = (double)mismatches;
    if (python <= 0)
        state.SkipWithError("Python's count did not run");
    else if (mismatches)
        state.SkipWithError("the counts differ from Python's");
    fs::remove_all(run.dir);
}

// Unlike the two page benchmarks for values and characters, this times the census function itself,
// without any HTML. The null element and attribute select the characters of the text instead of
// those of a field.
void BM_TextCharacters(benchmark::State& state, zeFixtureShape shape)
{
    zsFixtureRun run;
    if (!MakeFixture(state, shape, "chars", run))
        return;
    double ours = 0, python = 0;
    long mismatches = 0, characters = 0;
    for (auto _ : state) {
        std::vector<zsStatsValue> list;
        ours = Seconds([&] { statsGAC(run.doc.get(), 0, 1, 0, nullptr, nullptr, list, nullptr); });
        const fs::path out = run.dir / "chars.tsv";
        python = RunPython(run.dir, kCharsScript, run.xml, out);
        std::map<unsigned, long> theirs;
        std::ifstream in(out);
        // Reads pairs: the loop condition takes the code point, the body its count. The loop ends
        // when no further code point can be read.
        for (unsigned cp; in >> cp;)
            in >> theirs[cp];
        characters = (long)list.size();
        // The loop below walks our list alone, so a character that only Python found has to show
        // in the number of distinct characters. This comparison must come first: the lookups with
        // operator[] below add missing characters to Python's map.
        mismatches = (long)theirs.size() == characters ? 0 : 1;
        // An item must be exactly one wchar_t, whose value is compared with Python's ord(); that
        // works where wchar_t has 32 bits and holds a whole code point, as on Linux.
        for (const zsStatsValue& v : list)
            if (v.m_strValue.size() != 1 || theirs[(unsigned)v.m_strValue[0]] != v.m_nCount)
                ++mismatches;
    }
    state.counters["ours_s"] = ours;
    state.counters["python_s"] = python;
    state.counters["ratio"] = python > 0 ? ours / python : 0;
    state.counters["characters"] = (double)characters;
    state.counters["mismatches"] = (double)mismatches;
    if (python <= 0)
        state.SkipWithError("Python's count did not run");
    else if (mismatches)
        state.SkipWithError("the counts differ from Python's");
    fs::remove_all(run.dir);
}

// Python's side is timed from outside here, over the whole shell pipeline: interpreter start,
// parsing, sort and uniq. The page's side includes building the HTML. The values compared
// afterwards come from separate, untimed census calls per field.
void BM_AllValuesPage(benchmark::State& state, zeFixtureShape shape)
{
    zsFixtureRun run;
    if (!MakeFixture(state, shape, "values", run))
        return;
    double ours = 0, python = 0;
    long mismatches = 0, values = 0;
    for (auto _ : state) {
        size_t bytes = 0;
        // Only the length is kept, so the page is already freed when Python runs; a length of 0
        // counts as a failed run below.
        ours = Seconds([&] { bytes = zStatsValuesPage(run.doc.get(), 0, 0, nullptr).size(); });
        const fs::path script = run.dir / "values.py", out = run.dir / "values.txt", lists = run.dir / "lists.tsv";
        std::ofstream(script) << kFieldsScript;
        // Written ahead of the timed command, so preparing the item texts costs Python nothing.
        WriteListFields(run.doc.get(), lists);
        // uniq merges adjacent lines only, hence the sort. LC_ALL=C on both makes them compare
        // bytes; under another locale, different values that the locale ranks equal could end up
        // merged or interleaved.
        const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + run.xml.string() + "' '" +
                                    lists.string() + "' values | LC_ALL=C sort | LC_ALL=C uniq -c > '" + out.string() + "'";
        int rc = -1;
        python = Seconds([&] { rc = std::system(command.c_str()); });
        // Setting the time to -1 before leaving the loop makes the check after it report the
        // failure, and the directory is still removed.
        if (rc != 0 || bytes == 0) {
            python = -1;
            break;
        }
        // uniq's counts against the page's census, field by field.
        std::map<std::string, long> theirs;
        std::ifstream in(out, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            // uniq pads the count with blanks on the left: "      3 entry..." has its count at
            // start and the key after the first blank behind it. Searching for that one blank, and
            // not splitting at all of them, keeps blanks inside or at the end of a value.
            const size_t start = line.find_first_not_of(' ');
            const size_t blank = line.find(' ', start);
            if (start != std::string::npos && blank != std::string::npos)
                theirs[line.substr(blank + 1)] += std::atol(line.c_str() + start);
        }
        std::map<std::string, long> mine;
        // Builds the same "element, tab, attribute, tab, value" keys that the script writes, so
        // the two maps can be compared directly.
        for (auto [e, attr] : PageFields(run.doc.get())) {
            std::vector<zsStatsValue> list;
            // A type without any element in the dictionary is not passed to the census; its list
            // stays empty and it adds no key, just as Python writes no line for it.
            const int instances = run.doc->GetDocumentRoot()->GetNumDescendantsOfElementType(e->GetID());
            if (instances > 0)
                statsGAV(run.doc.get(), 0, 1, instances, e, attr, list, nullptr);
            for (const zsStatsValue& v : list)
                mine[zToUTF8(std::wstring(e->GetName()) + L"\t" + attr->GetName() + L"\t" + v.m_strValue)] += v.m_nCount;
        }
        values = (long)mine.size();
        for (const auto& [k, n] : theirs)
            if (mine.count(k) == 0 || mine[k] != n) {
                if (++mismatches <= 5)
                    std::fprintf(stderr, "differs: %s python %ld ours %ld\n", k.c_str(), n, mine.count(k) ? mine[k] : -1L);
            }
        for (const auto& [k, n] : mine)
            if (theirs.count(k) == 0 && ++mismatches <= 5)
                std::fprintf(stderr, "differs: %s python none ours %ld\n", k.c_str(), n);
    }
    state.counters["ours_s"] = ours;
    state.counters["python_s"] = python;
    state.counters["ratio"] = python > 0 ? ours / python : 0;
    state.counters["values"] = (double)values;
    state.counters["mismatches"] = (double)mismatches;
    if (python <= 0)
        state.SkipWithError("Python's count did not run");
    else if (mismatches)
        state.SkipWithError("the counts differ from Python's");
    fs::remove_all(run.dir);
}

// One Python process does all the counting and writes its result file, and all of it is timed from
// outside. As with the values, the page gives the time and separate census calls give the numbers
// to compare.
void BM_AllCharactersPage(benchmark::State& state, zeFixtureShape shape)
{
    zsFixtureRun run;
    if (!MakeFixture(state, shape, "characters", run))
        return;
    double ours = 0, python = 0;
    long mismatches = 0, characters = 0;
    for (auto _ : state) {
        size_t bytes = 0;
        ours = Seconds([&] { bytes = zStatsCharactersPage(run.doc.get(), 0, 0, nullptr).size(); });
        const fs::path script = run.dir / "chars.py", out = run.dir / "chars.tsv", lists = run.dir / "lists.tsv";
        std::ofstream(script) << kFieldsScript;
        WriteListFields(run.doc.get(), lists);
        // The order is fixed by the script: XML, list fields, mode, output. In the "chars" mode it
        // writes to the fourth argument, so there is no pipeline and the exit status is Python's
        // own.
        const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + run.xml.string() + "' '" +
                                    lists.string() + "' chars '" + out.string() + "'";
        int rc = -1;
        python = Seconds([&] { rc = std::system(command.c_str()); });
        if (rc != 0 || bytes == 0) {
            python = -1;
            break;
        }
        std::map<std::string, long> theirs, mine;
        std::ifstream in(out, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            // The last tab parts the count from the key, which is field and code point, such as
            // "entry::x, 97" with a tab for the comma.
            const size_t tab = line.rfind('\t');
            theirs[line.substr(0, tab)] += std::atol(line.c_str() + tab + 1);
        }
        // Brings a census list to Python's keys by writing the character as its decimal code
        // point. An empty item would become code point 0, which Python never produces from XML, so
        // it would be reported as a difference and not pass unnoticed.
        auto add = [&](const std::wstring& field, const std::vector<zsStatsValue>& list) {
            for (const zsStatsValue& v : list)
                mine[zToUTF8(field) + "\t" + std::to_string(v.m_strValue.empty() ? 0u : (unsigned)v.m_strValue[0])] +=
                    v.m_nCount;
        };
        // The descendants plus the root itself.
        const int nodes = run.doc->GetDocumentRoot()->GetNumDescendants() + 1;
        for (auto [e, attr] : PageFields(run.doc.get())) {
            std::vector<zsStatsValue> list;
            statsGAC(run.doc.get(), 0, 1, nodes, e, attr, list, nullptr);
            add(std::wstring(e->GetName()) + L"::" + attr->GetName(), list);
        }
        // The text of all nodes is counted once, outside the loop over the fields, and filed under
        // "text", the name the script gives its counter for it.
        std::vector<zsStatsValue> text;
        statsGAC(run.doc.get(), 0, 1, nodes, nullptr, nullptr, text, nullptr);
        add(L"text", text);
        characters = (long)mine.size();
        for (const auto& [k, n] : theirs)
            if (mine.count(k) == 0 || mine[k] != n) {
                if (++mismatches <= 5)
                    std::fprintf(stderr, "differs: %s python %ld ours %ld\n", k.c_str(), n, mine.count(k) ? mine[k] : -1L);
            }
        for (const auto& [k, n] : mine)
            if (theirs.count(k) == 0 && ++mismatches <= 5)
                std::fprintf(stderr, "differs: %s python none ours %ld\n", k.c_str(), n);
    }
    state.counters["ours_s"] = ours;
    state.counters["python_s"] = python;
    state.counters["ratio"] = python > 0 ? ours / python : 0;
    state.counters["characters"] = (double)characters;
    state.counters["mismatches"] = (double)mismatches;
    if (python <= 0)
        state.SkipWithError("Python's count did not run");
    else if (mismatches)
        state.SkipWithError("the counts differ from Python's");
    fs::remove_all(run.dir);
}

}  // namespace

// The library runs these in the order of registration, and each builds its own fixture and export,
// so any of them can be run alone with a filter. A single iteration is enough, since the counters
// keep the values of the last pass and are not averaged.
BENCHMARK_CAPTURE(BM_AllCharactersPage, short, zeFixtureShape::Short)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_AllCharactersPage, rich, zeFixtureShape::Rich)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_AllValuesPage, short, zeFixtureShape::Short)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_AllValuesPage, rich, zeFixtureShape::Rich)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ChildParentPage, short, zeFixtureShape::Short)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ChildParentPage, rich, zeFixtureShape::Rich)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_TextCharacters, short, zeFixtureShape::Short)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_TextCharacters, rich, zeFixtureShape::Rich)->Unit(benchmark::kMillisecond)->Iterations(1);
