// The random sentence selector: its sources, the count, the draw, the pieces and the run.
#include "corpus/shell/randomsentences.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/text.h"
#include "quendle/text/encoding.h"
#include "quendle/text/utf.h"

namespace {

// Covers the random sentence selector from its parts to whole runs. A typed count is parsed,
// random values become a fraction, the fraction picks a file in proportion to its size, and the
// file is cut into cleaned pieces. The runs put these together and write distinct sentences to an
// output file until enough are found, the attempts are used up or the caller cancels. Seeded
// generators make the draws repeatable, and the fixture gives each test its own folder.
class RandomSentencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep tests apart when several run at the same time.
        m_Dir = std::filesystem::temp_directory_path() /
                ("zd_randomsentences_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_Dir);
        std::filesystem::create_directories(m_Dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_Dir); }

    std::wstring Write(const std::string& name, const std::string& bytes)
    {
        const auto p = m_Dir / name;
        // Binary mode keeps the line breaks and the byte count as given. The temporary stream is
        // closed at the end of the statement, so the file is complete before its path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.wstring();
    }
    std::wstring Out() const { return (m_Dir / "out.txt").wstring(); }
    static std::vector<std::string> Lines(const std::wstring& path)
    {
        std::ifstream in{std::filesystem::path(path)};
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
    static std::string Bytes(const std::wstring& path)
    {
        std::ifstream in{std::filesystem::path(path), std::ios::binary};
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Makes a list with a single UTF-8 file. The total must equal the sum of the file sizes,
    // because the draw among files works on it.
    static zsSentenceSources One(const std::wstring& path, uint64_t size)
    {
        zsSentenceSources s;
        s.aFiles.push_back({path, zENCODING_UTF8, size});
        s.nTotal = size;
        return s;
    }

    std::filesystem::path m_Dir;
};

// The engine is held by a shared_ptr so that copies of the returned function go on with one
// sequence instead of repeating it. The mask keeps 31 bits, so the value is never negative as an
// int.
zRandomSentenceRand Seeded(unsigned seed)
{
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine] { return static_cast<int>((*engine)() & 0x7FFFFFFF); };
}

TEST(RandomSentenceCount, TypedValues)
{
    struct Case
    {
        const wchar_t* typed;
        int count;
        bool capped;
    } cases[] = {
        {L"0", 0, false},          {L"-5", 0, false},       {L"abc", 0, false},
        {L"", 0, false},           {L"1000", 1000, false},  {L"10000000", 10000000, false},
        {L"20000000", 10000000, true}, {L" 7 sentences", 7, false},
    };
    // Ten million is the upper limit: exactly that many is not reported as capped, 20000000 is.
    // Text without a leading number and negative values give 0, while " 7 sentences" is read as 7.
    for (const Case& c : cases) {
        const zsSentenceCount n = zRandomSentenceCount(c.typed);
        EXPECT_EQ(n.nCount, c.count) << zToUTF8(c.typed);
        EXPECT_EQ(n.bCapped, c.capped) << zToUTF8(c.typed);
    }
}

TEST(RandomSentenceDraw, TheFractionStaysBelowOne)
{
    EXPECT_DOUBLE_EQ(zRandomSentenceFraction([] { return 0; }), 0.0);
    const double top = zRandomSentenceFraction([] { return 0x7FFFFFFF; });
    EXPECT_LT(top, 1.0);
    EXPECT_GT(top, 0.999999);
    // The first call gives the lowest byte.
    int call = 0;
    // Here the sixth call gives 0x80 and the others 0. Six calls supply one byte each, the sixth
    // being the highest, so the value is 0x80 * 2^40 out of 2^48, which is 0.5.
    EXPECT_DOUBLE_EQ(zRandomSentenceFraction([&call] { return call++ == 5 ? 0x80 : 0; }), 0.5);
    // With the largest fraction the piece number is still the last piece, never one past it.
    const size_t pieces = 3;
    // 3 * top is just under 3 and is cut to 2, the last index. A fraction of exactly 1.0 would
    // give 3, one past the end.
    EXPECT_EQ(static_cast<size_t>(static_cast<double>(pieces) * top), pieces - 1);
}

TEST(RandomSentenceDraw, FilesAreDrawnInProportionToTheirSize)
{
    // The fraction is spread over bytes 1 to 4000 as f * 3999 + 1. The first file holds bytes 1 to
    // 1000 and the second the rest.
    const std::vector<zsSentenceSource> files = {{L"a", 0, 1000}, {L"b", 0, 3000}};
    EXPECT_EQ(zPickSentenceSource(files, 4000, 0.0), 0u);
    EXPECT_EQ(zPickSentenceSource(files, 4000, 999.0 / 3999.0), 0u);   // byte 1000: the last of a
    EXPECT_EQ(zPickSentenceSource(files, 4000, 1000.0 / 3999.0), 1u);  // byte 1001
    EXPECT_EQ(zPickSentenceSource(files, 4000, 0.9999999), 1u);
    // For an empty list the result is 0 too, which is no valid index there, so a caller has to
    // check for an empty list itself.
    EXPECT_EQ(zPickSentenceSource({}, 0, 0.5), 0u);

    // The fixed seed makes the draws below the same in each run, so the statistical check cannot
    // fail by chance now and then.
    const zRandomSentenceRand next = Seeded(12345);
    int second = 0;
    const int draws = 10000;
    for (int i = 0; i < draws; ++i)
        second += zPickSentenceSource(files, 4000, zRandomSentenceFraction(next)) == 1 ? 1 : 0;
    // Chi-square with one degree of freedom against 1:3, bound 10.83 (p = 0.001).
    const double e1 = draws * 0.25, e2 = draws * 0.75;
    const double o1 = draws - second, o2 = second;
    const double chi = (o1 - e1) * (o1 - e1) / e1 + (o2 - e2) * (o2 - e2) / e2;
    EXPECT_LT(chi, 10.83) << second << " of " << draws << " from the second file";
}

TEST(RandomSentencePieces, CutAndCleaned)
{
    // The numbers are the end positions of the pieces, one past the last character: "One." ends at
    // 4, " Two!" at 9, and " Three" at 15, the end of the text, although it has no closing mark.
    EXPECT_EQ(zCutSentencePieces(L"One. Two! Three"), (std::vector<size_t>{4, 9, 15}));
    EXPECT_EQ(zCutSentencePieces(L"One. Two."), (std::vector<size_t>{4, 9}));
    EXPECT_TRUE(zCutSentencePieces(L"").empty());
    // The second argument limits the number of pieces; what follows the last one is left out.
    EXPECT_EQ(zCutSentencePieces(L"a.b.c.d.", 2), (std::vector<size_t>{2, 4}));

    struct Case
    {
        const wchar_t* piece;
        const wchar_t* clean;
    } cases[] = {
        {L" Two and\r\nthree.", L"Two and three."},
        {L"a\rb\nc", L"a b c"},
        {L"a    b", L"a  b"},  // one pass: four blanks become two
        {L"\r\n\r\n", L""},
        {L"  x  ", L"x"},
    };
    // Line break characters become blanks, then pairs of blanks become one, then the ends are
    // trimmed. "\r\n\r\n" thus turns into four blanks, then two, then nothing.
    for (const Case& c : cases)
        EXPECT_EQ(zCleanSentencePiece(c.piece), c.clean) << zToUTF8(c.piece);
}

TEST_F(RandomSentencesTest, AFileIsCutIntoCleanedPiecesAndKeepsItsLastSentenceWithoutABreak)
{
    const std::wstring path = Write("t.txt", "First one.\nSecond\r\nline? Last without break");
    zcSentencePieces pieces;
    // The size passed is 40 while the file has 43 bytes, yet the last piece comes back whole:
    // reading does not stop at the listed size.
    ASSERT_TRUE(pieces.Load({path, zENCODING_UTF8, 40}));
    ASSERT_EQ(pieces.Count(), 3u);
    EXPECT_EQ(pieces.Piece(0), L"First one.");
    EXPECT_EQ(pieces.Piece(1), L"Second line?");
    EXPECT_EQ(pieces.Piece(2), L"Last without break");
    // An index past the last piece gives an empty string instead of reading out of range.
    EXPECT_EQ(pieces.Piece(3), L"");
    // Write creates "gone.txt", but the added ending makes the path name a file that does not
    // exist.
    EXPECT_FALSE(pieces.Load({Write("gone.txt", "") + L".missing", zENCODING_UTF8, 1}));
}

TEST_F(RandomSentencesTest, ThreeSentencesAndTenWantedEndAfterTwoHundredAttempts)
{
    const std::string text = "Alpha beta. Gamma delta! Epsilon";
    const zsSentenceSources sources = One(Write("three.txt", text), text.size());
    // The limit is 20 attempts per wanted sentence, here 10 * 20 = 200. The file has just three
    // sentences, so repeated draws use up the attempts, and the run still ends as Done.
    const zsSentenceRunResult r = zRunRandomSentences(sources, 10, Out(), Seeded(7));
    EXPECT_EQ(r.eEnd, zeSentenceRunEnd::Done);
    EXPECT_EQ(r.nAttempts, 200u);
    EXPECT_EQ(r.nFilesRead, 1u);  // read once, not once per attempt
    const std::vector<std::string> lines = Lines(Out());
    EXPECT_EQ(lines.size(), 3u);
    // Compared as a set, because the order in the output depends on the draw.
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()),
              (std::set<std::string>{"Alpha beta.", "Gamma delta!", "Epsilon"}));
}

