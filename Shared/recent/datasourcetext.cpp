#include "Shared/recent/datasourcetext.h"

#include <wx/string.h>

#include <algorithm>
#include <cwctype>

#include "quendle/text/strings.h"

namespace {

/// Position of the "?" that ends a credential prefix, or npos.
size_t CredentialEnd(const std::wstring& text)
{
    const size_t q = text.find(L'?');
    if (q == std::wstring::npos || q == 0)
        return std::wstring::npos;
    if (text.find_first_of(L"|/", 0) < q)
        return std::wstring::npos;
    return q;
}

bool IsPasswordKey(const std::wstring& key)
{
    const std::wstring k = zStrToLower(zStrTrimmed(key));
    return k == L"pwd" || k == L"password" || k == L"passwd";
}

/// Removes the password items of a connection string ("KEY=value;" items, values may be
/// braced with "}}" standing for "}").
std::wstring StripConnectionPassword(const std::wstring& text)
{
    if (text.find(L'=') == std::wstring::npos)
        return text;
    std::wstring out;
    size_t i = 0;
    bool removedLast = false;
    while (i < text.size()) {
        const size_t start = i;
        const size_t eq = text.find_first_of(L"=;", i);
        if (eq == std::wstring::npos || text[eq] == L';') {
            const size_t end = eq == std::wstring::npos ? text.size() : eq + 1;
            out += text.substr(start, end - start);
            i = end;
            removedLast = false;
            continue;
        }
        size_t j = eq + 1;
        while (j < text.size() && text[j] == L' ')
            ++j;
        if (j < text.size() && text[j] == L'{') {
            ++j;
            while (j < text.size()) {
                if (text[j] == L'}') {
                    if (j + 1 < text.size() && text[j + 1] == L'}') {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
        }
        const size_t semi = text.find(L';', j);
        const size_t end = semi == std::wstring::npos ? text.size() : semi + 1;
        if (IsPasswordKey(text.substr(start, eq - start))) {
            removedLast = true;
        } else {
            out += text.substr(start, end - start);
            removedLast = false;
        }
        i = end;
    }
    if (removedLast && !out.empty() && out.back() == L';' && text.back() != L';')
        out.pop_back();
    return out;
}

/// "scheme://user:password@host..." loses ":password".
std::wstring StripURLPassword(const std::wstring& text)
{
    const size_t scheme = text.find(L"://");
    if (scheme == std::wstring::npos)
        return text;
    const size_t hostStart = scheme + 3;
    const size_t pathStart = text.find_first_of(L"/?#", hostStart);
    const size_t at = text.rfind(L'@', pathStart == std::wstring::npos ? std::wstring::npos : pathStart);
    if (at == std::wstring::npos || at < hostStart)
        return text;
    const size_t colon = text.find(L':', hostStart);
    if (colon == std::wstring::npos || colon > at)
        return text;
    return text.substr(0, colon) + text.substr(at);
}

std::wstring StripCredentialPrefix(const std::wstring& text)
{
    const size_t q = CredentialEnd(text);
    if (q == std::wstring::npos)
        return text;
    const size_t colon = text.find(L':');
    if (colon == std::wstring::npos || colon > q)
        return text;
    return text.substr(0, colon) + text.substr(q);
}

}  // namespace

zsDatasourceString zParseDatasourceString(const std::wstring& text)
{
    zsDatasourceString r;
    std::wstring rest = text;
    const size_t q = CredentialEnd(text);
    if (q != std::wstring::npos) {
        const std::wstring cred = text.substr(0, q);
        const size_t colon = cred.find(L':');
        r.sUser = cred.substr(0, colon);
        if (colon != std::wstring::npos)
            r.sPassword = cred.substr(colon + 1);
        rest = text.substr(q + 1);
    }
    const size_t bar = rest.find(L'|');
    if (bar == std::wstring::npos) {
        r.sDatasource = rest;
    } else {
        r.bTagged = true;
        r.sTag = rest.substr(0, bar);
        r.sDatasource = rest.substr(bar + 1);
    }
    return r;
}

std::wstring zDriverTagForPath(const std::wstring& path)
{
    std::wstring tag;
    const size_t slash = path.find_last_of(L"/\\");
    const size_t dot = path.rfind(L'.');
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) {
        const std::wstring ext = zStrToLower(path.substr(dot + 1));
        if (ext == L"tbx")
            tag = L"TBXImporter";
        else if (ext == L"xliff" || ext == L"xlf")
            tag = L"XLIFFImporter";
        else if (ext == L"tmx")
            tag = L"TMXImporter";
    }
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, L".xml") == 0)
        tag = L"XMLImporter";
    return tag;
}

std::wstring zStripDatasourcePassword(const std::wstring& text)
{
    const std::wstring s = StripCredentialPrefix(text);
    const size_t bar = s.find(L'|');
    const size_t start = bar == std::wstring::npos ? 0 : bar + 1;
    const std::wstring source = StripURLPassword(StripCredentialPrefix(s.substr(start)));
    return s.substr(0, start) + StripConnectionPassword(source);
}

void zWipeString(std::wstring& text)
{
    std::fill(text.begin(), text.end(), L'D');
}

void zWipeString(wxString& text)
{
    for (auto it = text.begin(); it != text.end(); ++it)
        *it = 'D';
}
