#include "Shared/corpus/textscan.h"

#include <cstdint>
#include <cstring>

#include "Shared/corpus/searchpattern.h"
#include "Shared/corpus/textreader.h"

namespace {

// Code points kept before the search position when the front is dropped: the left context and
// room for look-behinds and \b.
constexpr size_t kKeepBefore = 300;

bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Whether the eight bytes at p are all plain ASCII (eight code points).
bool PlainEight(const char* p)
{
    uint64_t block;
    std::memcpy(&block, p, 8);
    return (block & 0x8080808080808080ull) == 0;
}

// The byte offset n code points before at (not below 0).
size_t Back(const std::string& s, size_t at, size_t n)
{
    while (n > 0 && at > 0) {
        if (n >= 8 && at >= 8 && PlainEight(s.data() + at - 8)) {
            at -= 8;
            n -= 8;
            continue;
        }
        --at;
        while (at > 0 && IsContinuation(s[at]))
            --at;
        --n;
    }
    return at;
}

// The byte offset n code points after at (not beyond the end); counted tells how many there were.
size_t Forward(const std::string& s, size_t at, size_t n, size_t* counted = nullptr)
{
    size_t k = 0;
    while (k < n && at < s.size()) {
        if (n - k >= 8 && s.size() - at >= 8 && PlainEight(s.data() + at)) {
            at += 8;
            k += 8;
            continue;
        }
        ++at;
        while (at < s.size() && IsContinuation(s[at]))
            ++at;
        ++k;
    }
    if (counted)
        *counted = k;
    return at;
}

// Text of the reader appended as blank-preceded lines; state of one scan.
class Scanner
{
public:
    Scanner(zcCorpusTextReader* reader, zcCorpusPattern& pattern, const zsCorpusScanSteps& steps)
        : m_pReader(reader), m_Pattern(pattern), m_Steps(steps), m_bMore(reader != nullptr)
    {
    }

    std::string m_sBuf;

    zeCorpusScan Run(const std::function<bool(const zsCorpusMatch&)>& found, const std::function<bool()>& cancelled)
    {
        size_t p = 0;
        zsCorpusMatch match;
        for (;;) {
            if (m_bMore && m_sBuf.size() - p < m_Steps.nReadAhead) {
                if (cancelled && cancelled())
                    return zSCAN_STOPPED;
                Fill();
                continue;
            }
            size_t s = 0, e = 0;
            switch (m_Pattern.Match(m_sBuf.data(), m_sBuf.size(), p, m_bMore, s, e)) {
            case zcCorpusPattern::zMATCH_TOO_COMPLEX:
                return zSCAN_TOO_COMPLEX;
            case zcCorpusPattern::zMATCH_NONE:
                if (!m_bMore)
                    return zSCAN_DONE;
                p = m_sBuf.size();
                Drop(p);
                Fill();
                continue;
            case zcCorpusPattern::zMATCH_PARTIAL:
                // More text decides; the match is tried again from its start.
                p = s;
                Drop(p);
                Fill();
                continue;
            case zcCorpusPattern::zMATCH_FULL:
                break;
            }
            size_t after = 0;
            const size_t right = Forward(m_sBuf, e, zCORPUS_CONTEXT_CHARS, &after);
            if (m_bMore && after < zCORPUS_CONTEXT_CHARS) {
                Fill();  // the right context lies in the text still to come
                continue;
            }
            const size_t left = Back(m_sBuf, s, zCORPUS_CONTEXT_CHARS);
            match.sWindow.assign(m_sBuf, left, right - left);
            match.nMatchOffset = s - left;
            match.nMatchLength = e - s;
            match.nTextOffset = m_nDropped + s;
            if (!found(match))
                return zSCAN_STOPPED;
            if (e > s) {
                p = e;
            } else {
                // An empty match: on by one character.
                if (e >= m_sBuf.size() && !m_bMore)
                    return zSCAN_DONE;
                p = Forward(m_sBuf, e, 1);
            }
            Drop(p);
        }
    }

private:
    void Fill()
    {
        std::string& chunk = m_sChunk;  // reused: no fresh pages for every piece
        if (!m_pReader || !m_pReader->ReadChunk(chunk)) {
            m_bMore = false;
            return;
        }
        // Lines each followed by "\n" become lines each preceded by a blank; a piece may end
        // inside a line, which the next piece goes on with.
        const char* p = chunk.data();
        const char* const end = p + chunk.size();
        while (p < end) {
            if (m_bLineStart) {
                m_sBuf += ' ';
                m_bLineStart = false;
            }
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            const char* stop = nl ? nl : end;
            m_sBuf.append(p, size_t(stop - p));
            if (nl)
                m_bLineStart = true;
            p = nl ? nl + 1 : end;
        }
    }

    // Drops the consumed front once it is large, keeping what the left context needs.
    void Drop(size_t& p)
    {
        if (p < m_Steps.nDropAfter)
            return;
        const size_t keep = Back(m_sBuf, p, kKeepBefore);
        m_sBuf.erase(0, keep);
        m_nDropped += keep;
        p -= keep;
    }

    zcCorpusTextReader* m_pReader;
    zcCorpusPattern& m_Pattern;
    zsCorpusScanSteps m_Steps;
    bool m_bMore;
    std::string m_sChunk;
    bool m_bLineStart = true;
    size_t m_nDropped = 0;  // bytes dropped from the front so far
};

} // namespace

zeCorpusScan zScanCorpusText(zcCorpusTextReader& reader, zcCorpusPattern& pattern,
                             const std::function<bool(const zsCorpusMatch&)>& found,
                             const std::function<bool()>& cancelled, const zsCorpusScanSteps& steps)
{
    Scanner scanner(&reader, pattern, steps);
    return scanner.Run(found, cancelled);
}

zeCorpusScan zScanJoinedText(const std::string& joined, zcCorpusPattern& pattern,
                             const std::function<bool(const zsCorpusMatch&)>& found)
{
    Scanner scanner(nullptr, pattern, zsCorpusScanSteps{});
    scanner.m_sBuf = joined;
    return scanner.Run(found, {});
}
