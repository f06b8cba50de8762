// The censuses on real data: a two-section dictionary (Dutch-English and English-Dutch) made from
// Debian's FreeDict packages, loaded, exported as native XML and counted again outside the
// program: element counts by xmlstarlet per section and in total, the headword values by
// xmlstarlet | LC_ALL=C sort | uniq -c, attribute values, characters, entities, child/parent pairs,
// element neighbourhoods and the child values of the equivalents by Python's own walk of the export.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <tuple>
#include <memory>
#include <sstream>

#include "editor/statistics/rulerpage.h"
#include "editor/statistics/rulers.h"
#include "editor/statistics/statschildvalues.h"
#include "editor/statistics/statscensus.h"
#include "editor/statistics/statsneighbours.h"
#include "editor/statistics/statsvalues.h"
#include "Shared/editing/entryanalysis.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace fs = std::filesystem;

namespace
{

using zCounts = std::map<std::string, long>;

// Runs the command through the shell and returns what it writes to standard output. The exit
// status is dropped, and a pipe that can't be opened also gives an empty string, so callers see a
// failed command only as empty or short output.
std::string Capture(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buf[4096];
    // The length from fread decides how much is appended, so a short last block adds no stale
    // bytes from the buffer.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
        out.append(buf, n);
    ::pclose(pipe);
    return out;
}

// A null element stands for text and gets the name "#text". Callers for which null means something
// else, such as the parents of the element details, must test for it first.
std::string Name(const zcElement* e) { return e ? zToUTF8(e->GetName()) : "#text"; }
std::string Name(const zcNodeTypeDescriptor& d) { return zToUTF8(zNodeTypeDescriptorAsString(d.GetClass(), d.GetElement())); }

// Shares one loaded dictionary, its export and the Python reference counts among all the tests,
// since building them means several script runs. The tests reach the document through Doc() and
// hand Export() to the outside tools, so both sides count the same content.
class FreeDict : public ::testing::Test
{
protected:
    // Works in a fixed order: check the data and tools, make the XML, load it, export it, let
    // Python count the export and read those counts into s_Python. A failure on the way is noted
    // in s_sMissing, which SetUp turns into a failure of each test.
    static void SetUpTestSuite()
    {
        // A later check overwrites an earlier message, so with several things missing the last one
        // found is reported.
        for (const char* f : {"/usr/share/dictd/freedict-nld-eng.index", "/usr/share/dictd/freedict-eng-nld.index"})
            if (!fs::exists(f))
                s_sMissing = std::string(f) + " is missing (scripts/install-deps installs it)";
        // "command -v" prints where a program is found and nothing when it isn't, so empty output
        // means missing.
        if (Capture("command -v xmlstarlet").empty())
            s_sMissing = "xmlstarlet is missing (scripts/install-deps installs it)";
        if (!s_sMissing.empty())
            return;
        // The process ID in the name keeps two runs of the suite at the same time out of each
        // other's folder.
        s_Dir = fs::temp_directory_path() / ("zd-stats-freedict-" + std::to_string(::getpid()));
        fs::create_directories(s_Dir);
        const std::string data = std::string(ZD_SOURCE_DIR) + "/tests/editor/statistics/data/";
        const fs::path made = s_Dir / "made.xml";
        std::system(("python3 '" + data + "make_freedict_sections.py' '" + ZD_SOURCE_DIR + "/data/samples/sample.xml' '" +
                     made.string() + "'").c_str());
        s_pDoc = std::make_unique<zcDocument>();
        s_pDoc->CreateDoc(L"Zedra");
        std::vector<std::wstring> errors;
        zsNativeXMLReadRequest r;
        r.pDoc = s_pDoc.get();
        r.pErrors = &errors;
        // The two calls report success in opposite ways: the reader returns 0, the writer true.
        // The export is only attempted after a read that returned 0.
        if (zReadNativeXMLFile(r, made.wstring()) != 0 || !zWriteNativeXMLFile(s_pDoc.get(), Export().wstring())) {
            s_sMissing = "the made dictionary could not be read or exported";
            return;
        }
        // The reference counts the export and not made.xml, so its numbers describe the document
        // as the program holds and writes it.
        std::system(("python3 '" + data + "census_reference.py' '" + Export().string() + "' '" + (s_Dir / "ref.tsv").string() + "'").c_str());
        std::ifstream in(s_Dir / "ref.tsv");
        for (std::string line; std::getline(in, line);) {
            // The count is the last field and the key may hold tabs itself, so the line is split
            // at its last tab: "N<tab>x<tab>12" gives the key "N<tab>x" and the count 12.
            const size_t tab = line.rfind('\t');
            std::string key = line.substr(0, tab);
            long n = std::atol(line.c_str() + tab + 1);
            // Character lines end in a name, so the split at the last tab doesn't fit them. They
            // are cut field by field instead: code point 233 with count 57 becomes the key
            // "C<tab>233" with 57, and the name is dropped.
            if (line[0] == 'C') {  // C <code point> <count> <name>
                std::istringstream fields(line);
                std::string kind, cp, count;
                std::getline(fields, kind, '\t');
                std::getline(fields, cp, '\t');
                std::getline(fields, count, '\t');
                key = "C\t" + cp;
                n = std::atol(count.c_str());
            }
            s_Python[key] = n;
        }
    }
    static void TearDownTestSuite()
    {
        // The document is released here and not left to the destruction of static objects at
        // program exit. The folder path is still empty when the setup stopped at a missing tool,
        // and then there is nothing to remove.
        s_pDoc.reset();
        if (!s_Dir.empty())
            fs::remove_all(s_Dir);
    }
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test touches a
        // document that was not loaded.
        if (!s_sMissing.empty())
            GTEST_FAIL() << s_sMissing;
    }
    static fs::path Export() { return s_Dir / "export.xml"; }
    // The Python counts of one kind (the key's first field), the kind left in the key.
    static zCounts Python(const std::string& kind)
    {
        zCounts out;
        // The comparison includes the tab after the kind, so a kind matches only as the complete
        // first field and not as the beginning of a longer one.
        for (const auto& [k, n] : s_Python)
            if (k.compare(0, kind.size() + 1, kind + "\t") == 0)
                out[k] = n;
        return out;
    }
    static zcDocument* Doc() { return s_pDoc.get(); }

