// Search expressions and the scan of a text: the query rewriting, the matcher's errors, and the
// streamed scan against a scan of the whole joined text and against Python's regex module.
#include "corpus_env.h"

#include <cstdio>

#include "Shared/corpus/lemmaquery.h"
#include "Shared/corpus/searchpattern.h"
#include "Shared/corpus/textscan.h"

namespace fs = std::filesystem;

// Each row gives a query, the whole-word flag and the exact pattern the rewriting must return. The
// rows that come back unchanged matter as much as the others: they hold places where a dot or a
// backslash must be left alone.
TEST(CorpusQuery, RewritesDotsAndTheFormsTheMatcherReadsDifferently)
{
    struct Case { std::wstring query; bool wholeWord; std::wstring pattern; };
    // What a bare dot turns into: one character that is not white space, not punctuation and not a
    // vertical bar. So un.*ly finds "unhappily" but cannot run on from one word into the next.
    const std::wstring dot = L"[^[:space:]|[:punct:]]";
    // A dot stays as it is when escaped, inside brackets or between \Q and \E. In [].] the first ]
    // is a literal member, so the dot after it is still inside the brackets. In \\< the backslash
    // itself is escaped, so the < after it is no word start.
    const std::vector<Case> cases = {
        {L"house", true, L"((?<!\\w))house((?!\\w))"},
        {L"house", false, L"house"},
        {L"un.*ly", false, L"un" + dot + L"*ly"},
        {L"a\\.b", false, L"a\\.b"},
        {L"[.]x", false, L"[.]x"},
        {L"[^.]x.", false, L"[^.]x" + dot},
        {L"[].]", false, L"[].]"},
        {L"\\Q.*\\E.", false, L"\\Q.*\\E" + dot},
        {L"\\<word\\>", false, L"\\b(?=\\w)word\\b(?<=\\w)"},
        {L"\\\\<", false, L"\\\\<"},
        {L"\\`a\\'", false, L"\\Aa\\z"},
        {L"[[:d:][:w:]][[:s:]][[:l:][:u:]][[:h:]][[:unicode:]]", false,
         L"[[:digit:][:word:]][[:space:]][[:lower:][:upper:]][\\h][\\x{100}-\\x{10FFFF}]"},
        {L"[[:alpha:]]", false, L"[[:alpha:]]"},
        {L"\\l\\u", false, L"\\p{Ll}\\p{Lu}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zRewriteCorpusQuery(c.query, c.wholeWord), c.pattern) << zToUTF8(c.query);
    // The third argument goes between the query and the closing lookahead. The tag is thus part of
    // the match, and the end of the word is tested after the tag, not after "ntate".
    EXPECT_EQ(zRewriteCorpusQuery(L"ntate", true, L"(_N|_N_PROP)"), L"((?<!\\w))ntate(_N|_N_PROP)((?!\\w))");
}

TEST(CorpusQuery, InvalidExpressionsGiveTheMatchersMessageAndOffset)
{
    // start is compared with only as much of the message as it is long, so the collating case
    // leaves the offset number open. For "(unclosed" the offset is 9, the length of the pattern,
    // because the parenthesis is missed only at its end.
    struct Case { std::wstring pattern; std::wstring start; };
    const std::vector<Case> cases = {
        {L"(unclosed", L"missing closing parenthesis at offset 9"},
        {L"ab[[.hyphen.]]", L"POSIX collating elements are not supported at offset "},
        {L"\u00e9(?<", L""},
    };
    for (const Case& c : cases) {
        zcCorpusPattern pattern;
        std::wstring error;
        EXPECT_FALSE(pattern.Compile(c.pattern, false, error)) << zToUTF8(c.pattern);
        EXPECT_FALSE(pattern.IsCompiled());
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.substr(0, c.start.size()), c.start) << zToUTF8(error);
    }
}

namespace {

// A copy of one match that can be kept after the scan and compared. offset counts from the start
// of window and textOffset from the start of the joined text; both, like length, are in bytes of
// UTF-8.
struct Found
{
    std::string window;
    size_t offset, length, textOffset;
    // Comparing two vectors of Found needs this. The window counts too, so two scans are equal
    // only if they also cut the same context around each match.
    bool operator==(const Found& o) const
    {
        return window == o.window && offset == o.offset && length == o.length && textOffset == o.textOffset;
    }
};

// Gives the reference result: the whole text is in memory, so no match can be affected by where a
// read ends.
std::vector<Found> ScanJoined(const std::string& joined, const std::wstring& query, bool wholeWord, bool caseSensitive)
{
    zcCorpusPattern pattern;
    std::wstring error;
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(pattern.Compile(zRewriteCorpusQuery(query, wholeWord), caseSensitive, error)) << zToUTF8(error);
    std::vector<Found> out;
    zScanJoinedText(joined, pattern, [&](const zsCorpusMatch& m) {
        out.push_back({m.sWindow, m.nMatchOffset, m.nMatchLength, m.nTextOffset});
        return true;
    });
    return out;
}

// The same query and flags as in ScanJoined, but the text is read through a reader in steps of the
// given sizes. The result must be zSCAN_DONE, so a scan that stopped early is reported and not
// just seen as a shorter list.
std::vector<Found> ScanText(CCorpus& corpus, zHANDLE h, const std::wstring& query, bool wholeWord, bool caseSensitive,
                            const zsCorpusScanSteps& steps)
{
    zcCorpusPattern pattern;
    std::wstring error;
    EXPECT_TRUE(pattern.Compile(zRewriteCorpusQuery(query, wholeWord), caseSensitive, error));
    zcCorpusTextReader reader;
    EXPECT_TRUE(reader.OpenText(&corpus, h));
    std::vector<Found> out;
    EXPECT_EQ(zScanCorpusText(reader, pattern, [&](const zsCorpusMatch& m) {
        out.push_back({m.sWindow, m.nMatchOffset, m.nMatchLength, m.nTextOffset});
        return true;
    }, {}, steps), zSCAN_DONE);
    return out;
}

class CorpusScan : public CorpusEnvTest
{
protected:
    // A text of many lines in several scripts, with words split by line ends.
    std::string Text()
    {
        std::string t;
        const char* lines[] = {"The house of the rising sun,", "unhappily ever after; the", "end.",
                               "\xD0\x94\xD0\xBE\xD0\xBC \xD0\xB8 \xD1\x81\xD0\xB0\xD0\xB4 \xE2\x80\x94 "
                               "\xD0\xB4\xD0\xBE\xD0\xBC.",
                               "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x81\xAE\xE5\xAE\xB6", "HOUSE houses \xC3\xA9t\xC3\xA9 (x)", ""};
        for (int i = 0; i < 400; ++i)
            t += std::string(lines[i % 7]) + (i % 11 == 0 ? "\r\n" : "\n");
        return t;
    }
    // The reader's lines joined as the scan joins them.
    static std::string Joined(CCorpus& corpus, zHANDLE h)
    {
        // The space goes before each line, the first one too, so the first character of the text
        // is at offset 1. An empty line leaves two spaces in a row.
        std::string joined;
        for (const std::string& line : ReadAll(corpus, h))
            joined += " " + line;
        return joined;
    }
};

} // namespace

// Whole-word search keeps a match from being part of a longer word, as grep -w does: a lemma
// that begins or ends in punctuation is found where it stands alone and nowhere else.
TEST(CorpusQuery, WholeWordFindsLemmasThatBeginOrEndInPunctuation)
{
    // Each lemma stands here once alone and at least once as part of something longer: C++11 has a
    // word character after it, xC++ one before it. A \b would not do, as there is no word boundary
    // between "+" and a space.
    const std::string joined = " I like C++ and C++11, not xC++; at 9 a.m. or a.m.x, (to) go home, (to) gone;"
                               " house xhouse houses";
    struct Case { std::wstring lemma; std::vector<size_t> offsets; };
    const std::vector<Case> cases = {
        {L"C++", {8}},
        {L"a.m.", {38}},
        {L"(to) go", {53}},
        {L"house", {78}},
    };
    // The lemma has to be searched as literal text: left as they are, the pluses of C++ and the
    // parentheses of (to) would be read as operators.
    for (const Case& c : cases) {
        std::vector<size_t> offsets;
        for (const Found& f : ScanJoined(joined, zMakeCorpusLemmaQuery(c.lemma), true, false))
            offsets.push_back(f.textOffset);
        EXPECT_EQ(offsets, c.offsets) << zToUTF8(c.lemma);
    }
}

TEST_F(CorpusScan, TheStreamedScanEqualsTheScanOfTheWholeText)
{
    CCorpus corpus(nullptr, 0, L"scan");
    const zHANDLE h = corpus.AddText(W(Write(m_data / "t.txt", Text())), L"t", L"", false)->GetHandle();
    const std::string joined = Joined(corpus, h);
    struct Case { std::wstring query; bool wholeWord, caseSensitive; size_t atLeast; };
    const std::vector<Case> cases = {
        {L"house", true, false, 100},
        {L"house", true, true, 50},
        {L"house", false, false, 150},
        {L"un.*ly", true, false, 50},
        {L"the end", true, false, 50},          // across a line end
        {L"\u0434\u043e\u043c", true, false, 100},  // Russian, both letter cases
        {L"\u6771\u4eac", false, true, 50},        // Chinese, whole word off
        {L"x*", false, false, 1000},               // empty matches move on
        {L"\\.", false, false, 100},
    };
    for (const Case& c : cases) {
        const auto whole = ScanJoined(joined, c.query, c.wholeWord, c.caseSensitive);
        EXPECT_GE(whole.size(), c.atLeast) << zToUTF8(c.query);
        // The result must not depend on the step sizes. The default is followed by small steps and
        // then by steps of 1, which put as many borders as possible inside matches and their
        // contexts.
        for (const zsCorpusScanSteps& steps : {zsCorpusScanSteps{}, zsCorpusScanSteps{64, 256}, zsCorpusScanSteps{1, 1}})
            EXPECT_TRUE(ScanText(corpus, h, c.query, c.wholeWord, c.caseSensitive, steps) == whole)
                << zToUTF8(c.query) << " read ahead " << steps.nReadAhead;
    }
    // Contexts: at most 150 code points either side.
    for (const Found& f : ScanJoined(joined, L"\u0434\u043e\u043c", true, false)) {
        // The offsets are bytes but the limit is in code points, so each side is decoded before it
        // is counted: 150 Cyrillic letters are 300 bytes.
        EXPECT_LE(zFromUTF8(f.window.substr(0, f.offset)).size(), 150u);
        EXPECT_LE(zFromUTF8(f.window.substr(f.offset + f.length)).size(), 150u);
    }
}

TEST_F(CorpusScan, MatchesEqualPythonsRegexModuleOverTheJoinedText)
{
    CCorpus corpus(nullptr, 0, L"scan");
    const zHANDLE h = corpus.AddText(W(Write(m_data / "t.txt", Text())), L"t", L"", false)->GetHandle();
    const std::string joined = Joined(corpus, h);
    Write(m_data / "joined.txt", joined);
    struct Case { std::wstring query; bool caseSensitive; };
    // These patterns go to the matcher without the rewriting, because Python has to read the very
    // same expression.
    for (const Case& c : {Case{L"(\\b)house(\\b)", false}, Case{L"the\\s+\\w+", true}, Case{L"\\w+\u0434", false},
                          Case{L"(\\b)HOUSE(\\b)", true}}) {
        // The pattern goes through a file, so that neither the shell's quoting nor its encoding
        // can change it.
        Write(m_data / "pattern.txt", zToUTF8(c.query));
        // Prints the start and length of each match in code points, one match per line. Reading in
        // text mode moves no offset, since the joined text has spaces where the line ends were.
        const std::string command = "python3 -c \"import regex,sys\n"
                                    "t=open(sys.argv[1],encoding='utf-8').read()\n"
                                    "p=open(sys.argv[2],encoding='utf-8').read()\n"
                                    "for m in regex.finditer(p,t,0 if sys.argv[3]=='1' else regex.I):\n"
                                    "  print(m.start(),len(m.group(0)))\" '" +
                                    (m_data / "joined.txt").string() + "' '" + (m_data / "pattern.txt").string() + "' " +
                                    (c.caseSensitive ? "1" : "0");
        std::string python;
        if (FILE* p = popen(command.c_str(), "r")) {
            char buf[4096];
            for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
                python.append(buf, n);
            // A Python that fails, for instance for lack of the regex module, ends the test here,
            // before its output is compared.
            ASSERT_EQ(pclose(p), 0) << "python3-regex (scripts/install-deps)";
        }
        // Our matches as code point offsets in the joined text.
        zcCorpusPattern pattern;
        std::wstring error;
        ASSERT_TRUE(pattern.Compile(c.query, c.caseSensitive, error));
        std::string ours;
        zScanJoinedText(joined, pattern, [&](const zsCorpusMatch& m) {
            const size_t start = m.nTextOffset;
            // The two offsets of a match must lead to the same bytes, one in the joined text and
            // the other in the window.
            EXPECT_EQ(joined.substr(start, m.nMatchLength), m.sWindow.substr(m.nMatchOffset, m.nMatchLength));
            // Python counts code points, so the text before the match is decoded and measured:
            // after " Дом " the byte offset is 8 but the code point offset is 5.
            ours += std::to_string(zFromUTF8(joined.substr(0, start)).size()) + " " +
                    std::to_string(zFromUTF8(m.sWindow.substr(m.nMatchOffset, m.nMatchLength)).size()) + "\n";
            return true;
        });
        EXPECT_EQ(ours, python) << zToUTF8(c.query);
        EXPECT_FALSE(ours.empty());
    }
}

TEST_F(CorpusScan, AVeryLongLineIsReadAndScannedInPieces)
{
    std::string line;
    for (int i = 0; i < 900000; ++i)
        line += i % 1000 == 0 ? "house\r " : "wo\xC3\xA9rd ";  // about 9 MB, with lone "\r"s
    // The "\r" before "\n" belongs to the line end and the one at the end of the file is dropped
    // too, while those inside the long line stay part of it.
    const std::string text = line + "\r\nsecond house line\r";
    CCorpus corpus(nullptr, 0, L"long");
    corpus.GetMemCache().SetMaxBytes(0);  // read from the file
    const zHANDLE h = corpus.AddText(W(Write(m_data / "long.txt", text)), L"l", L"", false)->GetHandle();
    const std::vector<std::string> lines = ReadAll(corpus, h);
    ASSERT_EQ(lines, (std::vector<std::string>{line, "second house line"}));
    zcCorpusTextReader reader;
    ASSERT_TRUE(reader.OpenText(&corpus, h));
    std::string all, chunk;
    int pieces = 0;
    while (reader.ReadChunk(chunk)) {
        all += chunk;
        ++pieces;
    }
    // Chunks end each line with "\n", the last one too, although the file has none there.
    EXPECT_EQ(all, line + "\nsecond house line\n");
    // The text has two lines, so more than two pieces means that a line was divided.
    EXPECT_GT(pieces, 2) << "the long line came in pieces";
    const std::string joined = " " + line + " second house line";
    const auto whole = ScanJoined(joined, L"house", true, false);
    // One "house" in every 1000 of the 900000 words makes 900, and the second line adds one.
    EXPECT_EQ(whole.size(), 901u);
    EXPECT_TRUE(ScanText(corpus, h, L"house", true, false, zsCorpusScanSteps{}) == whole);
}