TEST_F(RandomSentencesTest, DistinctSentencesOfTwoFilesInUTF8)
{
    std::string a, b;
    for (int i = 0; i < 50; ++i)
        a += "Sentence " + std::to_string(i) + " of a.\n";
    for (int i = 0; i < 50; ++i)
        b += "Σ\xF0\x9F\x8C\xB4 " + std::to_string(i) + " ist hier! ";
    zsSentenceSources s;
    s.aFiles = {{Write("a.txt", a), zENCODING_UTF8, a.size()}, {Write("b.txt", b), zENCODING_UTF8, b.size()}};
    s.nTotal = a.size() + b.size();
    const zsSentenceRunResult r = zRunRandomSentences(s, 40, Out(), Seeded(3));
    EXPECT_EQ(r.eEnd, zeSentenceRunEnd::Done);
    EXPECT_EQ(r.nChosen, 40u);
    EXPECT_LE(r.nFilesRead, 2u);
    const std::vector<std::string> lines = Lines(Out());
    ASSERT_EQ(lines.size(), 40u);
    // A set of the same size as the list means that no sentence was written twice.
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), 40u);
    // A line must occur byte for byte in one of the sources, which would fail if the UTF-8
    // characters were damaged on the way.
    for (const std::string& l : lines)
        EXPECT_TRUE(a.find(l) != std::string::npos || b.find(l) != std::string::npos) << l;
    EXPECT_EQ(Bytes(Out()).back(), '\n');
}