    // Empty while the setup has succeeded so far, else the reason that every test reports.
    static inline std::string s_sMissing;
    static inline fs::path s_Dir;
    static inline std::unique_ptr<zcDocument> s_pDoc;
    // Reference counts by tab-separated key. The first field is the kind: A for attributes, C for
    // characters, N for entities, P for child/parent pairs and D for element details.
    static inline zCounts s_Python;
};

}  // namespace

TEST_F(FreeDict, ElementCountsOfEachSectionAndInAllEqualXmlstarlet)
{
    zcDictionary* dict = Doc()->GetDictionary();
    ASSERT_EQ(dict->GetNumSections(), 2);
    for (int s = 0; s < 2; ++s) {
        zsStatsCensus census;
        std::vector<zsStatsElement> records;
        int own = 0, all = 0;
        ASSERT_TRUE(statsCalc(dict, nullptr, dict->GetSection(s), &census, &records, true, &own, &all));
        // All counts of a section are asked for in one xmlstarlet run, two per element type: first
        // within the section, then in the whole database. XPath positions start at 1 and section
        // indexes at 0, hence s + 1.
        std::string query;
        for (const zsStatsElement& r : records) {
            const std::string n = Name(r.m_pElement);
            query += " -v 'count(/zedralexicon/Database/Section[" + std::to_string(s + 1) + "]//" + n + ")' -n -v 'count(/zedralexicon/Database//" + n + ")' -n";
        }
        // Each count comes on a line of its own in the order of the query, so the loop below must
        // walk the records in the same order to pair them up.
        std::istringstream theirs(Capture("xmlstarlet sel -t" + query + " '" + Export().string() + "'"));
        long lemmas = 0;
        for (const zsStatsElement& r : records) {
            // If the output ends early, the values stay at -1, which no real count equals. Missing
            // answers therefore fail the test and can't pass as zeros.
            long ownCount = -1, allCount = -1;
            theirs >> ownCount >> allCount;
            EXPECT_EQ(r.m_nCount, ownCount) << Name(r.m_pElement) << " in section " << s;
            EXPECT_EQ(r.m_nCountAll, allCount) << Name(r.m_pElement);
            if (r.m_pElement->GetID() == ELEMID_ENTRY)
                lemmas = allCount;
        }
        // Guards against an empty comparison: two sides that both counted nothing would agree as
        // well.
        EXPECT_GT(lemmas, 20000);
    }
}

