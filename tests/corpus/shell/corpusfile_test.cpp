// The corpus data source: the native file driver under the corpus program's own tag and flags.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "Shared/corpus/corpus.h"
#include "corpus/shell/corpusfile.h"
#include "quendle/io/exportoptions.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/model/dtd.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/storage/zedrafile.h"

namespace {

// Registration ties a name and a tag to the GUID of the native file type, and the registry then
// allocates the driver from that GUID.
TEST(CorpusFile, RegistersTheNativeFileUnderTheCorpusTag)
{
    zcIORegistry registry;
    ASSERT_TRUE(zRegisterCorpusFile(&registry, L"Zedra database file"));
    // A second registration is refused, and the checks below run after it, so the refusal must
    // leave the first entry intact.
    EXPECT_FALSE(zRegisterCorpusFile(&registry, L"Zedra database file"));
    zGUID g;
    ASSERT_TRUE(registry.GetIOTypeFromTag(L"zdcorpus", g));
    EXPECT_EQ(g, zZedraFileGUID());
    // The dictionary tag is unknown here because this registry was given nothing but the corpus
    // registration.
    EXPECT_FALSE(registry.GetIOTypeFromTag(L"zddict", g));
    // Open, save, save a copy and save as; neither import nor export nor the recent list.
    EXPECT_EQ(registry.GetIOFlags(g), 23);
    EXPECT_EQ(registry.GetIOName(g), L"Zedra database file");
    // The caller owns the allocated driver, hence the unique_ptr. The cast then checks its dynamic
    // type.
    std::unique_ptr<zcIO> io(registry.AllocateIO(g));
    EXPECT_TRUE(dynamic_cast<zcZedraFile*>(io.get()));
}


// A folder of its own with a template written from the structure built in code.
class CorpusFileTest : public ::testing::Test
{
protected:
    // The process id and the test name keep the folders of parallel runs and of different tests
    // apart. The folder is emptied first, as an earlier run that was killed may have left one with
    // the same name.
    void SetUp() override
    {
        m_Dir = std::filesystem::temp_directory_path() /
                ("corpusfile-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_Dir);
        std::filesystem::create_directories(m_Dir);
        zcDocument doc;
        zBuildCorpusStructure(doc);
        std::wstring err;
        // Most tests save through this template, so a failure to write it stops the test here with
        // the reason instead of surfacing later as a failed save.
        ASSERT_TRUE(zWriteStructureFile(&doc, Path("Template.zddtd"), &err)) << zToUTF8(err);
    }
    void TearDown() override { std::filesystem::remove_all(m_Dir); }
    std::wstring Path(const std::string& name) const { return (m_Dir / name).wstring(); }
    std::wstring Template() const { return Path("Template.zddtd"); }

    std::filesystem::path m_Dir;
};

// Builds a text whose fields follow from i alone, so a test can rebuild the expected value instead
// of storing it. Odd numbers are right-to-left and Hebrew: FullText(1) has bRTL true, language
// "he" and date 2024-02-15. The file name holds i in full and is therefore unique, while the dates
// repeat for larger i.
zsCorpusFileText FullText(int i)
{
    zsCorpusFileText t;
    // The Hebrew letter, the ampersand and the angle brackets have to survive both the native file
    // and the XML written from it.
    t.sName = L"Title \u05D0 & <" + std::to_wstring(i) + L">";
    t.sFilename = L"/corpus/texts/t" + std::to_wstring(i) + L".txt";
    t.bRTL = i % 2 == 1;
    t.sLanguage = i % 2 ? L"he" : L"en";
    t.sEncoding = L"utf-8";
    // i % 9 keeps the month between 1 and 9, so the single digit after the 0 is enough.
    t.sDate = L"2024-0" + std::to_wstring(1 + i % 9) + L"-15";
    t.sSourceURL = L"https://example.org/page?id=" + std::to_wstring(i) + L"&x=\"y\"";
    t.sDateAdded = L"2026-12-19 10h0" + std::to_wstring(i % 10) + L":00";
    return t;
}

// A write followed by a read must give back each field unchanged, with position i in the result
// matching position i in the input.
TEST_F(CorpusFileTest, TextsComeBackInOrderWithEveryField)
{
    std::vector<zsCorpusFileText> texts;
    for (int i = 0; i < 5; ++i)
        texts.push_back(FullText(i));
    texts[1].stats.counts = {1234, 56, 789, 4000, 61};
    // The last counter is 2^64 - 1, the largest uint64_t, which a signed or floating-point step on
    // the way would damage. The zeros beside it check that one non-zero counter is enough to keep
    // the whole set.
    texts[3].stats.counts = {0, 0, 0, 0, 18446744073709551615ull};
    std::wstring err;
    ASSERT_TRUE(zWriteCorpusFile(Path("a.zdcorpus"), Template(), texts, err)) << zToUTF8(err);
    std::vector<zsCorpusFileText> back;
    ASSERT_EQ(zReadCorpusFile(Path("a.zdcorpus"), back, err), zeCorpusRead::Ok) << zToUTF8(err);
    ASSERT_EQ(back.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].sName, texts[i].sName);
        EXPECT_EQ(back[i].sFilename, texts[i].sFilename);
        EXPECT_EQ(back[i].bRTL, texts[i].bRTL);
        EXPECT_EQ(back[i].sLanguage, texts[i].sLanguage);
        EXPECT_EQ(back[i].sEncoding, texts[i].sEncoding);
        EXPECT_EQ(back[i].sDate, texts[i].sDate);
        EXPECT_EQ(back[i].sSourceURL, texts[i].sSourceURL);
        EXPECT_EQ(back[i].sDateAdded, texts[i].sDateAdded);
        // Texts 0, 2 and 4 were given no statistics, so this comparison also checks that none
        // appear for them on reading.
        EXPECT_TRUE(back[i].stats == texts[i].stats);
    }
}