TEST_F(RandomSentencesTest, ACancelKeepsTheCompleteLinesWrittenSoFar)
{
    std::string a;
    for (int i = 0; i < 100; ++i)
        a += "Line " + std::to_string(i) + ".";
    const zsSentenceSources s = One(Write("a.txt", a), a.size());
    size_t seenAtCancel = 0;
    // The callback is given the number of sentences chosen so far and cancels by returning false,
    // here at the tenth. That sentence is already part of the output, so ten lines remain and not
    // nine.
    const zsSentenceRunResult r = zRunRandomSentences(s, 80, Out(), Seeded(5), [&](size_t chosen, const std::wstring&) {
        seenAtCancel = chosen;
        return chosen < 10;
    });
    EXPECT_EQ(r.eEnd, zeSentenceRunEnd::Cancelled);
    EXPECT_EQ(seenAtCancel, 10u);
    const std::string bytes = Bytes(Out());
    EXPECT_EQ(Lines(Out()).size(), 10u);
    // The closing line break shows that the last line was written in full before the run stopped.
    EXPECT_EQ(bytes.back(), '\n');
}

TEST_F(RandomSentencesTest, AnUnwritableOutputAndAnUnreadableSourceAreTold)
{
    const zsSentenceSources s = One(Write("a.txt", "A. B."), 5);
    // The folders on the way to the output do not exist, and the run reports this instead of
    // creating them.
    EXPECT_EQ(zRunRandomSentences(s, 2, (m_Dir / "no" / "such" / "out.txt").wstring(), Seeded(1)).eEnd,
              zeSentenceRunEnd::NoOutput);
    // A file removed after it was listed costs attempts and the run still ends.
    const zsSentenceSources gone = One((m_Dir / "removed.txt").wstring(), 100);
    const zsSentenceRunResult r = zRunRandomSentences(gone, 3, Out(), Seeded(1));
    EXPECT_EQ(r.eEnd, zeSentenceRunEnd::Done);
    EXPECT_EQ(r.nChosen, 0u);
    // 3 wanted sentences times 20 attempts. The missing file is counted as failed once, not once
    // per attempt.
    EXPECT_EQ(r.nAttempts, 60u);
    EXPECT_EQ(r.nFilesFailed, 1u);
    EXPECT_TRUE(Lines(Out()).empty());
}