TEST_F(FreeDict, AttributeCountsEqualPythons)
{
    zcDictionary* dict = Doc()->GetDictionary();
    zCounts ours;
    for (int s = 0; s < 2; ++s) {
        zsStatsCensus census;
        std::vector<zsStatsElement> records;
        int own = 0, all = 0;
        ASSERT_TRUE(statsCalc(dict, nullptr, dict->GetSection(s), &census, &records, true, &own, &all));
        for (const zsStatsElement& r : records)
            for (size_t i = 0; i < r.m_vAttributes.size(); ++i) {
                // The position in m_vAttributes is also the index of the attribute in its element
                // type. Attributes that don't occur are left out because the two maps are compared
                // whole, and a key with count 0 would be a difference.
                if (r.m_vAttributes[i].m_nCount)
                    ours["A\t" + std::to_string(s) + "\t" + Name(r.m_pElement) + "::" +
                         zToUTF8(r.m_pElement->GetAttribute((unsigned)i)->GetName())] = r.m_vAttributes[i].m_nCount;
                EXPECT_EQ(r.m_vAttributes[i].m_ListItems.GetNumMapEntries(), 0);
            }
    }
    EXPECT_EQ(ours, Python("A"));
    EXPECT_EQ(ours.size(), 6u);  // headword, pronunciation and sense number, per section
}

TEST_F(FreeDict, HeadwordValuesEqualSortUniqInDisplayOrder)
{
    zcElement* lemma = Doc()->GetDTD()->GetElementByID(ELEMID_ENTRY);
    zcAttribute* sign = lemma->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);
    std::vector<zsStatsValue> list;
    ASSERT_TRUE(statsGAV(Doc(), 0, 1, 0, lemma, sign, list, nullptr));
    // Sorting by bytes brings equal headwords together for uniq and also leaves the lines in the
    // order that the ties below rely on.
    std::istringstream uniq(Capture("xmlstarlet sel -t -m '/zedralexicon/Database//Lemma' -v '@LemmaSign' -n '" + Export().string() +
                                    "' | LC_ALL=C sort | uniq -c"));
    std::vector<std::pair<long, std::string>> expected;
    for (std::string line; std::getline(uniq, line);) {
        // uniq pads the count with blanks and puts one blank after it. In "      3 de facto" the
        // count starts at 6 and the blank follows at 7, so the value is "de facto", with its own
        // blank kept.
        const size_t start = line.find_first_not_of(' ');
        const size_t space = line.find(' ', start);
        expected.emplace_back(std::atol(line.c_str() + start), line.substr(space + 1));
    }
    // Display order: larger counts first, equal counts in byte order (code point order in UTF-8).
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::pair<long, std::string>> ours;
    for (const zsStatsValue& v : list)
        ours.emplace_back(v.m_nCount, zToUTF8(v.m_strValue));
    ASSERT_GT(expected.size(), 20000u);
    // Comparing vectors and not maps checks the display order along with the counts.
    EXPECT_EQ(ours, expected);
}