// No texts is a valid corpus: the read must answer Ok with an empty list, which callers have to
// tell apart from Failed.
TEST_F(CorpusFileTest, AnEmptyCorpusIsAFileWithoutTexts)
{
    std::wstring err;
    ASSERT_TRUE(zWriteCorpusFile(Path("e.zdcorpus"), Template(), {}, err)) << zToUTF8(err);
    std::vector<zsCorpusFileText> back;
    EXPECT_EQ(zReadCorpusFile(Path("e.zdcorpus"), back, err), zeCorpusRead::Ok) << zToUTF8(err);
    EXPECT_TRUE(back.empty());
}

// The saved file read by the core and written as native XML, checked by Python's xml.etree:
// one "Text" per text in corpus order, the values as given, no password, statistics only where
// a counter is not zero.
TEST_F(CorpusFileTest, TheSavedFileHoldsOneTextElementPerTextAsPythonReadsIt)
{
    std::vector<zsCorpusFileText> texts;
    for (int i = 0; i < 3; ++i)
        texts.push_back(FullText(i));
    // Just the last text gets statistics, so the script meets both kinds: two texts without the
    // element and one with it.
    texts[2].stats.counts = {10, 20, 30, 40, 50};
    std::wstring err;
    ASSERT_TRUE(zWriteCorpusFile(Path("x.zdcorpus"), Template(), texts, err)) << zToUTF8(err);
    zcDocument doc;
    doc.CreateDoc(L"");
    zcZedraFile io;
    // The driver works on an attached document: attach, open, load, then detach. The document
    // keeps the loaded tree and is written as XML after the driver has let go of it.
    io.AttachDoc(&doc);
    ASSERT_GT(io.OpenDatasource(Path("x.zdcorpus")), 0);
    int progress = 0;
    std::wstring status;
    ASSERT_GE(io.LoadDictionary(progress, status), 0);
    io.DetachDoc();
    ASSERT_TRUE(zWriteNativeXMLFile(&doc, Path("x.xml"), {}, &err)) << zToUTF8(err);
    {
        // The inner block closes the stream, and so flushes the file, before Python opens it. Each
        // line has nine tab-separated columns, the last being the five counters or "-" for a text
        // without statistics.
        std::ofstream expect(m_Dir / "expect.tsv");
        for (const auto& t : texts)
            expect << zToUTF8(t.sName) << '\t' << zToUTF8(t.sFilename) << '\t' << (t.bRTL ? "1" : "0") << '\t'
                   << zToUTF8(t.sLanguage) << '\t' << zToUTF8(t.sEncoding) << '\t' << zToUTF8(t.sDate) << '\t'
                   << zToUTF8(t.sSourceURL) << '\t' << zToUTF8(t.sDateAdded) << '\t'
                   << (t.stats.HasStats() ? "10,20,30,40,50" : "-") << '\n';
    }
    // The unnamed stream is closed at the end of this statement, so the script is complete on disk
    // before it runs. In it, t.get(n, '') treats a missing attribute like an empty one, and the
    // length check comes first because zip would silently stop at the shorter list.
    std::ofstream(m_Dir / "check.py") << R"(import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
texts = list(root.iter('Text'))
want = [l.rstrip('\n').split('\t') for l in open(sys.argv[2], encoding='utf-8')]
assert len(texts) == len(want), (len(texts), len(want))
names = ['Name', 'Filename', 'RTL', 'Language', 'Encoding', 'Date', 'SourceURL', 'DateAdded']
for t, w in zip(texts, want):
    got = [t.get(n, '') for n in names]
    assert got == w[:8], (got, w)
    assert t.get('Password', '') == '', t.get('Password')
    stats = t.findall('CachedStats')
    if w[8] == '-':
        assert not stats, 'statistics written for a text without any'
    else:
        assert len(stats) == 1
        vals = [stats[0].get(n) for n in ['FileSize', 'Types', 'Tokens', 'Characters', 'CharacterTypes']]
        assert ','.join(vals) == w[8], vals
print('ok')
)";
    // Error output is merged into standard output, so a Python assertion message ends up in the
    // text that the failing check prints. The quotes keep a path with spaces in one argument.
    const std::string cmd = "/usr/bin/python3 '" + (m_Dir / "check.py").string() + "' '" + (m_Dir / "x.xml").string() +
                            "' '" + (m_Dir / "expect.tsv").string() + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buf[512];
    // The output is read to its end before pclose waits for the process; a script blocked on a
    // full pipe would otherwise never finish.
    while (fgets(buf, sizeof buf, p))
        out += buf;
    EXPECT_EQ(pclose(p), 0) << out;
    EXPECT_EQ(out, "ok\n");
}

