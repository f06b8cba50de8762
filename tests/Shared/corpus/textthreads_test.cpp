// Readers on worker threads while texts are added and removed (run under ThreadSanitizer too).
#include "corpus_env.h"

#include <atomic>
#include <iterator>
#include <map>
#include <thread>

TEST(CorpusThreads, EightReadersReadWhileTextsComeAndGo)
{
    TempFolder tmp;
    // Ends in a line end, so that a reader that adds "\n" to each line it reads gets exactly this
    // text back. A missing, doubled or torn line makes a difference.
    const std::string body = "line one\nline two\nline three\n";
    std::vector<std::wstring> paths;
    for (int i = 0; i < 24; ++i) {
        const auto p = tmp.Path() / ("t" + std::to_string(i) + ".txt");
        std::ofstream(p, std::ios::binary) << body;
        paths.push_back(zFromUTF8(p.string()));
    }
    CCorpus corpus(nullptr, 0, L"threads");
    // The first eight files are there from the start; the other sixteen are added during the run.
    for (int i = 0; i < 8; ++i)
        corpus.AddText(paths[size_t(i)], L"t", L"", false);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 8; ++r) {
        // r is captured by value because the loop goes on changing it while the thread starts. It
        // makes each reader begin at another text.
        readers.emplace_back([&, r] {
            zcCorpusTextReader reader;
            for (size_t n = size_t(r); !stop.load(); ++n) {
                zHANDLE h = 0;
                {
                    // Held over both the count and the lookup: a removal between them could leave
                    // the index past the end or the text gone. Only the handle is taken out of the
                    // lock.
                    zcCorpusLocker lock(corpus);
                    const size_t count = corpus.GetNumTexts();
                    if (count > 0)
                        h = corpus.GetText(n % count)->GetHandle();
                }
                // The handle may be stale by now, as the lock was released before the opening. h
                // is still 0 if the corpus had no texts.
                if (h == 0 || !reader.OpenText(&corpus, h))
                    continue;  // removed meanwhile
                std::string text, line;
                while (reader.ReadLine(line))
                    text += line + "\n";
                if (text != body)
                    ++wrong;
                ++reads;
                // Lets go of the text before the next one is chosen; the access counts must all be
                // back at zero at the end.
                reader.Cleanup();
            }
        });
    }
    // Runs at least 300 rounds, and longer until 200 reads were completed, so that a slow start of
    // the readers cannot leave the test without overlap.
    for (int round = 0; round < 300 || reads.load() < 200; ++round) {
        // Goes through files 8 to 23 in turn: round 15 adds file 23 and round 16 comes back to
        // file 8.
        corpus.AddText(paths[size_t(8 + round % 16)], L"t", L"", false);
        corpus.RemoveTextByIndex(round % 5);
        corpus.CollectReleasedTexts();
        // Refills the corpus from the first eight files, so the readers do not run out of texts.
        if (corpus.GetNumTexts() < 4)
            for (int i = 0; i < 8; ++i)
                corpus.AddText(paths[size_t(i)], L"t", L"", false);
    }
    // The readers look at this flag only between texts, so each finishes the text it is reading
    // before the join returns.
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    // Nobody reads any more: every parked copy goes, no access count is left.
    corpus.CollectReleasedTexts();
    for (size_t i = 0; i < corpus.GetNumTexts(); ++i)
        EXPECT_EQ(corpus.GetAccessCount(corpus.GetText(i)->GetHandle()), 0u);
    corpus.Destroy();
    EXPECT_EQ(corpus.GetMemCache().GetNumCacheItems(), 0u) << "no copy outlives its text";
}

// Texts detected side by side (their files read on threads of their own, without the corpus
// lock) while another thread removes texts: each text left gets what it gets alone.
TEST(CorpusThreads, TextsDetectedSideBySideWhileTextsGo)
{
    TempFolder tmp;
    std::string plain;
    // Over 300 KB of plain ASCII. In the second kind the only other bytes come after all of it, at
    // the far end of the file.
    while (plain.size() < 300 * 1024)
        plain += "A plain line of a long English text.\n";
    const std::string greek = "\xCE\xBA\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 ";
    const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ";
    const std::string kinds[] = {
        plain, plain + greek, "\xFF\xFE" "a\0b\0", greek + greek, hebrew + hebrew, "", "plain\n", "caf\xE9\n",
    };
    std::vector<std::wstring> paths;
    for (int i = 0; i < 96; ++i) {
        const auto p = tmp.Path() / ("t" + std::to_string(i) + ".txt");
        // 96 files over eight kinds make twelve of each; file 1 is the long text with the Greek
        // ending and file 4 the Hebrew one.
        std::ofstream(p, std::ios::binary) << kinds[size_t(i) % std::size(kinds)];
        paths.push_back(zFromUTF8(p.string()));
    }
    // Puts all that was detected into one string to compare, such as "utf-8 he rtl". With no
    // language the space after the encoding stays, as in "utf-8 ".
    const auto describe = [](const CText& text) {
        return zToUTF8(text.GetEncoding()) + " " + zToUTF8(text.GetLanguage()) + (text.IsRTL() ? " rtl" : "");
    };
    // Kept by file name, because indexes shift when texts are removed.
    std::map<std::wstring, std::string> alone;
    {
        CCorpus corpus(nullptr, 0, L"alone");
        for (const std::wstring& p : paths)
            corpus.AddText(p, L"t", L"", false);
        for (size_t i = 0; i < corpus.GetNumTexts(); ++i) {
            corpus.DetectTextEncodingLanguageAndDirection(int(i));
            alone[corpus.GetText(i)->GetFilename()] = describe(*corpus.GetText(i));
        }
    }
    // Two results are checked against fixed values, so that the later comparison does not rest on
    // a reference that is itself wrong.
    ASSERT_EQ(alone[paths[1]], "utf-8 ");
    ASSERT_EQ(alone[paths[4]], "utf-8 he rtl");
    CCorpus corpus(nullptr, 0, L"side by side");
    // Handles and not indexes, since a removal moves the indexes. Some of these texts may be gone
    // when their turn comes.
    std::vector<zHANDLE> handles;
    for (const std::wstring& p : paths)
        handles.push_back(corpus.AddText(p, L"t", L"", false)->GetHandle());
    std::atomic<bool> stop{false};
    std::thread remover([&] {
        // Stops at 48 texts, so that half are left to check. This is the only thread that removes,
        // so the count cannot fall between the test and the call. The step of 7 spreads the
        // removals over the kinds.
        for (int n = 0; !stop.load() && corpus.GetNumTexts() > 48; ++n) {
            corpus.RemoveTextByIndex(int(n * 7 % corpus.GetNumTexts()));
            std::this_thread::yield();
        }
    });
    corpus.DetectTextsEncodingLanguageAndDirection(handles);
    // Ends the remover if the detection was done before it got down to 48 texts.
    stop = true;
    remover.join();
    zcCorpusLocker lock(corpus);
    ASSERT_GE(corpus.GetNumTexts(), 48u);
    for (size_t i = 0; i < corpus.GetNumTexts(); ++i)
        EXPECT_EQ(describe(*corpus.GetText(i)), alone[corpus.GetText(i)->GetFilename()])
            << zToUTF8(corpus.GetText(i)->GetFilename());
}
