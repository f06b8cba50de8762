// Real texts: every plain-text file of the Debian fixture read through the reader gives the lines
// Python decodes from it, from the file, from memory and from an encrypted copy.
#include "corpus_env.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <algorithm>
#include <set>
#include <sstream>

#include "quendle/text/digest.h"
#include "quendle/text/encryptedfile.h"
#include "Shared/corpus/searchpattern.h"
#include "Shared/corpus/textscan.h"
#include "Shared/corpus/wordlist.h"
#include "quendle/text/path.h"

namespace fs = std::filesystem;

namespace {

// What Python reports for one text: the encoding comes from the manifest, the line count and
// digest from the script's "lines" run. A text missing from that run keeps an empty digest, which
// no SHA-256 hex string equals, so its comparison fails instead of passing unnoticed.
struct Expected
{
    std::string encoding;
    size_t lines = 0;
    std::string digest;
};

// Returns what the shell command prints on standard output; messages on standard error are
// included only if the command itself redirects them. A command that ends badly gets "FAILED" as
// its first line, so a caller comparing the output sees a mismatch. If the pipe can't be opened,
// the result is empty.
std::string RunCommand(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[65536];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
            out.append(buf, n);
        if (pclose(p) != 0)
            out = "FAILED\n" + out;
    }
    return out;
}

// The suite builds the fixture once and keeps in s_expected, keyed by relative path, what Python
// reads from each text. The tests only read that map and make their own corpora, so one test's
// cache or handles don't reach the next.
class DebianTexts : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_tmp = new TempFolder;
        s_root = s_tmp->Path() / "debian";
        const std::string script = std::string(ZD_SOURCE_DIR) + "/tests/fixtures/corpus/make_debian_corpus.py";
        // The script's messages are kept, since a failed build shows only later, when a test finds
        // too few texts and prints them.
        s_build = RunCommand("python3 '" + script + "' build '" + s_root.string() + "' --text-only 2>&1");
        std::istringstream manifest(RunCommand("cat '" + (s_root / "manifest.tsv").string() + "'"));
        for (std::string line; std::getline(manifest, line);) {
            // A row "a/b.txt<tab>utf-8" becomes key "a/b.txt" with encoding "utf-8". Rows without
            // a tab, such as the "FAILED" line, are dropped, so a missing manifest leaves the map
            // empty.
            const size_t tab = line.find('\t');
            if (tab != std::string::npos)
                s_expected[line.substr(0, tab)].encoding = line.substr(tab + 1);
        }
        std::istringstream lines(RunCommand("python3 '" + script + "' lines '" + s_root.string() + "'"));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string rel, count, digest;
            std::getline(fields, rel, '\t');
            std::getline(fields, count, '\t');
            std::getline(fields, digest, '\t');
            // Looking up with count() keeps operator[] from adding texts the manifest doesn't
            // name. It also skips a "FAILED" line before std::stoul could throw on its empty
            // count.
            if (s_expected.count(rel)) {
                s_expected[rel].lines = std::stoul(count);
                s_expected[rel].digest = digest;
            }
        }
    }
    static void TearDownTestSuite()
    {
        delete s_tmp;
        s_expected.clear();
    }

    // Reads every text of the manifest (path transformed by rename) and compares its lines.
    void CompareAll(CCorpus& corpus, const std::string& how, const std::wstring& password = L"",
                    const std::string& suffix = "")
    {
        // With an empty map the loop below would compare nothing and pass. The assertion leaves
        // only this function, not the calling test.
        ASSERT_GT(s_expected.size(), 100u) << s_build;
        for (const auto& [rel, want] : s_expected) {
            // The suffix goes on the file's path only; the corpus name stays the manifest's, and
            // the encoding is stated rather than left to detection.
            CText* text = corpus.AddText(zFromUTF8((s_root / (rel + suffix)).string()), zFromUTF8(rel), password,
                                         false, L"", zFromUTF8(want.encoding));
            ASSERT_NE(text, nullptr) << rel;
            zcCorpusTextReader reader;
            ASSERT_TRUE(reader.OpenText(&corpus, text->GetHandle())) << rel << " " << how;
            std::string all, line;
            size_t count = 0;
            while (reader.ReadLine(line)) {
                // Every line is closed with one '\n', the last one too: lines "a" and "b" are
                // hashed as "a\nb\n". The script's digest must be taken over the same form.
                all += line;
                all += '\n';
                ++count;
            }
            EXPECT_TRUE(reader.GetErrors().empty()) << rel;
            EXPECT_EQ(count, want.lines) << rel << " " << how;
            EXPECT_EQ(zSHA256Hex(all), want.digest) << rel << " " << how;
        }
    }

    static TempFolder* s_tmp;
    static fs::path s_root;
    static std::string s_build;
    static std::map<std::string, Expected> s_expected;
};