// Hand-made structures: what a file's structure lacks decides the message; a tree without the
// section or corpus node holds no texts.
TEST_F(CorpusFileTest, FilesWithoutTheCorpusStructureAreRefusedWithTheReason)
{
    // Each case damages a fresh structure in one place, by element or by attribute, and the other
    // pointer stays null.
    struct Case
    {
        const char* what;
        const wchar_t* element;    // removed element type (by name), or null
        const wchar_t* attribute;  // removed attribute of "Text", or null
        const wchar_t* expect;     // start of the message
    } cases[] = {
        {"no Texts", L"Texts", nullptr, L"Cannot find required elements"},
        {"no Text", L"Text", nullptr, L"Cannot find required elements"},
        {"no Encoding", nullptr, L"Encoding", L"Cannot find required attributes"},
        {"no Password", nullptr, L"Password", L"Cannot find required attributes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zcDocument doc;
        zBuildCorpusStructure(doc);
        zcDTD* dtd = doc.GetDTD();
        if (c.element) {
            zcElement* e = dtd->FindElementByName(c.element);
            ASSERT_TRUE(e);
            // Renaming is enough to make the lookup by name fail, and it leaves the rest of the
            // structure as it was.
            e->SetName(L"Renamed");
        }
        if (c.attribute) {
            // The attribute cases leave the elements alone, so "Text" is still found here and the
            // writer must get past its element check to report the attribute.
            zcElement* text = dtd->FindElementByName(L"Text");
            text->DeleteAttribute(text->FindAttributeByName(c.attribute));
        }
        std::wstring err;
        ASSERT_TRUE(zWriteStructureFile(&doc, Path("bad.zddtd"), &err));
        // As a template it is refused before anything is written...
        EXPECT_FALSE(zWriteCorpusFile(Path("bad.zdcorpus"), Path("bad.zddtd"), {FullText(1)}, err));
        // rfind with position 0 tests for a prefix, so the message may go on, for instance with
        // details of what is lacking.
        EXPECT_EQ(err.rfind(std::wstring(c.expect) + L" in target file format template", 0), 0u) << zToUTF8(err);
        EXPECT_FALSE(std::filesystem::exists(Path("bad.zdcorpus")));
    }
    // ...and a file of another structure is refused when opened.
    std::wstring err;
    // A successful write with the intact template shows that the refusals above came from the
    // damaged structures and not from the text or the folder.
    ASSERT_TRUE(zWriteCorpusFile(Path("good.zdcorpus"), Template(), {FullText(1)}, err));
    std::vector<zsCorpusFileText> back;
    // The template itself serves as the wrong file: it describes the corpus structure but is a
    // structure file, not a saved corpus.
    EXPECT_EQ(zReadCorpusFile(Template(), back, err), zeCorpusRead::Failed);
    EXPECT_FALSE(err.empty());
}

TEST_F(CorpusFileTest, FilesThatAreNoCorpusGiveAFailureWithAReason)
{
    std::ofstream(m_Dir / "text.zdcorpus") << "just some text, not a database\n";
    // Constructing the stream is enough to create a file of zero bytes.
    std::ofstream(m_Dir / "empty.zdcorpus");
    // The copy carries the corpus extension, so the refusal has to come from the contents and not
    // from the file name.
    std::filesystem::copy_file(ZD_SAMPLE_DICTIONARY, m_Dir / "dictionary.zdcorpus");
    // The four names cover a file that does not exist, one in a foreign format, one with no bytes
    // and a native file with another structure. In each case the list must stay empty, so a caller
    // cannot mistake a partial result for a corpus.
    for (const char* name : {"missing.zdcorpus", "text.zdcorpus", "empty.zdcorpus", "dictionary.zdcorpus"}) {
        SCOPED_TRACE(name);
        std::vector<zsCorpusFileText> back;
        std::wstring err;
        EXPECT_EQ(zReadCorpusFile(Path(name), back, err), zeCorpusRead::Failed);
        EXPECT_FALSE(err.empty());
        EXPECT_TRUE(back.empty());
    }
    // A dictionary is a native file of another structure: the message says what it lacks.
    std::vector<zsCorpusFileText> back;
    std::wstring err;
    zReadCorpusFile(Path("dictionary.zdcorpus"), back, err);
    // The reader's message ends here, while the writer's goes on with "template"; the wording
    // tells which of the two files is at fault.
    EXPECT_EQ(err, L"Cannot find required elements in target file format");
}

TEST_F(CorpusFileTest, RTLIsRightToLeftOnlyForExactlyOneAndBadCountersReadAsZero)
{
    // Values another program may have written: set through the raw tree of a saved file.
    std::wstring err;
    std::vector<zsCorpusFileText> texts = {FullText(0), FullText(1), FullText(2), FullText(3)};
    // The counters must not all be zero, since CachedStats is written just for texts that have
    // statistics, and the loop below needs that child node.
    for (auto& t : texts)
        t.stats.counts = {1, 2, 3, 4, 5};
    ASSERT_TRUE(zWriteCorpusFile(Path("r.zdcorpus"), Template(), texts, err));
    // Only the exact string "1" counts as right-to-left; a leading space or a leading zero already
    // makes it left-to-right.
    const wchar_t* rtl[] = {L"true", L"1", L" 1", L"01"};
    // The bad values are trailing letters, a minus sign, a number above 2^64 - 1 and an empty
    // string. Each has to become 0 instead of a partly parsed or wrapped number such as 12.
    const wchar_t* counter[] = {L"12x", L"-3", L"99999999999999999999", L""};
    {
        zcDocument doc;
        doc.CreateDoc(L"");
        zcZedraFile io;
        io.AttachDoc(&doc);
        ASSERT_GT(io.OpenDatasource(Path("r.zdcorpus")), 0);
        int progress = 0;
        std::wstring status;
        ASSERT_GE(io.LoadDictionary(progress, status), 0);
        zcDTD* dtd = doc.GetDTD();
        zcElement* text = dtd->FindElementByName(L"Text");
        zcElement* stats = dtd->FindElementByName(L"CachedStats");
        // Three levels below the document root lies the node whose children are the texts, in
        // corpus order.
        zcNode* list = doc.GetDocumentRoot()->GetChild(0)->GetChild(0)->GetChild(0);
        for (int i = 0; i < 4; ++i) {
            list->GetChild(i)->SetAttributeS(text->FindAttributeByName(L"RTL"), rtl[i]);
            // Attribute 1 is the second counter, which is why the expected set below is 1, 0, 3,
            // 4, 5: a bad value costs its own counter and leaves its neighbours alone.
            list->GetChild(i)->GetChild(0)->SetAttributeS(stats->GetAttribute(1), counter[i]);
        }
        SExportOptions options;
        // The tree goes out through the driver directly. Saving by way of zsCorpusFileText would
        // turn the flag into a bool and the counters into numbers, and the odd strings would be
        // lost.
        ASSERT_EQ(io.ExportDictionary(Path("r2.zdcorpus"), options), 0);
        io.DetachDoc();
    }
    std::vector<zsCorpusFileText> back;
    ASSERT_EQ(zReadCorpusFile(Path("r2.zdcorpus"), back, err), zeCorpusRead::Ok) << zToUTF8(err);
    ASSERT_EQ(back.size(), 4u);
    // Just index 1, whose raw value is "1", is expected to be true. Index 1 is also odd in
    // FullText, but so is index 3, whose overwritten value "01" must now read as false.
    const bool rtlWant[] = {false, true, false, false};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].bRTL, rtlWant[i]);
        const std::array<uint64_t, 5> want = {1, 0, 3, 4, 5};
        EXPECT_EQ(back[i].stats.counts, want);
    }
}

