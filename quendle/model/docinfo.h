#pragma once
// Information about one document kept by its per-document controller and read by the views: the
// friendly names the dictionary gives its elements and attributes, read from the document
// property "DTD" "AlternativeFieldNames" (one name per line: "Element:Name" or
// "Element:Attribute:Name"; an attribute name may itself hold colons, as "xml:lang" does).
// Friendly names are for display only: what is typed, stored and saved keeps the structure's own
// names. A name that is empty or only blanks counts as none.
//
// The cache is rebuilt on the GUI thread (InitDocInfo, after loading and after every structure
// change) under the document's read lock; GetDocDTDInfo is for that thread, other threads take
// their own copy with CopyDocDTDInfo.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "quendle/model/modeldefs.h"

class zcAttribute;
class zcDocument;
class zcDTD;
class zcElement;

/// Friendly names of a structure's elements and attributes, by type ID.
class zcDocDTDInfo
{
public:
    bool HaveFriendlyNameElem(const zcElement* elem) const;
    /// Empty when the element has none.
    std::wstring GetFriendlyNameElem(const zcElement* elem) const;
    bool HaveFriendlyNameAttr(const zcElement* elem, const zcAttribute* attr) const;
    /// Empty when the attribute has none.
    std::wstring GetFriendlyNameAttr(const zcElement* elem, const zcAttribute* attr) const;
    size_t GetNumFriendlyNames() const { return m_Elems.size() + m_Attrs.size(); }

    /// Reads the lines of `text` against `dtd`; a line naming no element or attribute of it, or
    /// without a name, is left out (and counted in `unknown` when given).
    void Parse(const zcDTD* dtd, const std::wstring& text, int* unknown = nullptr);

private:
    std::map<moID, std::wstring> m_Elems;
    std::map<std::pair<moID, moID>, std::wstring> m_Attrs;
};

class zcDocInfo
{
public:
    /// Rebuilds the cache from the document (emptied for null).
    void InitDocInfo(zcDocument* doc);
    /// The cache of the last InitDocInfo; null before the first. GUI thread.
    const zcDocDTDInfo* GetDocDTDInfo() const { return m_pDTDInfo.get(); }
    /// A copy for another thread (empty before the first InitDocInfo).
    zcDocDTDInfo CopyDocDTDInfo() const;
    /// How many times the cache was built.
    unsigned GetNumBuilds() const { return m_nBuilds; }

private:
    mutable std::mutex m_Mutex;
    std::shared_ptr<const zcDocDTDInfo> m_pDTDInfo;
    unsigned m_nBuilds = 0;
};

/// The property group and key the friendly names are kept under.
extern const wchar_t* const kFriendlyNamesGroup;
extern const wchar_t* const kFriendlyNamesKey;

/// The "AlternativeFieldNames" text with the element `oldName` renamed to `newName` in every line
/// that names it (its own friendly name and those of its attributes), so the names follow a
/// rename. With `attrOld` set, only that attribute of the element is renamed (to `attrNew`).
std::wstring zRenameInFriendlyNames(const std::wstring& text, const std::wstring& elemOld, const std::wstring& elemNew,
                                    const std::wstring& attrOld = L"", const std::wstring& attrNew = L"");
/// Applies zRenameInFriendlyNames to the document's property (nothing when it is unchanged).
void zRenameDocFriendlyNames(zcDocument* doc, const std::wstring& elemOld, const std::wstring& elemNew,
                             const std::wstring& attrOld = L"", const std::wstring& attrNew = L"");
