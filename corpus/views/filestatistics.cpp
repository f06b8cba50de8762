#include "corpus/views/filestatistics.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include "quendle/base/log.h"
#include "quendle/text/encoding.h"
#include "quendle/text/path.h"
#include "quendle/text/textfile.h"
#include "quendle/text/wordcounter.h"

namespace {

constexpr size_t kBlockChars = 4096;

} // namespace

zcWorkFileStatistics::zcWorkFileStatistics(zHANDLE text, std::wstring filename, std::wstring encoding,
                                           std::wstring language)
    : m_hText(text), m_sFilename(std::move(filename)), m_sEncoding(std::move(encoding)),
      m_sLanguage(std::move(language))
{
}

bool zcWorkFileStatistics::DoWork()
{
    m_Stats.Clear();
    const int64_t size = zGetFileSizeW(m_sFilename);
    if (size < 0)
        return false;
    auto& c = m_Stats.counts;
    c[0] = uint64_t(size);
    try {
        const int encoding = zGetEncodingByNameW(m_sEncoding, g_nEncoding);
        int bom = 0;
        zTEXT_HANDLE file = zOpenTextFile(m_sFilename, bom, encoding);
        if (!file)
            return true;
        zcWordCounter counter;
        std::unordered_set<wchar_t> characters;
        std::vector<wchar_t> buffer(kBlockChars);
        counter.CountWordsStart(true);
        // A read that yields nothing ends the file, whether at its end or after a failure.
        while (!IsCancelRequested()) {
            const size_t n = zReadChars(bom, file, encoding, buffer.data(), buffer.size());
            if (n == 0)
                break;
            counter.CountWordsNext(buffer.data(), n);
            c[3] += n;
            characters.insert(buffer.begin(), buffer.begin() + std::ptrdiff_t(n));
        }
        zCloseTextFile(file);
        counter.CountWordsEnd();
        c[1] = counter.GetNumUniqueWords();
        c[2] = counter.GetTotalNumWords();
        c[4] = characters.size();
    } catch (const std::exception& e) {
        moLogError("Stats: Caught exception error: %s", e.what());
        return false;
    }
    return true;
}
