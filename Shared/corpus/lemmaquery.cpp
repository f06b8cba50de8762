/*
 * Takes one hyphen off each end of the lemma, escapes the rest and puts ".*" where a hyphen stood.
 */
#include "Shared/corpus/lemmaquery.h"

#include <cwchar>

std::wstring zMakeCorpusLemmaQuery(const std::wstring& lemma)
{
    if (lemma.empty())
        return lemma;
    std::wstring body = lemma;
    const bool leading = body.front() == L'-';
    if (leading)
        body.erase(0, 1);
    const bool trailing = !body.empty() && body.back() == L'-';
    if (trailing)
        body.pop_back();
    std::wstring out = leading ? L".*" : L"";
    for (wchar_t c : body) {
        // wcschr also finds the terminating null, so a null character is ruled out separately.
        if (std::wcschr(L"\\^$.|?*+()[]{}", c) && c != 0)
            out += L'\\';
        out += c;
    }
    if (trailing)
        out += L".*";
    return out;
}
