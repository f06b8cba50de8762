#pragma once
// What the corpus records of a file added one at a time (by the user or after a download): its
// title, the date its page gives, when it was added and where it came from.
#include <ctime>
#include <string>

#include "corpus/base/dateadded.h"

/// What a web page's markup says of itself.
struct zsPageMetadata
{
    /// The modified or else published date of its article meta properties, as written there
    /// (four digits, two and two, joined by "-" or "/"); "" when none.
    std::wstring sDate;
    /// Its og:title meta property, else its title element, else its first h1 heading, with HTML
    /// character references replaced; "" when none.
    std::wstring sTitle;
    /// The address given by the caller; when none, the page's canonical link when that is an
    /// absolute http or https address; else "".
    std::wstring sURL;
};

/// Scans the HTML page at path line by line (in the encoding its charset declaration names, UTF-8
/// when none), stopping once date, title and address are known. Each value comes from the first
/// line that gives it; on one line the date is looked for first, then the title, then the
/// canonical address. A page that cannot be opened gives empty values (and url).
zsPageMetadata zScanPageMetadata(const std::wstring& path, const std::wstring& url);


/// The values a file is added to the corpus with, in the order CCorpus::AddText takes them.
struct zsAddedFile
{
    std::wstring sPath;
    std::wstring sTitle;     // from the page (HTML), else the file name without folder and extension
    bool bRTL = false;       // from the language
    std::wstring sLanguage;  // detected from the file's characters
    std::wstring sEncoding;  // detected from the file
    std::wstring sDate;
    std::wstring sDateAdded;
    std::wstring sURL;
};

/// Describes the file at path for the corpus: a page ("text/html" by its name) is scanned, any
/// other file is taken by its name; url is the address it came from ("" for a local file).
zsAddedFile zDescribeAddedFile(const std::wstring& path, const std::wstring& url, const std::tm& now);