TempFolder* DebianTexts::s_tmp = nullptr;
fs::path DebianTexts::s_root;
std::string DebianTexts::s_build;
std::map<std::string, Expected> DebianTexts::s_expected;

} // namespace

// Reads the fixture through two corpora, one with its memory cache as created and one with the
// cache limit at zero, and checks by the item counts that the cache really was used in one and not
// in the other.
TEST_F(DebianTexts, EveryPlainTextReadsAsPythonDecodesItCachedAndUncached)
{
    std::set<std::string> encodings;
    for (const auto& [rel, want] : s_expected)
        encodings.insert(want.encoding);
    // Guards the fixture itself: if one of these encodings dropped out of it, the comparisons
    // below would still pass while covering less.
    EXPECT_EQ(encodings, (std::set<std::string>{"unicode", "unicodeFFFE", "utf-8", "windows-1252"}));
    CCorpus cached(nullptr, 0, L"cached");
    CompareAll(cached, "first read");
    EXPECT_GT(cached.GetMemCache().GetNumCacheItems(), 100u);
    CCorpus uncached(nullptr, 0, L"uncached");
    // The limit has to be set before the first read, or texts already read could be in the cache.
    uncached.GetMemCache().SetMaxBytes(0);
    CompareAll(uncached, "from the file");
    EXPECT_EQ(uncached.GetMemCache().GetNumCacheItems(), 0u);
}

TEST_F(DebianTexts, EncryptedCopiesGiveTheSameLines)
{
    ASSERT_GT(s_expected.size(), 100u) << s_build;
    for (const auto& [rel, want] : s_expected) {
        std::string error;
        // The copy lies beside its original as "<name>.zecrypt", and both that suffix and this
        // password must match what CompareAll is given below.
        ASSERT_TRUE(zEncryptFile(zFromUTF8((s_root / rel).string()), zFromUTF8((s_root / (rel + ".zecrypt")).string()),
                                 L"Debian", &error, zENCRYPTED_FILE_MIN_ITERATIONS))
            << rel << ": " << error;
    }
    CCorpus corpus(nullptr, 0, L"encrypted");
    CompareAll(corpus, "encrypted", L"Debian", ".zecrypt");
}

TEST_F(DebianTexts, WholeWordCountsEqualGrepsForEnglishAndGermanWords)
{
    ASSERT_GT(s_expected.size(), 100u) << s_build;
    CCorpus corpus(nullptr, 0, L"grep");
    std::string files;
    std::vector<zHANDLE> handles;
    for (const auto& [rel, want] : s_expected) {
        // rfind with position 0 is a "starts with" test.
        if (want.encoding != "utf-8" || rel.rfind("handbook-text", 0) == 0)
            continue;  // grep reads the files as they are: UTF-8 only
        // The same loop fills grep's file list and the handles, so both sides count over the same
        // texts.
        files += " '" + (s_root / rel).string() + "'";
        handles.push_back(corpus.AddText(zFromUTF8((s_root / rel).string()), L"", L"", false, L"", L"utf-8")->GetHandle());
    }
    for (const std::wstring word : {L"house", L"Haus", L"love"}) {
        zcCorpusPattern pattern;
        std::wstring error;
        ASSERT_TRUE(pattern.Compile(zRewriteCorpusQuery(word, true), false, error));
        long ours = 0;
        zcCorpusTextReader reader;
        for (zHANDLE h : handles) {
            ASSERT_TRUE(reader.OpenText(&corpus, h));
            // The comma expression counts the match and returns true, which keeps the scan going
            // to the next one.
            zScanCorpusText(reader, pattern, [&](const zsCorpusMatch&) { return ++ours, true; });
        }
        // With -o grep prints each match on its own line, so "house, House" counts as 2, where
        // grep -c would say 1. The pipeline's exit status is that of wc, so grep's status 1 for no
        // match doesn't turn into "FAILED".
        const std::string grep = RunCommand("LC_ALL=C.UTF-8 grep -o -a -i -w -P '" + zToUTF8(word) + "'" + files + " | wc -l");
        EXPECT_EQ(ours, std::stol(grep)) << zToUTF8(word);
        // Keeps a pair of zero counts from passing as agreement.
        EXPECT_GT(ours, 10) << zToUTF8(word);
    }
}