TEST_F(CorpusFileTest, ACancelledReadKeepsTheTextsReadBefore)
{
    std::vector<zsCorpusFileText> texts;
    for (int i = 0; i < 10; ++i)
        texts.push_back(FullText(i));
    std::wstring err;
    ASSERT_TRUE(zWriteCorpusFile(Path("c.zdcorpus"), Template(), texts, err));
    std::vector<zsCorpusFileText> back;
    std::vector<size_t> told;
    // The callback gets a number counted from 1, the total and the file name, hence texts[n - 1].
    // It answers false at 4.
    auto progress = [&](size_t n, size_t count, const std::wstring& name) {
        EXPECT_EQ(count, 10u);
        EXPECT_EQ(name, texts[n - 1].sFilename);
        told.push_back(n);
        return n < 4;
    };
    EXPECT_EQ(zReadCorpusFile(Path("c.zdcorpus"), back, err, progress), zeCorpusRead::Cancelled);
    // The fourth text was announced but not kept, because the callback is asked before a text is
    // added: four calls, three texts.
    EXPECT_EQ(back.size(), 3u);
    EXPECT_EQ(told, (std::vector<size_t>{1, 2, 3, 4}));
}

// Builds corpora large enough that saving them takes noticeable time or space; the reserve avoids
// repeated reallocation.
std::vector<zsCorpusFileText> ManyTexts(int n)
{
    std::vector<zsCorpusFileText> texts;
    texts.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        texts.push_back(FullText(i));
    return texts;
}