TEST_F(FreeDict, CharacterCountsEqualPythonsCounter)
{
    std::vector<zsStatsValue> list;
    ASSERT_TRUE(statsGAC(Doc(), 0, 1, 0, nullptr, nullptr, list, nullptr));
    zCounts ours;
    for (const zsStatsValue& v : list) {
        ASSERT_EQ(v.m_strValue.size(), 1u);
        ours["C\t" + std::to_string((unsigned)v.m_strValue[0])] = v.m_nCount;
    }
    EXPECT_EQ(ours, Python("C"));
    EXPECT_GT(ours.size(), 60u);  // Latin letters, IPA and punctuation
}

TEST_F(FreeDict, EntitiesChildParentPairsAndNeighbourhoodsEqualPythonsWalk)
{
    zsEntityCensus entities;
    zFindEntities(Doc()->GetDocumentRoot(), entities);
    zCounts ours;
    for (const auto& [name, n] : entities)
        ours["N\t" + zToUTF8(name)] = n;
    EXPECT_EQ(ours, Python("N"));

    zsChildParentCounts pairs;
    zDoStatsCountChildParent(Doc(), pairs);
    // Each comparison is against one kind of reference count only, so the keys of the kind before
    // must go first.
    ours.clear();
    // The counts are nested by child, then parent, then column, and the key lists the column
    // first. Zero cells are skipped, as the maps must match key for key.
    for (const auto& [child, parents] : pairs)
        for (const auto& [parent, columns] : parents)
            for (const auto& [column, n] : columns)
                if (n)
                    ours["P\t" + std::to_string(column) + "\t" + Name(child) + "\t" + Name(parent)] = n;
    EXPECT_EQ(ours, Python("P"));

    ours.clear();
    zcDTD* dtd = Doc()->GetDTD();
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
        zcElement* e = dtd->GetElement(i);
        zsElementDetails d;
        statsCED(Doc(), e, nullptr, d);
        const std::string k = "D\t" + Name(e) + "\t";
        // Adds one relation of the current element under its letter. Zeros are left out, and
        // counts whose names come out the same are summed.
        auto put = [&](const std::string& what, const std::string& other, int n) {
            if (n)
                ours[k + what + "\t" + other] += n;
        };
        // A null parent is written as "*". Name() would turn it into "#text", which is wrong for a
        // parent.
        for (const auto& [p, n] : d.m_Parents)
            put("P", p ? Name(p) : "*", n);
        for (const auto& [c, n] : d.m_Children)
            put("C", Name(c), n);
        for (const auto& [s, n] : d.m_Siblings)
            put("S", Name(s), n);
        for (const auto& [s, n] : d.m_LeftSiblings)
            put("L", Name(s), n);
        for (const auto& [s, n] : d.m_RightSiblings)
            put("R", Name(s), n);
        // The second table of right siblings gets a kind of its own, R2, so that its counts aren't
        // added to those under R.
        for (const auto& [s, n] : d.m_RightSiblings2)
            put("R2", Name(s), n);
    }
    EXPECT_EQ(ours, Python("D"));
}