namespace {

// Contexts written as the reference writes them.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // Rows are split by '\n' and columns by tabs, so neither may stand raw in a context. The
        // backslash is doubled too: otherwise a text's own "\t", two characters, would look the
        // same as an escaped tab.
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

// The code points of a text before a byte offset, counted on from the offset asked before (a
// text's matches come in reading order; counting each from the start made the comparison
// quadratic in a text's length).
class CodePointsBefore
{
public:
    // Keeps a reference, so the string must outlive the counter and stay unchanged.
    explicit CodePointsBefore(const std::string& s) : m_s(s) {}
    size_t operator()(size_t bytes)
    {
        // An offset past the end gives the count of the whole text.
        bytes = std::min(bytes, m_s.size());
        // A smaller offset than the last one is still answered correctly, by counting again from
        // the start.
        if (bytes < m_at)
            m_at = m_count = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted. For the bytes 61 D0
        // B6, offset 1 gives 1 and offset 3 gives 2.
        for (; m_at < bytes; ++m_at)
            m_count += (static_cast<unsigned char>(m_s[m_at]) & 0xC0) != 0x80;
        return m_count;
    }

private:
    const std::string& m_s;
    // m_count is the number of code points that begin in the first m_at bytes.
    size_t m_at = 0, m_count = 0;
};

} // namespace

TEST_F(DebianTexts, EveryMatchWithItsContextsEqualsTheReferenceConcordance)
{
    ASSERT_GT(s_expected.size(), 100u) << s_build;
    CCorpus corpus(nullptr, 0, L"reference");
    // A text's position here is the number that opens its rows, so args and joined must be filled
    // in the same order.
    std::vector<std::pair<std::string, zHANDLE>> texts;
    std::string args;
    for (const auto& [rel, want] : s_expected) {
        if (rel.rfind("gcide/", 0) == 0)
            continue;  // the largest text: the grep comparison covers it
        const fs::path path = s_root / rel;
        texts.emplace_back(rel, corpus.AddText(zFromUTF8(path.string()), L"", L"", false, L"", zFromUTF8(want.encoding))
                                    ->GetHandle());
        args += " '" + path.string() + "' " + want.encoding;
    }
    // Each text's joined form, for the code point offsets.
    std::vector<std::string> joined;
    for (const auto& [rel, h] : texts) {
        std::string j;
        zcCorpusTextReader reader;
        EXPECT_TRUE(reader.OpenText(&corpus, h));
        // Each line is preceded by a blank, the first too: "ab" and "c" join to " ab c", with "c"
        // at byte 4. The scan's text offsets are looked up in this form.
        for (std::string line; reader.ReadLine(line);)
            j += " " + line;
        joined.push_back(std::move(j));
    }
    struct Case { std::wstring query; bool wholeWord, caseSensitive; };
    // The cases vary script (Latin, Cyrillic, Han), alternation, a wildcard, a blank inside the
    // query, and both switches. The queries hold no single quote, which would end the shell
    // quoting below.
    const std::vector<Case> cases = {
        {L"house", true, false},
        {L"Haus", true, false},
        {L"\u0434\u043e\u043c", true, false},
        {L"\u4eba", false, true},
        {L"love|hate", true, false},
        {L"un.*ly", true, false},
        {L"the end", true, false},
        {L"The", true, true},
    };
    const std::string script = std::string(ZD_SOURCE_DIR) + "/tests/fixtures/corpus/concordance.py";
    for (const Case& c : cases) {
        const std::string reference =
            RunCommand("python3 '" + script + "'" + (c.wholeWord ? " --whole-word" : "") +
                       (c.caseSensitive ? " --case-sensitive" : "") + " '" + zToUTF8(c.query) + "'" + args);
        zcCorpusPattern pattern;
        std::wstring error;
        ASSERT_TRUE(pattern.Compile(zRewriteCorpusQuery(c.query, c.wholeWord), c.caseSensitive, error));
        std::string ours;
        for (size_t i = 0; i < texts.size(); ++i) {
            zcCorpusTextReader reader;
            ASSERT_TRUE(reader.OpenText(&corpus, texts[i].second));
            // One counter for each text, as it is tied to that text's joined form and its running
            // position.
            CodePointsBefore codePoints(joined[i]);
            zScanCorpusText(reader, pattern, [&](const zsCorpusMatch& m) {
                // Columns are text number, code point offset, left context, match and right
                // context. A window "the old house is" with match offset 8 and length 5 splits
                // into "the old ", "house" and " is".
                ours += std::to_string(i) + "\t" + std::to_string(codePoints(m.nTextOffset)) + "\t" +
                        Escaped(m.sWindow.substr(0, m.nMatchOffset)) + "\t" +
                        Escaped(m.sWindow.substr(m.nMatchOffset, m.nMatchLength)) + "\t" +
                        Escaped(m.sWindow.substr(m.nMatchOffset + m.nMatchLength)) + "\n";
                return true;
            });
        }
        // Line breaks inside contexts are escaped, so the number of '\n' is the number of matches.
        EXPECT_GT(std::count(ours.begin(), ours.end(), '\n'), 3) << zToUTF8(c.query);
        if (ours != reference) {
            // The first differing row, for the report.
            std::istringstream a(ours), b(reference);
            std::string x, y;
            size_t row = 0;
            while (std::getline(a, x) && std::getline(b, y) && x == y)
                ++row;
            ADD_FAILURE() << zToUTF8(c.query) << ": row " << row << "\nours:      " << x << "\nreference: " << y;
        }
    }
}