TEST_F(RandomSentencesTest, TheCorpusListsItsReadableTextsOnly)
{
    CCorpus corpus(nullptr, 0, L"Corpus");
    const std::wstring small = Write("small.txt", std::string(1000, 'a'));
    const std::wstring large = Write("large.txt", std::string(3000, 'b'));
    const std::wstring empty = Write("empty.txt", "");
    // The length is given because the bytes contain a zero, at which a plain literal would end.
    const std::wstring binary = Write("blob.zip", std::string("PK\3\4x\0y", 7));
    // The corpus takes all four texts, even the empty and the binary one; they are left out later,
    // when the sources are listed.
    for (const std::wstring& p : {small, large, empty, binary})
        ASSERT_NE(corpus.AddText(p, L"t", L"", false), nullptr);
    const std::wstring removed = Write("removed.txt", "text");
    ASSERT_NE(corpus.AddText(removed, L"t", L"", false), nullptr);
    // Deleted after it was added, so the corpus still knows a text whose file is gone.
    std::filesystem::remove(removed);

    // A text that needs conversion is read from its converted copy, as UTF-8; one not converted
    // yet is left out.
    const std::wstring pdf = Write("paper.pdf", "%PDF-1.4 not read");
    const std::wstring converted = Write("paper.converted.txt", "Converted text.");
    CText* paper = corpus.AddText(pdf, L"paper", L"", false);
    ASSERT_NE(paper, nullptr);
    paper->SetConvertedFilename(converted);
    ASSERT_NE(corpus.AddText(Write("later.pdf", "%PDF-1.4"), L"later", L"", false), nullptr);

    const zsSentenceSources s = zListSentenceSources(corpus);
    // Small, large and the converted copy remain, in the order in which their texts were added.
    ASSERT_EQ(s.aFiles.size(), 3u);
    EXPECT_EQ(s.aFiles[0].sPath, small);
    EXPECT_EQ(s.aFiles[0].nSize, 1000u);
    EXPECT_EQ(s.aFiles[1].sPath, large);
    EXPECT_EQ(s.aFiles[2].sPath, converted);
    EXPECT_EQ(s.aFiles[2].nEncoding, zENCODING_UTF8);
    // 1000 + 3000 + 15 bytes: the converted copy counts with its own size, not with that of the
    // PDF.
    EXPECT_EQ(s.nTotal, 4015u);
    EXPECT_TRUE(s.aSkippedEncrypted.empty());
}

} // namespace