// A save that fails part-way (the file size limit stands in for a full disk) leaves the earlier
// file whole and says why.
TEST_F(CorpusFileTest, AFailedSaveLeavesTheOldFileWhole)
{
    std::wstring err;
    const std::wstring target = Path("k.zdcorpus");
    ASSERT_TRUE(zWriteCorpusFile(target, Template(), {FullText(1), FullText(2)}, err));
    // The child has its own memory, so the reason for its failure comes back through this pipe and
    // its success or failure through the exit code.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exceeding the file size limit raises SIGXFSZ, which ends the process by default.
        // Ignored, it lets the write fail with an error instead, and the save can then report it.
        signal(SIGXFSZ, SIG_IGN);
        // The limit is 64 KiB and applies to the child alone, since it is set after the fork; the
        // parent can still write its files.
        rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::wstring why;
        // 5000 texts are meant to outgrow the limit. If they ever fitted, the child would exit
        // with 0 and the exit code check below would fail.
        const bool ok = zWriteCorpusFile(target, Template(), ManyTexts(5000), why);
        const std::string text = zToUTF8(why);
        (void)!write(fds[1], text.data(), text.size());
        // _exit leaves without running destructors or exit handlers, so the child does not go on
        // with the test framework's work or flush buffers copied from the parent.
        _exit(ok ? 0 : 1);
    }
    // The parent has to close its own copy of the write end. The read loop ends when no writer is
    // left, and with this copy open it would wait for ever.
    close(fds[1]);
    std::string why;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        why.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    // Waiting comes after the pipe has been drained, so a long message cannot block the child
    // while the parent waits for it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child ended by itself, so an end by signal is ruled
    // out first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the save reported success";
    EXPECT_FALSE(why.empty());
    std::vector<zsCorpusFileText> back;
    ASSERT_EQ(zReadCorpusFile(target, back, err), zeCorpusRead::Ok) << zToUTF8(err);
    // The two texts of the first save must still be there; a count of 5000 or a failed read would
    // mean that the target was touched.
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].sFilename, FullText(2).sFilename);
}

