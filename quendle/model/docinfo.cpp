/*
 * Turns the lines of the friendly-names property into tables keyed by type ID, and edits those
 * same lines when an element or attribute is renamed. InitDocInfo reads the property, lets Parse
 * match the names against the structure and then swaps the finished table in under m_Mutex.
 * Renaming works on the text alone, but through the same Lines and SplitLine as parsing, so both
 * agree on what a line names. The tables keep their old contents after a rename until InitDocInfo
 * runs again.
 */
#include "quendle/model/docinfo.h"

#include <vector>

#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/strings.h"

const wchar_t* const kFriendlyNamesGroup = L"DTD";
const wchar_t* const kFriendlyNamesKey = L"AlternativeFieldNames";

namespace
{
/// One line split as "element:name" (attribute empty) or "element:attribute:name".
struct SLine
{
    std::wstring sElem, sAttr, sName;
    bool bOk = false;
};

// Cuts at the first and the last colon, so colons in between belong to the attribute:
// "a:xml:lang:Language" gives element "a", attribute "xml:lang" and name "Language". A friendly
// name therefore cannot hold a colon itself.
SLine SplitLine(const std::wstring& line)
{
    SLine out;
    const size_t first = line.find(L':');
    const size_t last = line.rfind(L':');
    if (first == std::wstring::npos)
        return out;
    out.sElem = zStrTrimmed(line.substr(0, first));
    out.sName = zStrTrimmed(line.substr(last + 1));
    if (last != first)
        out.sAttr = zStrTrimmed(line.substr(first + 1, last - first - 1));
    // An empty name still passes here, but "a::Name" does not: it has two colons and nothing
    // between them.
    out.bOk = !out.sElem.empty() && (last == first || !out.sAttr.empty());
    return out;
}

// Each break character ends a line, so "\r\n" yields an extra empty line between two others.
// zRenameInFriendlyNames relies on there being exactly one character between neighbouring lines.
std::vector<std::wstring> Lines(const std::wstring& text)
{
    std::vector<std::wstring> lines(1);
    for (wchar_t c : text) {
        if (c == L'\r' || c == L'\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}
} // namespace

bool zcDocDTDInfo::HaveFriendlyNameElem(const zcElement* elem) const
{
    return elem && m_Elems.count(elem->GetID()) != 0;
}

std::wstring zcDocDTDInfo::GetFriendlyNameElem(const zcElement* elem) const
{
    const auto it = elem ? m_Elems.find(elem->GetID()) : m_Elems.end();
    return it == m_Elems.end() ? std::wstring() : it->second;
}

bool zcDocDTDInfo::HaveFriendlyNameAttr(const zcElement* elem, const zcAttribute* attr) const
{
    return elem && attr && m_Attrs.count({elem->GetID(), attr->GetID()}) != 0;
}

std::wstring zcDocDTDInfo::GetFriendlyNameAttr(const zcElement* elem, const zcAttribute* attr) const
{
    if (!elem || !attr)
        return std::wstring();
    const auto it = m_Attrs.find({elem->GetID(), attr->GetID()});
    return it == m_Attrs.end() ? std::wstring() : it->second;
}

// Replaces the earlier contents. If two lines name the same field, the later non-blank name wins.
// `unknown` is added to, not reset, so the caller sets its start value; with a null `dtd` each
// non-blank line counts as unknown.
void zcDocDTDInfo::Parse(const zcDTD* dtd, const std::wstring& text, int* unknown)
{
    m_Elems.clear();
    m_Attrs.clear();
    for (const std::wstring& raw : Lines(text)) {
        if (zStrTrimmed(raw).empty())
            continue;
        const SLine line = SplitLine(raw);
        zcElement* elem = line.bOk && dtd ? dtd->FindElementByName(line.sElem.c_str()) : nullptr;
        zcAttribute* attr = elem && !line.sAttr.empty() ? elem->FindAttributeByName(line.sAttr.c_str()) : nullptr;
        if (!elem || (!line.sAttr.empty() && !attr)) {
            if (unknown)
                ++*unknown;
            continue;
        }
        // A blank name is no name: the element keeps showing as itself.
        if (line.sName.empty())
            continue;
        if (attr)
            m_Attrs[{elem->GetID(), attr->GetID()}] = line.sName;
        else
            m_Elems[elem->GetID()] = line.sName;
    }
}

void zcDocInfo::InitDocInfo(zcDocument* doc)
{
    auto info = std::make_shared<zcDocDTDInfo>();
    if (doc) {
        zcDocumentReadLock lock(doc);
        const std::wstring text =
            doc->GetProperties() ? doc->GetProperties()->GetString(kFriendlyNamesGroup, kFriendlyNamesKey, L"") : L"";
        int unknown = 0;
        info->Parse(doc->GetDTD(), text, &unknown);
        if (unknown > 0)
            moLog(L"Document information: %d friendly-name lines name no element or attribute of the structure",
                  unknown);
    }
    // The table is filled before this lock is taken, so CopyDocDTDInfo waits only for the swap.
    // The swap frees the previous table, which ends the life of a pointer got earlier from
    // GetDocDTDInfo.
    std::lock_guard<std::mutex> guard(m_Mutex);
    m_pDTDInfo = std::move(info);
    ++m_nBuilds;
}

zcDocDTDInfo zcDocInfo::CopyDocDTDInfo() const
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    return m_pDTDInfo ? *m_pDTDInfo : zcDocDTDInfo();
}

std::wstring zRenameInFriendlyNames(const std::wstring& text, const std::wstring& elemOld, const std::wstring& elemNew,
                                    const std::wstring& attrOld, const std::wstring& attrNew)
{
    std::wstring out;
    const std::vector<std::wstring> lines = Lines(text);
    // The line breaks are kept as they were: only the names in a line change.
    size_t pos = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::wstring& raw = lines[i];
        SLine line = SplitLine(raw);
        std::wstring written = raw;
        // A matching line is put together again from its trimmed parts and so loses blanks around
        // the colons; other lines are copied untouched.
        if (line.bOk && line.sElem == elemOld) {
            if (attrOld.empty()) {
                written = elemNew + L":" + (line.sAttr.empty() ? L"" : line.sAttr + L":") + line.sName;
            } else if (line.sAttr == attrOld) {
                written = line.sElem + L":" + attrNew + L":" + line.sName;
            }
        }
        out += written;
        // `pos` now stands on the break that ended this line. For "ab\ncd" it goes to 2, copies
        // the break, goes to 3 and ends at 5, where nothing is left to copy.
        pos += raw.size();
        if (pos < text.size()) {
            out += text[pos];
            ++pos;
        }
    }
    return out;
}

void zRenameDocFriendlyNames(zcDocument* doc, const std::wstring& elemOld, const std::wstring& elemNew,
                             const std::wstring& attrOld, const std::wstring& attrNew)
{
    zcProperties* props = doc ? doc->GetProperties() : nullptr;
    if (!props || props->FindPropertyIndex(kFriendlyNamesGroup, kFriendlyNamesKey) < 0)
        return;
    const std::wstring text = props->GetString(kFriendlyNamesGroup, kFriendlyNamesKey, L"");
    const std::wstring renamed = zRenameInFriendlyNames(text, elemOld, elemNew, attrOld, attrNew);
    if (renamed != text)
        props->SetString(kFriendlyNamesGroup, kFriendlyNamesKey, renamed);
}
