/*
 * Builds the record under which a single file enters the corpus. zDescribeAddedFile is the way in:
 * it fills in path, date added and address, and for a file whose name makes it HTML lets
 * zScanPageMetadata replace address, date and title. The scan opens the page, settles its
 * encoding, then reads lines until it has all three values or the text ends. Encoding, language
 * and writing direction come from a separate guess over the file, so they do not depend on the
 * page scan.
 */
#include "corpus/shell/addfile.h"

#include <cstdio>
#include <memory>

#include "Shared/corpus/filetypes.h"
#include "Shared/text/textdetect.h"
#include "quendle/base/log.h"
#include "quendle/intl/languagedb.h"
#include "quendle/text/encoding.h"
#include "quendle/text/escape.h"
#include "quendle/text/mime.h"
#include "quendle/text/path.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"

namespace {

// Lines longer than this are scanned in pieces of this many characters.
constexpr size_t kLineBuffer = 3145728;

bool IsWebAddress(const std::wstring& url)
{
    const std::wstring lower = zStrToLower(url.substr(0, 8));
    return lower.rfind(L"http://", 0) == 0 || lower.rfind(L"https://", 0) == 0;
}

// The first group of the pattern's first match in line; "" when none.
std::wstring FirstGroup(const zcRegEx& pattern, const std::wstring& line)
{
    zcMatch m;
    return pattern.Search(line, m) ? m.GetText(1) : std::wstring();
}

} // namespace

zsPageMetadata zScanPageMetadata(const std::wstring& path, const std::wstring& url)
{
    // The patterns are static, so they are built once, on the first call. The date patterns stop
    // after the day and need no closing quote: content="2024-05-01T10:00" gives "2024-05-01".
    static const zcRegEx modified(L"<meta property=\"article:modified_time\" content=\"([1-9][0-9][0-9][0-9][/-][0-9][0-9][/-][0-9][0-9])");
    static const zcRegEx published(L"<meta property=\"article:published_time\" content=\"([1-9][0-9][0-9][0-9][/-][0-9][0-9][/-][0-9][0-9])");
    static const zcRegEx ogTitle(L"<meta property=\"og:title\" content=\"([^>]+)\"");
    static const zcRegEx titleElement(L"<title[^>]*>([^<>]+)</title[^>]*>");
    static const zcRegEx heading(L"<h1[^>]*>([^<>]+)</h1[^>]*>");
    static const zcRegEx canonical(L"<link rel=\"canonical\" href=\"([^>]+)\"");

    zsPageMetadata meta;
    meta.sURL = url;
    int bomKind = zBOM_NONE;
    zTEXT_HANDLE file = zOpenTextFile(path, bomKind, zENCODING_UTF8);
    if (!file)
        return meta;
    int encoding = zENCODING_UTF8;
    // The charset declaration can only be read from an open file, so the page is opened as UTF-8
    // first and opened again when it declares another encoding.
    const int declared = zGetHTMLFileCharset(file, bomKind, encoding, zENCODING_UTF8);
    if (declared != encoding) {
        zCloseTextFile(file);
        encoding = declared;
        file = zOpenTextFile(path, bomKind, encoding);
        if (!file)
            return meta;
    } else {
        // The charset look-up has already read from this handle; without the reset the scan could
        // miss the lines that look-up consumed.
        zResetTextFilePointer(file, bomKind);
    }
    zcTextFileLineReader reader(file, bomKind, encoding);
    // Left uninitialised: only what the lines fill is ever touched.
    const std::unique_ptr<wchar_t[]> buf(new wchar_t[kLineBuffer]);
    while (reader.ReadLineIntoBuf(buf.get(), kLineBuffer)) {
        const std::wstring line(buf.get());
        // A plain substring test keeps the costlier patterns off lines that cannot match; the
        // result serves both date and title.
        const bool meta_ = line.find(L"<met") != std::wstring::npos;
        if (meta.sDate.empty() && meta_) {
            std::wstring date = FirstGroup(modified, line);
            if (date.empty())
                date = FirstGroup(published, line);
            if (!date.empty()) {
                meta.sDate = date;
                moLog(L"Date: %ls", date.c_str());
            }
        }
        if (meta.sTitle.empty()) {
            std::wstring title;
            if (meta_)
                title = FirstGroup(ogTitle, line);
            if (title.empty() && line.find(L"<title") != std::wstring::npos)
                title = FirstGroup(titleElement, line);
            if (title.empty() && line.find(L"<h1") != std::wstring::npos)
                title = FirstGroup(heading, line);
            if (!title.empty()) {
                meta.sTitle = zUnescapeHTMLCharacters(title);
                moLog(L"Name: %ls", meta.sTitle.c_str());
            }
        }
        // An address given by the caller fills sURL from the start, so the canonical link is then
        // never read.
        if (meta.sURL.empty() && line.find(L"canon") != std::wstring::npos) {
            // Only a web address: a page must not make its text point at a local file or a script.
            const std::wstring found = FirstGroup(canonical, line);
            if (!found.empty() && IsWebAddress(found)) {
                meta.sURL = found;
                moLog(L"CanonicalURL: %ls", found.c_str());
            }
        }
        // A page that lacks one of the three values is read to its end.
        if (!meta.sDate.empty() && !meta.sTitle.empty() && !meta.sURL.empty())
            break;
    }
    zCloseTextFile(file);
    return meta;
}

zsAddedFile zDescribeAddedFile(const std::wstring& path, const std::wstring& url, const std::tm& now)
{
    zsAddedFile f;
    f.sPath = path;
    f.sDateAdded = zCorpusDateAdded(now);
    f.sURL = url;
    if (zGetMIMEType(path) == L"text/html") {
        // The scan starts from url and hands it back when it is not empty, so assigning its sURL
        // below cannot lose the caller's address.
        zsPageMetadata meta = zScanPageMetadata(path, url);
        f.sDate = std::move(meta.sDate);
        f.sTitle = std::move(meta.sTitle);
        f.sURL = std::move(meta.sURL);
    }
    // Covers other files as well as pages without a title: "/data/report.txt" becomes "report".
    if (f.sTitle.empty())
        f.sTitle = zFilenameGetNameWithoutExt(zFilenameGetNameWithoutPath(path));
    zsTextFileGuess guess = zGuessTextFile(path, L"");
    f.sEncoding = std::move(guess.sEncoding);
    f.sLanguage = std::move(guess.sLanguage);
    // Must follow the language assignment, from which it is derived.
    f.bRTL = zIsRightToLeftLanguage(f.sLanguage);
    return f;
}