// The pattern tables of the element details page over the whole document: the attribute patterns
// (attributes with a value other than their default, in structure order) and the child patterns
// (runs of one type once; text only where the element type allows it, then as "#text") of the
// senses and the translation equivalents, beside Python's walk of the export (node IDs are no
// attribute values).
TEST_F(FreeDict, ChildAndAttributePatternsOfSensesAndEquivalentsEqualPythons)
{
    // Both files lie in the suite's folder and are removed with it.
    const fs::path script = s_Dir / "patterns.py", out = s_Dir / "patterns.tsv";
    // The stream is a temporary that is closed at the end of this statement, so the script is
    // completely on disk before python3 starts. The script takes the order and defaults of
    // attributes from the DTD inside the export, and finds text in el.text, before the first
    // child, and in c.tail, after each child.
    std::ofstream(script) << R"PY(
import collections, re, sys, xml.etree.ElementTree as ET
text = open(sys.argv[1], encoding='utf-8').read()
pcdata = set(re.findall(r'<!ELEMENT (\S+) \(#PCDATA', text))
attlist = collections.defaultdict(list)
defaults = {}
for el, attr, rest in re.findall(r'<!ATTLIST (\S+) (\S+) \S+ ([^>]*)>', text):
    attlist[el].append(attr)
    m = re.match(r'"([^"]*)"', rest)
    defaults[(el, attr)] = m.group(1) if m else None
db = ET.fromstring(text.encode('utf-8')).find('Database')
counts = collections.Counter()
for tag in ('Sense', 'TE'):
    for el in db.iter(tag):
        attrs = [a for a in attlist[tag]
                 if a != 'id' and el.get(a) not in (None, '') and el.get(a) != defaults.get((tag, a))]
        counts[('A', tag, ','.join(attrs))] += 1
        for with_text in (0, 1):
            seq = []
            def add(name):
                if not seq or seq[-1] != name:
                    seq.append(name)
            if with_text and tag in pcdata and el.text:
                add('#text')
            for c in el:
                add(c.tag)
                if with_text and tag in pcdata and c.tail:
                    add('#text')
            counts[('P%d' % with_text, tag, ','.join(seq))] += 1
with open(sys.argv[2], 'w', encoding='utf-8') as f:
    for k, n in sorted(counts.items()):
        f.write('\t'.join(k) + '\t%d\n' % n)
)PY";
    // Without this check a script that stopped early would show up only as a puzzling difference
    // between the maps.
    ASSERT_EQ(std::system(("python3 '" + script.string() + "' '" + Export().string() + "' '" + out.string() + "'").c_str()), 0);
    zCounts python;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
        // An element without attributes or children has an empty pattern, and its line holds two
        // tabs before the count. Cutting at the last tab keeps the first of them in the key, just
        // as the keys built below end in a tab when there are no names.
        const size_t tab = line.rfind('\t');
        python[line.substr(0, tab)] = std::atol(line.c_str() + tab + 1);
    }
    zCounts ours;
    zcDTD* dtd = Doc()->GetDTD();
    for (moID id : {ELEMID_SENSE, ELEMID_TE}) {
        zcElement* elem = dtd->GetElementByID(id);
        const std::string tag = Name(elem);
        zPatternCounts attributes;
        GetAttrPatternCounts(true, Doc()->GetDictionary(), elem, attributes);
        // Patterns are sequences of attribute IDs. They are spelled out as names joined by commas
        // to match the script's keys.
        for (const auto& [pattern, n] : attributes) {
            std::string names;
            for (moID a : pattern)
                names += (names.empty() ? "" : ",") + zToUTF8(elem->FindAttributeByID(a)->GetName());
            ours["A\t" + tag + "\t" + names] += n;
        }
        // For an element type that allows no text the second pass counts the same patterns as the
        // first. They are still entered under P1, because the script writes both forms for every
        // type too.
        for (bool withText : {false, true}) {
            zPatternCounts children;
            GetChildPatternCounts(true, Doc()->GetDictionary(), elem, children, withText && elem->AllowsPCDATA());
            for (const auto& [pattern, n] : children) {
                std::string names;
                // ID 0 in a child pattern stands for text and has no element type to look up.
                for (moID c : pattern)
                    names += (names.empty() ? "" : ",") + (c ? Name(dtd->GetElementByID(c)) : std::string("#text"));
                ours[std::string(withText ? "P1" : "P0") + "\t" + tag + "\t" + names] += n;
            }
        }
    }
    EXPECT_EQ(python.size(), 6u) << "two kinds of pattern per element type and text form";
    EXPECT_EQ(ours, python);
}

