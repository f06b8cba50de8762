// Readers on worker threads while texts are added and removed (run under ThreadSanitizer too).
#include "corpus_env.h"

#include <atomic>
#include <thread>

TEST(CorpusThreads, EightReadersReadWhileTextsComeAndGo)
{
    TempFolder tmp;
    const std::string body = "line one\nline two\nline three\n";
    std::vector<std::wstring> paths;
    for (int i = 0; i < 24; ++i) {
        const auto p = tmp.Path() / ("t" + std::to_string(i) + ".txt");
        std::ofstream(p, std::ios::binary) << body;
        paths.push_back(zFromUTF8(p.string()));
    }
    CCorpus corpus(nullptr, 0, L"threads");
    for (int i = 0; i < 8; ++i)
        corpus.AddText(paths[size_t(i)], L"t", L"", false);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 8; ++r) {
        readers.emplace_back([&, r] {
            zcCorpusTextReader reader;
            for (size_t n = size_t(r); !stop.load(); ++n) {
                zHANDLE h = 0;
                {
                    zcCorpusLocker lock(corpus);
                    const size_t count = corpus.GetNumTexts();
                    if (count > 0)
                        h = corpus.GetText(n % count)->GetHandle();
                }
                if (h == 0 || !reader.OpenText(&corpus, h))
                    continue;  // removed meanwhile
                std::string text, line;
                while (reader.ReadLine(line))
                    text += line + "\n";
                if (text != body)
                    ++wrong;
                ++reads;
                reader.Cleanup();
            }
        });
    }
    for (int round = 0; round < 300 || reads.load() < 200; ++round) {
        corpus.AddText(paths[size_t(8 + round % 16)], L"t", L"", false);
        corpus.RemoveTextByIndex(round % 5);
        corpus.CollectReleasedTexts();
        if (corpus.GetNumTexts() < 4)
            for (int i = 0; i < 8; ++i)
                corpus.AddText(paths[size_t(i)], L"t", L"", false);
    }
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
