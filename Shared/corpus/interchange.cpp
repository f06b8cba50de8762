/*
 * Parses and writes the corpus interchange text. zReadCorpusInterchange checks the opening tag,
 * lets zcInterchangeReader parse the whole text into a local list, and only then moves non-empty
 * sentences to the caller, up to the cap. Inside the reader one index moves forward: Take steps
 * over a literal token, Text takes characters up to the next tag, and a mismatch ends the parse
 * with false. zWriteCorpusInterchange builds the same form by joining strings.
 */
#include "Shared/corpus/interchange.h"

#include "quendle/text/escape.h"
#include "quendle/text/strings.h"

namespace
{
/// A strict reader of the interchange text's few forms.
class zcInterchangeReader
{
public:
    explicit zcInterchangeReader(const std::wstring& text) : m_s(text) {}

    bool Read(std::vector<zsCorpusSentence>& out)
    {
        if (!Take(L"<zdCorpus>"))
            return false;
        for (;;) {
            // White space is passed over between elements, which lets the writer's CR LF through;
            // inside a sentence it belongs to the text.
            SkipSpace();
            if (Take(L"</zdCorpus>")) {
                SkipSpace();
                return m_n == m_s.size();
            }
            if (!Take(L"<sentence>"))
                return false;
            zsCorpusSentence s;
            if (!Text(s.sExample))
                return false;
            if (Take(L"<source>")) {
                if (!Text(s.sSource) || !Take(L"</source>"))
                    return false;
                // After the source only white space may stand before the closing tag; it is read
                // and thrown away.
                std::wstring rest;
                if (!Text(rest) || !zStrTrimmed(rest).empty())
                    return false;
            }
            if (!Take(L"</sentence>"))
                return false;
            out.push_back(std::move(s));
        }
    }

private:
    bool Take(const wchar_t* token)
    {
        const std::wstring t(token);
        // compare cuts the range at the end of the text, so a token longer than what is left just
        // fails to match.
        if (m_s.compare(m_n, t.size(), t) != 0)
            return false;
        m_n += t.size();
        return true;
    }
    void SkipSpace()
    {
        while (m_n < m_s.size() && (m_s[m_n] == L' ' || m_s[m_n] == L'\t' || m_s[m_n] == L'\r' || m_s[m_n] == L'\n'))
            ++m_n;
    }
    /// Character data up to the next "<", decoded once; a stray ">" or an unknown reference fails.
    bool Text(std::wstring& out)
    {
        const size_t end = m_s.find(L'<', m_n);
        if (end == std::wstring::npos)
            return false;
        const std::wstring raw = m_s.substr(m_n, end - m_n);
        m_n = end;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != L'&')
                continue;
            const size_t semi = raw.find(L';', i);
            // The semicolon may be at most 12 places after the ampersand; in "&amp;" it is 4
            // places after and ref becomes "amp".
            if (semi == std::wstring::npos || semi - i > 12)
                return false;
            const std::wstring ref = raw.substr(i + 1, semi - i - 1);
            const bool known = ref == L"amp" || ref == L"lt" || ref == L"gt" || ref == L"apos" || ref == L"quot" ||
                               (ref.size() > 1 && ref[0] == L'#');
            if (!known)
                return false;
        }
        out = zUnescapeXMLCharacters(raw);
        return true;
    }

    // Held by reference, so the string passed in must outlive the reader.
    const std::wstring& m_s;
    size_t m_n = 0;
};

}  // namespace

bool zReadCorpusInterchange(const std::wstring& text, std::vector<zsCorpusSentence>& out, size_t cap, size_t* dropped)
{
    out.clear();
    if (dropped)
        *dropped = 0;
    if (text.rfind(L"<zdCorpus>", 0) != 0)
        return false;
    std::vector<zsCorpusSentence> all;
    zcInterchangeReader reader(text);
    if (!reader.Read(all))
        return false;
    for (zsCorpusSentence& s : all) {
        // Passed over before the cap is tested, so empty sentences neither use up room nor count
        // as dropped: with a cap of 200, 203 filled and 2 empty ones give 200 kept and 3 dropped.
        if (s.sExample.empty())
            continue;
        if (out.size() >= cap) {
            if (dropped)
                ++*dropped;
            continue;
        }
        out.push_back(std::move(s));
    }
    return true;
}

std::wstring zWriteCorpusInterchange(const std::vector<zsCorpusSentence>& sentences)
{
    auto esc = [](const std::wstring& t) { return zEscapeXMLCharacters(t); };
    std::wstring out = L"<zdCorpus>";
    for (size_t i = 0; i < sentences.size(); ++i) {
        if (i)
            out += L"\r\n";
        out += L"<sentence>" + esc(sentences[i].sExample);
        if (!sentences[i].sSource.empty())
            out += L"<source>" + esc(sentences[i].sSource) + L"</source>";
        out += L"</sentence>";
    }
    return out + L"</zdCorpus>";
}