// A save killed part-way through a 50,000-text corpus leaves the old file readable with all its
// texts.
TEST_F(CorpusFileTest, AKillDuringSaveLeavesTheOldFileReadable)
{
    std::wstring err;
    const std::wstring target = Path("big.zdcorpus");
    const std::vector<zsCorpusFileText> old = ManyTexts(50000);
    ASSERT_TRUE(zWriteCorpusFile(target, Template(), old, err)) << zToUTF8(err);
    // The moment of the kill varies with timing, so three attempts give several chances to hit the
    // save at a different point.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The new corpus has 60,000 texts and the old one 50,000, so the count alone shows
            // which of the two files is in place afterwards.
            std::vector<zsCorpusFileText> texts = ManyTexts(60000);
            std::wstring why;
            _exit(zWriteCorpusFile(target, Template(), texts, why) ? 0 : 1);
        }
        // Killed once its file aside exists (the write is under way), else after a while.
        bool seen = false;
        // Polls every 500 microseconds, up to 20,000 times, which is at least 10 seconds of
        // waiting before the kill is sent anyway.
        for (int i = 0; i < 20000 && !seen; ++i) {
            for (const auto& e : std::filesystem::directory_iterator(m_Dir)) {
                std::string of;
                long pid = 0;
                // The temporary name carries the process id of its writer. Comparing it with the
                // child keeps a file left by an earlier killed attempt from being taken for this
                // one.
                if (zParseZedraFileTempName(e.path().filename().string(), of, pid) && pid == child)
                    seen = true;
            }
            if (!seen)
                usleep(500);
        }
        // The child has not been waited for yet, so its process id cannot have been reused, even
        // if it has already exited.
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        std::vector<zsCorpusFileText> back;
        // Whatever the moment of the kill, the target must open as a whole corpus; how many texts
        // it holds depends on how the child ended.
        ASSERT_EQ(zReadCorpusFile(target, back, err), zeCorpusRead::Ok) << zToUTF8(err);
        if (WIFSIGNALED(status)) {
            ASSERT_EQ(back.size(), old.size()) << "attempt " << attempt;
            EXPECT_EQ(back.back().sFilename, old.back().sFilename);
        } else {
            ASSERT_EQ(back.size(), 60000u);  // it finished before the kill: the new file whole
        }
    }
}

