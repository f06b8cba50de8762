#pragma once
// zcStyles: a named style set. It owns one element style per element type and one attribute
// style per attribute type, its output order and its masks. The document owns style sets.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "quendle/model/mask.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/style.h"

class zcDocument;
class zcDTD;
class zcElement;
class zcAttribute;

class zcStyles {
public:
    explicit zcStyles(const wchar_t* name = nullptr);
    ~zcStyles();
    zcStyles(const zcStyles&) = delete;
    zcStyles& operator=(const zcStyles&) = delete;

    // The name, or null when the set has none.
    const wchar_t* GetName() const { return m_bHasName ? m_sName.c_str() : nullptr; }
    void SetName(const wchar_t* name);
    // SetName, then announces the rename (Evt_StyleSetRenamed, sender this set).
    void RenameStyleSet(const wchar_t* name);

    unsigned GetNumStyles() const { return unsigned(m_apStyles.size()); }
    zcStyle* GetStyle(unsigned i) const { return i < m_apStyles.size() ? m_apStyles[i].get() : nullptr; }
    // Takes ownership. A style for an element (or element and attribute) that already has one
    // replaces it in place. Returns the stored style (null when given null).
    zcStyle* AddStyle(zcStyle* style);
    // Takes ownership of a style for an element (or element and attribute) type the set cannot
    // have a style for yet, such as a type just made: appended without the search AddStyle does.
    zcStyle* AddNewStyle(zcStyle* style);

    // Lookups; null when the set has no such style. Lookups by name compare the element's
    // and attribute's names exactly.
    zcStyleElement* FindElementStyle(const zcElement* elem) const;
    zcStyleElement* FindElementStyleByID(int elemID) const;
    zcStyleElement* FindElementStyleByName(const wchar_t* elemName) const;
    zcStyleAttribute* FindAttributeStyle(const zcElement* elem, const zcAttribute* attr) const;
    zcStyleAttribute* FindAttributeStyleByName(const wchar_t* elemName, const wchar_t* attrName) const;

    // Removes the element's style, the styles of its attributes and its order items.
    void RemoveElementCompletely(const zcElement* elem);
    // Removes the attribute's style and its order items.
    void RemoveAttributeCompletely(const zcAttribute* attr);

    zcOrder* GetOrder() const { return m_pOrder.get(); }
    // Takes ownership of `order` (deletes the previous one unless it is the same object).
    void SetOrder(zcOrder* order);
    // Replaces the order by a copy of `order` (nothing when it is this set's own order), so
    // that no two sets share one.
    void SetOrderCopy(const zcOrder& order);
    zcMasks* GetMasks() const { return m_pMasks.get(); }

    // The document that holds the set (zcDocument::AddStyleSet), null before.
    zcDocument* GetDocument() const { return m_pDocument; }
    void SetDocument(zcDocument* doc) { m_pDocument = doc; }

    // A deep copy under another name: styles, order and masks (pointers into the structure
    // definition are shared, as they belong to the document).
    zcStyles* Clone(const wchar_t* name) const;

private:
    bool m_bHasName = false;
    std::wstring m_sName;
    std::vector<std::unique_ptr<zcStyle>> m_apStyles;
    std::map<const zcElement*, zcStyleElement*> m_mapElem;
    std::map<std::pair<const zcElement*, const zcAttribute*>, zcStyleAttribute*> m_mapAttr;
    std::unique_ptr<zcOrder> m_pOrder;
    std::unique_ptr<zcMasks> m_pMasks;
    zcDocument* m_pDocument = nullptr;

    void Reindex();
};

// A copy of `styles` named `name`, not yet in any document (caller owns it). Null for null.
zcStyles* zCloneStyleSet(const zcStyles* styles, const wchar_t* name);
zcStyles* zCloneStyleSet(const zcStyles* styles, const std::wstring& name);

// Fills `set` with a default style for every element and attribute type of the document's
// structure definition that has none yet, and initialises its order when it has none.
void zCreateDefaultStyles(zcDocument* doc, zcStyles* set);

// Add an element or attribute style with these settings to every style set of `doc` (the
// texts in the order before-I, after-I, before-O, after-O, foreground colour, background
// colour, before-G, after-G, between). Sets that already have the style keep it.
void zAddStyleElement(zcDocument* doc, zcElement* elem, const wchar_t* font, float size,
                      int nB, int nI, int nU, int nSup, int nSub,
                      const wchar_t* sBeforeI, const wchar_t* sAfterI,
                      const wchar_t* sBeforeO, const wchar_t* sAfterO,
                      const wchar_t* sColourF, const wchar_t* sColourB,
                      const wchar_t* sBeforeG, const wchar_t* sAfterG, const wchar_t* sBetween);
void zAddStyleAttribute(zcDocument* doc, zcElement* elem, zcAttribute* attr, const wchar_t* font,
                        float size, int nB, int nI, int nU, int nSup, int nSub,
                        const wchar_t* sBeforeI, const wchar_t* sAfterI,
                        const wchar_t* sBeforeO, const wchar_t* sAfterO,
                        const wchar_t* sColourF, const wchar_t* sColourB,
                        const wchar_t* sBeforeG, const wchar_t* sAfterG, const wchar_t* sBetween);
// Same, copying the formatting and texts of a template style.
void zAddStyleAttribute(zcDocument* doc, zcElement* elem, zcAttribute* attr, const zcStyle& tmpl);

// Foreground and background colour of a set: those of the dictionary element's style
// (narrow "RRGGBB"), "000000" / "FFFFFF" when unset or invalid.
std::string zGetColourF(const zcStyles* set);
std::string zGetColourB(const zcStyles* set);

// Checks every style set of the document against its structure definition: missing styles,
// styles of vanished types, invalid colours, a missing order. With `repair` the problems are
// fixed. Returns true when a problem was found.
bool zCheckStyles(zcDocument* doc, bool repair);

// Fonts used by the document's style sets: count per font, the (set, style) pairs whose font
// is missing, and the set of missing fonts. `fontExists` decides what is installed; null
// counts every font as installed. With `fontStyles`, every (set, style) pair that names a font
// is appended to it too, in style-set and style order.
void zGetFontInfo(zcDocument* doc, std::map<std::wstring, int>& fontCounts,
                  std::vector<std::pair<zcStyles*, zcStyle*>>& missingStyles,
                  std::set<std::wstring>& missingFonts,
                  bool (*fontExists)(const std::wstring& font),
                  std::vector<std::pair<zcStyles*, zcStyle*>>* fontStyles = nullptr);

// Colour schemes: UTF-8 lines "Element<TAB>fore<TAB>back" or "Element.Attribute<TAB>fore<TAB>back",
// each colour "RRGGBB" or "-" (unset); "#" starts a comment line. Loading applies the file to the
// current style set; lines naming unknown types or with bad colours are skipped with a log line.
// False when the file cannot be read or there is no current style set (nothing changes then).
bool zLoadColours(zcDocument* doc, const std::wstring& path, int* skippedLines = nullptr);
// Writes the current style set's colours (one line per style), atomically.
bool zSaveColours(zcDocument* doc, const std::wstring& path);
// Loads a colour scheme as zLoadColours does, all or nothing: a line that does not parse (not
// three fields, a bad colour) throws std::runtime_error "<file>:<line>: <reason>" before any
// colour changes, as do an unreadable file and a document without current style set. Lines
// naming types the document lacks are skipped with a log line.
void zLoadColoursChecked(zcDocument* doc, const std::wstring& path);
