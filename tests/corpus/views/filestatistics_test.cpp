// The statistics of one text file, and many of them on a real work queue.
#include "corpus/views/filestatistics.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include <unistd.h>

#include "Shared/corpus/corpus.h"
#include "quendle/text/utf.h"
#include "tests/platform/envguard.h"

namespace {

std::wstring Write(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
    return zFromUTF8(p.string());
}

TEST(FileStatistics, CountsSizeWordsAndUTF16Units)
{
    TempFolder tmp;
    // "€" is one unit; "𝄞" (U+1D11E) two, and both of its halves are distinct units.
    const std::string utf8 = "Der Hund, der Hund!\n\xE2\x82\xAC \xF0\x9D\x84\x9E\xF0\x9D\x84\x9E x\n";
    std::string utf16 = "\xFF\xFE";
    for (wchar_t c : zFromUTF8(utf8)) {
        std::u16string u = moWStringToUTF16(std::wstring(1, c));
        for (char16_t unit : u) {
            utf16 += char(unit & 0xFF);
            utf16 += char(unit >> 8);
        }
    }
    struct Case
    {
        std::string name, bytes, encoding;
        bool result, binary;
        std::array<uint64_t, 5> counts;
    };
    // Units: "Der Hund, der Hund!\n" 20, "€ " 2, two clefs 4, " x\n" 3 = 29; distinct: D e r ' ' H
    // u n d , ! \n € (two halves) x = 15 (d and D differ). Words: Der Hund der Hund € 𝄞𝄞 x: 7
    // tokens, 6 types (case kept; the symbols are word characters).
    const Case cases[] = {
        {"text.txt", utf8, "utf-8", true, false, {uint64_t(utf8.size()), 6, 7, 29, 15}},
        {"text16.txt", utf16, "", true, false, {uint64_t(utf16.size()), 6, 7, 29, 15}},
        {"cp1252.txt", "caf\xE9 caf\xE9\n", "windows-1252", true, false, {10, 1, 2, 10, 6}},
        {"empty.txt", "", "utf-8", true, false, {0, 0, 0, 0, 0}},
        {"image.png", "\x89PNG\r\n\x1a\nabc def", "utf-8", true, true, {15, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        zcWorkFileStatistics work;
        work.m_sFilename = Write(tmp.Path() / c.name, c.bytes);
        work.m_sEncoding = zFromUTF8(c.encoding);
        EXPECT_EQ(work.DoWork(), c.result) << c.name;
        EXPECT_EQ(work.m_bBinary, c.binary) << c.name;
        EXPECT_EQ(work.m_Stats.counts, c.counts) << c.name;
    }
    zcWorkFileStatistics missing;
    missing.m_sFilename = zFromUTF8((tmp.Path() / "missing.txt").string());
    EXPECT_FALSE(missing.DoWork());
    EXPECT_FALSE(missing.m_Stats.HasStats());
}

TEST(FileStatistics, TwoThousandFilesRunOnOneWorkerAndAllComeBack)
{
    TempFolder tmp;
    zcWorkQueue queue;
    ASSERT_TRUE(queue.Start(1));
    for (int i = 0; i < 2000; ++i) {
        auto* work = new zcWorkFileStatistics;
        work->m_hText = zHANDLE(i + 1);
        work->m_sFilename = Write(tmp.Path() / ("t" + std::to_string(i) + ".txt"),
                                  "word" + std::to_string(i % 7) + " other\n");
        work->m_sEncoding = L"utf-8";
        ASSERT_TRUE(queue.EnqueueWork(work));
    }
    size_t popped = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (popped < 2000 && std::chrono::steady_clock::now() < deadline) {
        std::unique_ptr<zcWork> done(queue.PopResult());
        if (!done) {
            std::this_thread::yield();
            continue;
        }
        auto* stats = dynamic_cast<zcWorkFileStatistics*>(done.get());
        ASSERT_NE(stats, nullptr);
        EXPECT_TRUE(stats->GetWorkResult());
        EXPECT_EQ(stats->m_Stats.counts[2], 2u);
        EXPECT_EQ(stats->m_Stats.counts[1], 2u);
        ++popped;
    }
    EXPECT_EQ(popped, 2000u);
}

// Texts removed one by one, the last first, while the worker measures them (as the texts list
// does after a cancelled import): every item comes back, a removed text's figures find no text
// by their handle, and every other text's figures are its own file's.
TEST(FileStatistics, TextsRemovedWhileMeasuredGetNoneAndTheOthersTheirOwn)
{
    TempFolder tmp;
    CCorpus corpus(nullptr, 0, L"c");
    constexpr int kTexts = 600;
    for (int i = 0; i < kTexts; ++i) {
        std::string words;
        for (int w = 0; w <= i % 40; ++w)
            words += "w" + std::to_string(w) + " ";
        const std::wstring path = Write(tmp.Path() / ("t" + std::to_string(i) + ".txt"), words);
        ASSERT_NE(corpus.AddText(path, L"", L"", false, L"", L"utf-8"), nullptr);
    }
    zcWorkQueue queue;
    ASSERT_TRUE(queue.Start(1));
    // Held until the first removals are made, so that some figures surely outlive their text.
    queue.Pause();
    for (int i = 0; i < kTexts; ++i) {
        const CText* text = corpus.GetText(size_t(i));
        queue.EnqueueWork(new zcWorkFileStatistics(text->GetHandle(), text->GetFilename(), L"utf-8", L""));
    }
    int popped = 0, matched = 0, dropped = 0;
    std::set<zHANDLE> removed;
    const auto collect = [&] {
        while (zcWork* done = queue.PopResult()) {
            std::unique_ptr<zcWorkFileStatistics> work(dynamic_cast<zcWorkFileStatistics*>(done));
            ASSERT_NE(work, nullptr);
            ++popped;
            zcCorpusLocker lock(corpus);
            const CText* text = corpus.GetTextByTextHandle(work->m_hText);
            EXPECT_EQ(text == nullptr, removed.count(work->m_hText) == 1);
            if (!text) {
                ++dropped;
                continue;
            }
            ++matched;
            // Text i (its file "t<i>.txt") holds i % 40 + 1 words.
            const std::string stem = std::filesystem::path(zToUTF8(text->GetFilename())).stem().string();
            const int i = std::stoi(stem.substr(1));
            EXPECT_EQ(work->m_sFilename, text->GetFilename());
            EXPECT_EQ(work->m_Stats.counts[2], uint64_t(i % 40 + 1)) << "text " << i;
        }
    };
    // Two of every three removed, from the end, collecting between removals.
    for (int i = kTexts - 1; i >= 0; --i) {
        if (i == kTexts - 30)
            queue.Resume();
        if (i % 3 != 0) {
            removed.insert(corpus.GetText(size_t(i))->GetHandle());
            corpus.RemoveTextByIndex(i);
        }
        collect();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (popped < kTexts && std::chrono::steady_clock::now() < deadline) {
        collect();
        std::this_thread::yield();
    }
    EXPECT_EQ(popped, kTexts);
    EXPECT_EQ(matched + dropped, kTexts);
    EXPECT_GE(dropped, 20) << "the figures of the texts removed while the queue was held";
    EXPECT_EQ(corpus.GetNumTexts(), size_t(kTexts / 3));
}

// An item that starts its count only once the queue has asked it to cancel: the stop surely
// lands while the file is being counted.
class CancelledStatistics : public zcWorkFileStatistics
{
public:
    explicit CancelledStatistics(std::atomic<int>* started) : m_pStarted(started) {}
    bool DoWork() override
    {
        ++*m_pStarted;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!IsCancelRequested() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return zcWorkFileStatistics::DoWork();
    }

private:
    std::atomic<int>* m_pStarted;
};

// Stopping the queue in the middle of a long file ends the running item at its next block, with
// nothing counted; the items not started are dropped.
TEST(FileStatistics, StoppingTheQueueMidRunCancelsTheRunningCount)
{
    TempFolder tmp;
    std::string big;
    for (int i = 0; i < 4000000; ++i)
        big += "word" + std::to_string(i % 50000) + " ";
    const std::wstring path = Write(tmp.Path() / "big.txt", big);
    auto queue = std::make_unique<zcWorkQueue>();
    ASSERT_TRUE(queue->Start(1));
    std::atomic<int> started{0};
    for (int i = 0; i < 20; ++i) {
        auto* work = new CancelledStatistics(&started);
        work->m_sFilename = path;
        queue->EnqueueWork(work);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (started.load() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(started.load(), 1);
    queue->Stop(120 * 1000);
    EXPECT_EQ(started.load(), 1) << "an item started after the stop";
    std::unique_ptr<zcWork> done(queue->PopResult());
    ASSERT_NE(done, nullptr);
    EXPECT_FALSE(done->GetWorkResult()) << "the cancelled count ran to the end";
    const auto& stats = static_cast<CancelledStatistics&>(*done).m_Stats;
    EXPECT_EQ(stats.counts[2], 0u) << "tokens counted after the cancel";
    EXPECT_EQ(queue->PopResult(), nullptr) << "an item not started came back";
    queue.reset();
}

}  // namespace

// The counts of text files in several encodings, figures made by hand.
namespace {
std::wstring WriteIn(const TempFolder& tmp, const std::string& name, const std::string& bytes)
{
    const auto p = tmp.Path() / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return zFromUTF8(p.string());
}
} // namespace

TEST(FileStatistics, CountsBytesWordsAndCharactersOfTextFiles)
{
    TempFolder tmp;
    // A block of 4096 characters ends inside a word: it still counts once, whole.
    std::string longText(4094, ' ');
    longText += "splitword splitword";
    struct Case
    {
        std::string bytes;
        const wchar_t* encoding;
        std::array<uint64_t, 5> counts;  // size, types, tokens, characters, character types
    } cases[] = {
        {"", L"utf-8", {0, 0, 0, 0, 0}},
        {"the cat saw the dog", L"utf-8", {19, 4, 5, 19, 11}},
        // "é" is two bytes in UTF-8 and one character; the hyphen and apostrophe join.
        {"caf\xc3\xa9 well-known don't caf\xc3\xa9.", L"utf-8", {29, 3, 4, 27, 16}},
        // Read with the text's encoding: one byte per character in windows-1252.
        {"caf\xe9 caf\xe9", L"windows-1252", {9, 1, 2, 9, 5}},
        {longText, L"utf-8", {4113, 1, 2, 4113, 10}},
    };
    int n = 0;
    for (const auto& c : cases) {
        zcWorkFileStatistics work(7, WriteIn(tmp, "t" + std::to_string(n++) + ".txt", c.bytes), c.encoding, L"en");
        EXPECT_TRUE(work.DoWork()) << c.bytes.substr(0, 30);
        EXPECT_EQ(work.m_Stats.counts, c.counts) << c.bytes.substr(0, 30);
        EXPECT_EQ(work.m_hText, 7u);
    }
}

TEST(FileStatistics, AMissingFileFailsWithEveryCounterZero)
{
    TempFolder tmp;
    zcWorkFileStatistics work(1, zFromUTF8((tmp.Path() / "none.txt").string()), L"utf-8", L"");
    work.m_Stats.counts = {1, 2, 3, 4, 5};
    EXPECT_FALSE(work.DoWork());
    EXPECT_FALSE(work.m_Stats.HasStats());
}

TEST(FileStatistics, AFileThatCannotBeReadKeepsItsSizeOnly)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    TempFolder tmp;
    const std::wstring path = WriteIn(tmp, "locked.txt", "some words here");
    std::filesystem::permissions(zToUTF8(path), std::filesystem::perms::none);
    zcWorkFileStatistics work(1, path, L"utf-8", L"");
    EXPECT_TRUE(work.DoWork());
    EXPECT_EQ(work.m_Stats.counts, (std::array<uint64_t, 5>{15, 0, 0, 0, 0}));
}