// Texts go from file records into a live corpus and its document and back again, without a file in
// between.
TEST_F(CorpusFileTest, TheCorpusRoundTripSkipsTextsItHoldsAndKeepsStatistics)
{
    CCorpus corpus(nullptr, 0, L"Corpus");
    CCorpusDocument doc;
    doc.SetCorpus(&corpus);
    std::vector<zsCorpusFileText> texts = {FullText(1), FullText(2)};
    texts[0].stats.counts = {5, 4, 3, 2, 1};
    EXPECT_EQ(zAddCorpusFileTexts(corpus, doc, texts), 2u);
    // Adding the same records again returns 0, since the corpus already holds them; the return
    // value counts the texts really added.
    EXPECT_EQ(zAddCorpusFileTexts(corpus, doc, texts), 0u);
    // Told before each text; false stops there.
    std::vector<zsCorpusFileText> more = {FullText(3), FullText(4), FullText(5)};
    bool cancelled = false;
    std::vector<std::wstring> told;
    // The callback refuses at the third text, so two are added although three names were
    // announced, and the cancelled flag is set.
    EXPECT_EQ(zAddCorpusFileTexts(
                  corpus, doc, more,
                  [&](size_t n, size_t count, const std::wstring& name) {
                      EXPECT_EQ(count, 3u);
                      told.push_back(name);
                      return n < 3;
                  },
                  &cancelled),
              2u);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(told, (std::vector<std::wstring>{more[0].sFilename, more[1].sFilename, more[2].sFilename}));
    ASSERT_EQ(corpus.GetNumTexts(), 4u);
    // The higher index goes first, so that removing it does not shift the other text that is to be
    // removed.
    corpus.RemoveTextByIndex(3);
    corpus.RemoveTextByIndex(2);
    ASSERT_EQ(corpus.GetNumTexts(), 2u);
    EXPECT_TRUE(doc.IsDirty());  // not loading: adding texts is a change
    std::vector<zsCorpusFileText> out = zCorpusFileTexts(corpus, doc);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].sName, texts[0].sName);
    EXPECT_TRUE(out[0].stats == texts[0].stats);
    // The second text never got statistics, and the way through the corpus must not invent any.
    EXPECT_FALSE(out[1].stats.HasStats());
    EXPECT_EQ(out[1].sSourceURL, texts[1].sSourceURL);
    // Detached here, so that the document no longer refers to the corpus when the two local
    // objects are destroyed.
    doc.SetCorpus(nullptr);
}

// The corpus extension is replaced by the autosave ending, and a name without an extension has the
// ending appended. An unsaved corpus has an empty path and becomes Untitled in the documents
// folder, which the other two cases ignore.
TEST(CorpusAutosave, GoesBesideTheFileOrIntoTheDocumentsFolder)
{
    EXPECT_EQ(zCorpusAutosavePath(L"/c/My corpus.zdcorpus", L"/home/u/Docs"), L"/c/My corpus.autosave.zdcorpus");
    EXPECT_EQ(zCorpusAutosavePath(L"/c/texts", L"/home/u/Docs"), L"/c/texts.autosave.zdcorpus");
    EXPECT_EQ(zCorpusAutosavePath(L"", L"/home/u/Docs"), L"/home/u/Docs/Untitled.autosave.zdcorpus");
}

// The template shipped in the data folder is the one the code builds.
TEST(CorpusTemplate, TheShippedTemplateHoldsTheCorpusStructure)
{
    zcDocument shipped;
    shipped.CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    // ZD_CORPUS_TEMPLATE comes from the build as a narrow string and is converted from UTF-8 for
    // the reader.
    ASSERT_TRUE(zReadStructureFile(&shipped, zFromUTF8(ZD_CORPUS_TEMPLATE), &errors));
    // Compared as read back: reading a structure file completes it (style sets) the same way.
    zcDocument built;
    zBuildCorpusStructure(built);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("corpustemplate-" + std::to_string(getpid()) + ".zddtd");
    std::wstring err;
    ASSERT_TRUE(zWriteStructureFile(&built, path.wstring(), &err));
    zcDocument reread;
    reread.CreateDoc(L"Zedra");
    ASSERT_TRUE(zReadStructureFile(&reread, path.wstring(), &errors));
    // Both structures are in memory by now, so the temporary file can go before the comparison,
    // whatever its outcome.
    std::filesystem::remove(path);
    // Comparing the structures as XML text covers their whole written form, so a change to
    // zBuildCorpusStructure that shows there fails here until the shipped template is written
    // anew.
    EXPECT_EQ(zWriteStructureXML(&shipped), zWriteStructureXML(&reread))
        << "data/zdCorpus/Template.zddtd is out of date: make_corpus_file --template writes it";
}

}  // namespace