TEST_F(FreeDict, DefaultRulerCountsEqualPythonsCountWithTheSameVariantRule)
{
    const std::string script = std::string(ZD_SOURCE_DIR) + "/tests/editor/statistics/data/ruler_reference.py";
    std::istringstream theirs(Capture("python3 '" + script + "' count '" + Export().string() + "'"));
    std::map<std::string, long long> expected, ours;
    for (std::string line; std::getline(theirs, line);) {
        // The first two fields form the key and the third is the count: "0<tab>A<tab>812" has tabs
        // at 1 and 3, which gives the key "0<tab>A" and 812.
        const size_t a = line.find('\t'), b = line.find('\t', a + 1);
        expected[line.substr(0, b)] = std::atoll(line.c_str() + b + 1);
    }
    zcRulers rulers;
    // The rulers are loaded from the document set here, so this call must come before
    // LoadFromDocument.
    rulers.SetDocument(Doc());
    rulers.LoadFromDocument();
    zcDictionary* dict = Doc()->GetDictionary();
    for (int s = 0; s < dict->GetNumSections(); ++s) {
        zsRulerCounts counts;
        // The same index picks the language and the section, and the first ruler of that language
        // does the counting.
        zCountRulerEntries(dict->GetLanguage(s), s, *rulers.GetNthRulerOfLanguage(s, 0), nullptr, nullptr, counts);
        // Only letters with entries get a key, while the section's total is always entered, under
        // "*".
        for (wchar_t k = L'A'; k <= L'Z'; ++k)
            if (counts.Entries(k))
                ours[std::to_string(s) + "\t" + (char)k] = counts.Entries(k);
        ours[std::to_string(s) + "\t*"] = counts.nEntries;
        EXPECT_GT(counts.nEntries, 5000);
    }
    EXPECT_EQ(ours, expected);
}

TEST_F(FreeDict, ChildValuesOfEquivalentsEqualPythonsWalk)
{
    zcElement* te = Doc()->GetDTD()->GetElementByID(ELEMID_TE);
    const std::string script = std::string(ZD_SOURCE_DIR) + "/tests/editor/statistics/data/childvalues_reference.py";
    std::istringstream theirs(Capture("python3 '" + script + "' '" + Export().string() + "' '" + Name(te) + "'"));
    zCounts python, ours;
    for (std::string line; std::getline(theirs, line);) {
        const size_t tab = line.rfind('\t');
        python[line.substr(0, tab)] = std::atol(line.c_str() + tab + 1);
    }
    // The page's value cells back to plain text.
    auto unescape = [](std::string v) {
        // A cell holding only this entity shows an empty value.
        if (v == "&nbsp;")
            return std::string();
        // The ampersand must come last: "&amp;lt;" stands for the text "&lt;", and undoing "&amp;"
        // first would turn it into "<". Moving on by the length of the replacement keeps a new "&"
        // from being read again as the start of an entity.
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                                       {"&#39;", "'"}, {"&amp;", "&"}})
            for (size_t at = 0; (at = v.find(from, at)) != std::string::npos; at += to.size())
                v.replace(at, from.size(), to);
        return v;
    };
    // Matches one value row of the page, with the count in group 1 and the escaped value in group
    // 2. The lazy group ends at the first closing span, so a match can't run on into the next row.
    const std::regex row("<tr><td align=right style=\"padding:1px\">(\\d+)</td><td[^>]*><span[^>]*>(.*?)</span></td></tr>");
    // One query looks at the following side without tags and the other at the preceding side with
    // tags. The labels become the first field of the keys and must match those the script writes.
    for (const auto& [kind, side, tags, query] : {std::tuple{"next-text", 1, false, L"text()"}, {"prev-tags", -1, true, L""}}) {
        zsChildValuesQuery q;
        q.nSide = side;
        q.bWithTags = tags;
        q.sQuery = query;
        std::string page;
        ASSERT_TRUE(statsSCV(Doc(), te, page, q));
        for (auto m = std::sregex_iterator(page.begin(), page.end(), row); m != std::sregex_iterator(); ++m)
            ours[std::string(kind) + "\t" + unescape((*m)[2])] = std::atol((*m)[1].str().c_str());
    }
    // Makes sure that the script delivered a real list, since two empty maps would be equal.
    EXPECT_GT(python.size(), 1000u);
    EXPECT_EQ(ours, python);
}