// The word list of every plain text of the fixture equals Python's recount (its documented word
// rule, collections.Counter, ties in UTF-16 order) entry by entry, and the saved file is valid
// UTF-8 that Python reads back in the same order.
TEST_F(DebianTexts, TheWordListEqualsPythonsRecountEntryByEntry)
{
    ASSERT_GT(s_expected.size(), 100u) << s_build;
    CCorpus corpus(nullptr, 0, L"words");
    std::string args;
    for (const auto& [rel, want] : s_expected) {
        ASSERT_NE(corpus.AddText(zFromUTF8((s_root / rel).string()), zFromUTF8(rel), L"", false, L"",
                                 zFromUTF8(want.encoding)),
                  nullptr);
        args += " '" + (s_root / rel).string() + "' " + want.encoding;
    }
    zWordlist list;
    ASSERT_TRUE(zGenerateWordlist(&corpus, list, 1));
    const std::string script = std::string(ZD_SOURCE_DIR) + "/tests/fixtures/corpus/recount.py";
    const std::string expected = RunCommand("python3 '" + script + "'" + args);
    // Checked first, so that a failing script is reported with its own output and not as a
    // differing entry.
    ASSERT_EQ(expected.rfind("FAILED", 0), std::string::npos) << expected.substr(0, 500);
    const std::string ours = zFormatWordlist(list);
    if (ours != expected) {
        // The first entry that differs.
        std::istringstream a(ours), b(expected);
        std::string la, lb;
        size_t n = 0;
        while (std::getline(a, la) && std::getline(b, lb) && la == lb)
            ++n;
        FAIL() << "entry " << n << ": ours [" << la << "] Python's [" << lb << "]";
    }
    EXPECT_GT(list.size(), 10000u);

    const fs::path saved = s_tmp->Path() / "Wordlist.txt";
    ASSERT_TRUE(zSaveWordlist(list, zFromUTF8(saved.string())));
    const fs::path reference = s_tmp->Path() / "recount.txt";
    {
        std::ofstream out(reference, std::ios::binary);
        // The recount is written byte for byte, so the check below compares the saved file with
        // exactly what the script printed.
        out << expected;
    }
    // Decoding is strict: a byte sequence that isn't UTF-8 raises an exception, and the output
    // then starts with "FAILED". For a list of 12000 entries the expected answer is "12000 True".
    const std::string check = RunCommand(
        "python3 -c \"import sys; d=open(sys.argv[1],'rb').read().decode('utf-8'); "
        "print(sum(1 for _ in d.splitlines()), d == open(sys.argv[2],'rb').read().decode('utf-8'))\" '" +
        saved.string() + "' '" + reference.string() + "'");
    EXPECT_EQ(check, std::to_string(list.size()) + " True\n");
}
