/*
 * Works out which file is read for a corpus text, and where the password of an encrypted one comes
 * from. The MIME type of the stored path decides both: types in the conversion list are read
 * through their converted copy, and the encrypted type brings in the remembered password.
 * Passwords are looked up under the absolute path, so stored relative paths go through
 * zGetFullPathFromAppPath first.
 */
#include "Shared/corpus/text.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "Shared/corpus/textpasswords.h"
#include "quendle/base/globals.h"
#include "quendle/base/objectlife.h"
#include "quendle/text/mime.h"
#include "quendle/text/path.h"

namespace fs = std::filesystem;

bool zMIMETypeNeedsConversion(const std::wstring& mimeType)
{
    static const wchar_t* const kTypes[] = {
        // converted by the conversion queue
        L"text/html", L"application/msword", L"application/rtf",
        L"application/vnd.openxmlformats-officedocument.wordprocessingml.document",
        L"application/vnd.oasis.opendocument.text", L"application/pdf", L"application/x-mobipocket-ebook",
        L"application/x-chm", L"application/epub+zip", L"application/x-fictionbook+xml", L"application/x-subrip",
        // no converter: such texts never become readable
        L"application/xhtml+xml", L"text/xml", L"application/rss+xml", L"application/json",
        L"application/postscript", L"application/vnd.ms-excel",
        L"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", L"application/vnd.ms-powerpoint",
        L"application/vnd.openxmlformats-officedocument.presentationml.presentation"};
    // Whole strings are compared, case included: "text/html; charset=utf-8" does not match.
    return std::any_of(std::begin(kTypes), std::end(kTypes), [&](const wchar_t* t) { return mimeType == t; });
}

std::wstring zGetFullPathFromAppPath(const std::wstring& path)
{
    if (path.empty())
        return path;
    fs::path p = zToFsPath(path);
    // With HOME=/home/u, "~/a.txt" becomes "/home/u/a.txt". A form such as "~name" is not expanded
    // and is taken as a relative path, as is "~/a.txt" when HOME is unset.
    if (path == L"~" || path.rfind(L"~/", 0) == 0) {
        const char* home = std::getenv("HOME");
        if (home && *home)
            p = fs::path(home) / zToFsPath(path.size() > 2 ? path.substr(2) : std::wstring());
    }
    if (p.is_relative())
        p = zToFsPath(g_sAppPath) / p;
    std::wstring out = zFromFsPath(p.lexically_normal());
    // Normalising keeps a trailing slash; it is dropped here except for the root "/" itself.
    if (out.size() > 1 && out.back() == L'/')
        out.pop_back();
    return out;
}

void CText::SetPassword(const std::wstring& password)
{
    m_sPassword = password;
    // An empty password clears only the one in memory; what was remembered for the file stays.
    if (!password.empty() && IsEncrypted())
        zRememberTextPassword(zGetFullPathFromAppPath(m_sFilename), password);
}

CText::~CText()
{
    zNotifyObjectDestroyed(this);
}

std::wstring CText::GetPassword() const
{
    if (!m_sPassword.empty() || !IsEncrypted())
        return m_sPassword;
    return zRecallTextPassword(zGetFullPathFromAppPath(m_sFilename));
}

std::wstring CText::GetMIMEType() const
{
    return zGetMIMEType(m_sFilename);
}

void CText::GetReadableFile(std::wstring& path, std::wstring& encodingName) const
{
    path.clear();
    encodingName.clear();
    if (NeedsConversion()) {
        if (!m_sConvertedFilename.empty() && zFileExists(m_sConvertedFilename)) {
            path = m_sConvertedFilename;
            encodingName = L"utf-8";
        }
        return;
    }
    path = m_sFilename;
    encodingName = m_sEncoding;
}

std::wstring CText::GetPlainTextFile() const
{
    std::wstring path, encoding;
    GetReadableFile(path, encoding);
    return path;
}
