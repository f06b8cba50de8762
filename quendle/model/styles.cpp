/*
 * Holds the styles of a style set in one owning list, with two maps of raw pointers beside it for
 * lookup by element or by element and attribute. Whatever frees a style must rebuild the maps
 * before the next lookup, while an append just adds its own entry. The free functions build on
 * this: they create default styles for the types in a document's structure definition, add a style
 * to each set of a document, check sets against the definition, and gather font use. They find
 * existing styles first, so filling gaps does not overwrite what a user has set.
 */
#include "quendle/model/styles.h"

#include "quendle/base/objectlife.h"

#include <cstring>

#include "quendle/base/objectlife.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/coreevents.h"

// --- zcStyles ---------------------------------------------------------------------------------

zcStyles::zcStyles(const wchar_t* name)
    : m_pOrder(std::make_unique<zcOrder>()), m_pMasks(std::make_unique<zcMasks>())
{
    SetName(name);
}

zcStyles::~zcStyles()
{
    // The destructor body runs before the members are destroyed, so the styles, order and masks
    // still exist during this call.
    zNotifyObjectDestroyed(this);
}

void zcStyles::SetOrderCopy(const zcOrder& order)
{
    // Skipping the set's own order keeps the object in place, so pointers to it stay valid.
    if (&order != m_pOrder.get())
        m_pOrder = std::make_unique<zcOrder>(order);
}

void zcStyles::SetName(const wchar_t* name)
{
    // A null name and an empty one both store empty text; this flag is what tells them apart.
    m_bHasName = name != nullptr;
    m_sName = name ? name : L"";
}

// The name changes before the event fires, so handlers see the new one. SetName alone fires
// nothing, which is why the constructor can use it.
void zcStyles::RenameStyleSet(const wchar_t* name)
{
    SetName(name);
    Evt_StyleSetRenamed.Trigger(nullptr, this);
}

// The maps hold raw pointers into m_apStyles, so this must run after any style is freed or
// replaced. emplace ignores a key already present, so among duplicates the first in the list wins,
// the same one a scan would return.
void zcStyles::Reindex()
{
    m_mapElem.clear();
    m_mapAttr.clear();
    for (const auto& s : m_apStyles) {
        if (s->GetType() == STYLE_ELEMENT) {
            auto* e = static_cast<zcStyleElement*>(s.get());
            m_mapElem.emplace(e->pElement, e);
        } else {
            auto* a = static_cast<zcStyleAttribute*>(s.get());
            m_mapAttr.emplace(std::make_pair(a->pElement, a->pAttribute), a);
        }
    }
}

// Takes ownership of the style and replaces one already bound to the same type. The newcomer takes
// the old one's place in the list: with styles for A and B, adding a new style for A gives new A,
// then B. The replaced style is freed, so pointers to it must not be used afterwards.
zcStyle* zcStyles::AddStyle(zcStyle* style)
{
    if (!style)
        return nullptr;
    std::unique_ptr<zcStyle> owned(style);
    for (auto& s : m_apStyles) {
        // The types must agree before the casts below, which rely on GetType to name the real
        // class.
        if (s->GetType() != style->GetType())
            continue;
        bool same;
        if (style->GetType() == STYLE_ELEMENT)
            same = static_cast<zcStyleElement*>(s.get())->pElement ==
                   static_cast<zcStyleElement*>(style)->pElement;
        else
            same = static_cast<zcStyleAttribute*>(s.get())->pElement ==
                       static_cast<zcStyleAttribute*>(style)->pElement &&
                   static_cast<zcStyleAttribute*>(s.get())->pAttribute ==
                       static_cast<zcStyleAttribute*>(style)->pAttribute;
        if (same && s.get() != style) {
            s = std::move(owned);
            // The assignment above freed the old style, and the maps would still point to it.
            Reindex();
            return style;
        }
        if (s.get() == style) {
            owned.release();  // already ours
            return style;
        }
    }
    // AddNewStyle wraps the raw pointer in its own unique_ptr, so ownership is given up first; two
    // owners would delete the style twice.
    owned.release();
    return AddNewStyle(style);
}

// Takes ownership and appends without looking for a style of the same type. Use AddStyle unless
// the type is known to have none.
zcStyle* zcStyles::AddNewStyle(zcStyle* style)
{
    if (!style)
        return nullptr;
    m_apStyles.emplace_back(style);
    // Appending frees nothing the index points to: the new style is indexed alone (a key held by
    // an earlier style stays with it, as a rebuild would keep it).
    if (style->GetType() == STYLE_ELEMENT) {
        auto* e = static_cast<zcStyleElement*>(style);
        m_mapElem.emplace(e->pElement, e);
    } else {
        auto* a = static_cast<zcStyleAttribute*>(style);
        m_mapAttr.emplace(std::make_pair(a->pElement, a->pAttribute), a);
    }
    return style;
}

// The index is a cache: scripts may re-point a style's element, so a hit is checked and a
// miss falls back to a scan. Lookups never rebuild the index: readers on several threads
// share the set under the document's read lock.
zcStyleElement* zcStyles::FindElementStyle(const zcElement* elem) const
{
    // A style made with the default constructor has a null element, and a null argument must not
    // match it.
    if (!elem)
        return nullptr;
    auto it = m_mapElem.find(elem);
    if (it != m_mapElem.end() && it->second->pElement == elem)
        return it->second;
    // A miss costs a walk through the whole list, so asking for types that have no style is the
    // slow case.
    for (const auto& s : m_apStyles)
        if (s->GetType() == STYLE_ELEMENT && static_cast<zcStyleElement*>(s.get())->pElement == elem)
            return static_cast<zcStyleElement*>(s.get());
    return nullptr;
}

// Scans the list, skipping styles not bound to an element. The ID is read from the element at each
// call, so nothing needs updating if it changes.
zcStyleElement* zcStyles::FindElementStyleByID(int elemID) const
{
    for (const auto& s : m_apStyles)
        if (s->GetType() == STYLE_ELEMENT) {
            auto* e = static_cast<zcStyleElement*>(s.get());
            if (e->pElement && int(e->pElement->GetID()) == elemID)
                return e;
        }
    return nullptr;
}

// Matches the whole name, case included, and returns the first match in list order.
zcStyleElement* zcStyles::FindElementStyleByName(const wchar_t* elemName) const
{
    if (!elemName)
        return nullptr;
    for (const auto& s : m_apStyles)
        if (s->GetType() == STYLE_ELEMENT) {
            auto* e = static_cast<zcStyleElement*>(s.get());
            if (e->pElement && std::wcscmp(e->pElement->GetName(), elemName) == 0)
                return e;
        }
    return nullptr;
}

zcStyleAttribute* zcStyles::FindAttributeStyle(const zcElement* elem, const zcAttribute* attr) const
{
    // Only attr is checked. A null elem is searched for as it is and finds a style whose own
    // element is null.
    if (!attr)
        return nullptr;
    auto it = m_mapAttr.find(std::make_pair(elem, attr));
    if (it != m_mapAttr.end() && it->second->pElement == elem && it->second->pAttribute == attr)
        return it->second;
    for (const auto& s : m_apStyles)
        if (s->GetType() == STYLE_ATTRIBUTE) {
            auto* a = static_cast<zcStyleAttribute*>(s.get());
            if (a->pElement == elem && a->pAttribute == attr)
                return a;
        }
    return nullptr;
}

zcStyleAttribute* zcStyles::FindAttributeStyleByName(const wchar_t* elemName, const wchar_t* attrName) const
{
    if (!elemName || !attrName)
        return nullptr;
    for (const auto& s : m_apStyles)
        if (s->GetType() == STYLE_ATTRIBUTE) {
            auto* a = static_cast<zcStyleAttribute*>(s.get());
            if (a->pElement && a->pAttribute && std::wcscmp(a->pElement->GetName(), elemName) == 0 &&
                std::wcscmp(a->pAttribute->GetName(), attrName) == 0)
                return a;
        }
    return nullptr;
}

// Drops the element's own style and also the styles of attributes under it, then takes the element
// out of the order.
void zcStyles::RemoveElementCompletely(const zcElement* elem)
{
    std::erase_if(m_apStyles, [elem](const auto& s) {
        if (s->GetType() == STYLE_ELEMENT)
            return static_cast<zcStyleElement*>(s.get())->pElement == elem;
        return static_cast<zcStyleAttribute*>(s.get())->pElement == elem;
    });
    Reindex();
    if (m_pOrder)
        m_pOrder->RemoveElementCompletely(elem);
}

// Matches on the attribute alone. If several elements share it, its style under each of them goes.
void zcStyles::RemoveAttributeCompletely(const zcAttribute* attr)
{
    std::erase_if(m_apStyles, [attr](const auto& s) {
        return s->GetType() == STYLE_ATTRIBUTE && static_cast<zcStyleAttribute*>(s.get())->pAttribute == attr;
    });
    Reindex();
    if (m_pOrder)
        m_pOrder->RemoveAttributeCompletely(attr);
}

void zcStyles::SetOrder(zcOrder* order)
{
    // reset with the pointer already held would delete the order and keep the dangling pointer.
    // Any other order is taken over and the old one freed; null leaves the set without an order.
    if (order == m_pOrder.get())
        return;
    m_pOrder.reset(order);
}

// The caller owns the result. Styles, order and masks are copied, but the copied styles still
// point to the same elements and attributes, so the clone is tied to the same structure
// definition.
zcStyles* zcStyles::Clone(const wchar_t* name) const
{
    auto copy = std::make_unique<zcStyles>(name);
    for (const auto& s : m_apStyles) {
        if (s->GetType() == STYLE_ELEMENT)
            copy->m_apStyles.push_back(std::make_unique<zcStyleElement>(*static_cast<zcStyleElement*>(s.get())));
        else
            copy->m_apStyles.push_back(
                std::make_unique<zcStyleAttribute>(*static_cast<zcStyleAttribute*>(s.get())));
    }
    // The styles were pushed straight into the list, past AddStyle, so the copy's maps are still
    // empty here.
    copy->Reindex();
    copy->m_pOrder = std::make_unique<zcOrder>(m_pOrder ? *m_pOrder : zcOrder());
    copy->m_pMasks = std::make_unique<zcMasks>(m_pMasks ? *m_pMasks : zcMasks());
    return copy.release();
}

zcStyles* zCloneStyleSet(const zcStyles* styles, const wchar_t* name)
{
    return styles ? styles->Clone(name) : nullptr;
}

// A string cannot be null, so a clone made this way counts as named even when the text is empty.
zcStyles* zCloneStyleSet(const zcStyles* styles, const std::wstring& name)
{
    return zCloneStyleSet(styles, name.c_str());
}

// --- default styles and document-wide helpers ----------------------------------------------

namespace {

// Gives a few entry attributes a distinct starting look; others keep the inherit values of a new
// style. Overload resolution picks this or the element version from the static type of the
// argument.
void ApplyDefaults(zcStyleAttribute& s)
{
    zcAttribute* a = s.pAttribute;
    zcElement* e = s.pElement;
    if (e && a && e->GetID() == ELEMID_ENTRY && a->GetID() == ATTRID_ENTRY_LEMMASIGN) {
        s.nB = STYLE_ON;
        s.sColourF = L"000080";
    } else if (e && a && e->GetID() == ELEMID_ENTRY && a->GetID() == ATTRID_ENTRY_HOMNUM) {
        s.nSup = STYLE_ON;
    } else if (e && a && e->GetID() == ELEMID_ENTRY && a->GetID() == ATTRID_ENTRY_PRONUNCIATION) {
        s.sBeforeI = L" [";
        s.sAfterI = L"]";
        s.sColourF = L"808080";
    }
}

// These are the same values zGetColourF and zGetColourB fall back on, so a set gives the same
// answer with the default style or with none.
void ApplyDefaults(zcStyleElement& s)
{
    if (s.pElement && s.pElement->GetID() == ELEMID_DICTIONARY) {
        s.sColourF = L"000000";
        s.sColourB = L"FFFFFF";
    }
}

// Calls fn once for each element with a null attribute, then once for each of its attributes.
// Callers use the null to tell the two cases apart. A null definition gives no calls.
template <typename Fn>
void ForEachType(zcDTD* dtd, Fn fn)
{
    if (!dtd)
        return;
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
        zcElement* e = dtd->GetElement(i);
        if (!e)
            continue;
        fn(e, nullptr);
        for (unsigned a = 0; a < e->GetNumAttributes(); ++a)
            if (zcAttribute* attr = e->GetAttribute(a))
                fn(e, attr);
    }
}

// Null texts become empty. Small caps, caps and the paragraph, border and table settings are not
// passed in and keep the values of a new style.
void SetTexts(zcStyle& s, const wchar_t* font, float size, int nB, int nI, int nU, int nSup, int nSub,
              const wchar_t* bI, const wchar_t* aI, const wchar_t* bO, const wchar_t* aO,
              const wchar_t* cF, const wchar_t* cB, const wchar_t* bG, const wchar_t* aG,
              const wchar_t* between)
{
    s.SetFont(font);
    s.fSize = size;
    s.nB = nB;
    s.nI = nI;
    s.nU = nU;
    s.nSup = nSup;
    s.nSub = nSub;
    s.SetBeforeI(bI);
    s.SetAfterI(aI);
    s.SetBeforeO(bO);
    s.SetAfterO(aO);
    s.SetColourF(cF);  // an invalid colour is refused and stays unset
    s.SetColourB(cB);
    s.SetBeforeG(bG);
    s.SetAfterG(aG);
    s.SetBetween(between);
}

}  // namespace

// Fills gaps only: a type that already has a style keeps it unchanged, so this can be run again on
// a set in use.
void zCreateDefaultStyles(zcDocument* doc, zcStyles* set)
{
    if (!doc || !set)
        return;
    ForEachType(doc->GetDTD(), [set](zcElement* e, zcAttribute* a) {
        if (!a && !set->FindElementStyle(e)) {
            auto* s = new zcStyleElement(e);
            ApplyDefaults(*s);
            set->AddStyle(s);
        } else if (a && !set->FindAttributeStyle(e, a)) {
            auto* s = new zcStyleAttribute(e, a);
            ApplyDefaults(*s);
            set->AddStyle(s);
        }
    });
    if (!set->GetOrder())
        set->SetOrder(new zcOrder());
    // Covers both an order just created above and an existing one that is still empty. An order
    // that already lists elements is left alone.
    if (set->GetOrder()->GetNumElements() == 0)
        set->GetOrder()->Init(doc->GetDTD());
}

void zAddStyleElement(zcDocument* doc, zcElement* elem, const wchar_t* font, float size, int nB, int nI,
                      int nU, int nSup, int nSub, const wchar_t* sBeforeI, const wchar_t* sAfterI,
                      const wchar_t* sBeforeO, const wchar_t* sAfterO, const wchar_t* sColourF,
                      const wchar_t* sColourB, const wchar_t* sBeforeG, const wchar_t* sAfterG,
                      const wchar_t* sBetween)
{
    if (!doc || !elem)
        return;
    for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i) {
        zcStyles* set = doc->GetStyleSet(i);
        // A set that already styles this element keeps its own version.
        if (!set || set->FindElementStyle(elem))
            continue;
        // Each set owns and later deletes its styles, so every set needs a separate object.
        auto* s = new zcStyleElement(elem);
        SetTexts(*s, font, size, nB, nI, nU, nSup, nSub, sBeforeI, sAfterI, sBeforeO, sAfterO, sColourF,
                 sColourB, sBeforeG, sAfterG, sBetween);
        set->AddStyle(s);
    }
}

void zAddStyleAttribute(zcDocument* doc, zcElement* elem, zcAttribute* attr, const wchar_t* font, float size,
                        int nB, int nI, int nU, int nSup, int nSub, const wchar_t* sBeforeI,
                        const wchar_t* sAfterI, const wchar_t* sBeforeO, const wchar_t* sAfterO,
                        const wchar_t* sColourF, const wchar_t* sColourB, const wchar_t* sBeforeG,
                        const wchar_t* sAfterG, const wchar_t* sBetween)
{
    if (!doc || !elem || !attr)
        return;
    for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i) {
        zcStyles* set = doc->GetStyleSet(i);
        if (!set || set->FindAttributeStyle(elem, attr))
            continue;
        auto* s = new zcStyleAttribute(elem, attr);
        SetTexts(*s, font, size, nB, nI, nU, nSup, nSub, sBeforeI, sAfterI, sBeforeO, sAfterO, sColourF,
                 sColourB, sBeforeG, sAfterG, sBetween);
        set->AddStyle(s);
    }
}

void zAddStyleAttribute(zcDocument* doc, zcElement* elem, zcAttribute* attr, const zcStyle& tmpl)
{
    if (!doc || !elem || !attr)
        return;
    for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i) {
        zcStyles* set = doc->GetStyleSet(i);
        if (!set || set->FindAttributeStyle(elem, attr))
            continue;
        auto* s = new zcStyleAttribute(elem, attr);
        // Assigning through the base class copies the shared fields only, so the new style stays
        // bound to elem and attr instead of taking the template's binding.
        static_cast<zcStyle&>(*s) = tmpl;
        // The numbering rules live in the attribute class, outside the base part copied above. An
        // element style has none to give.
        if (tmpl.GetType() == STYLE_ATTRIBUTE)
            s->aAutoNumber = static_cast<const zcStyleAttribute&>(tmpl).aAutoNumber;
        set->AddStyle(s);
    }
}

static std::string NarrowColour(const std::wstring& c, const char* fallback)
{
    if (!IsValidColourString(c))
        return fallback;
    // Valid colours are plain hex digits, so cutting each wide character down to one byte loses
    // nothing.
    return std::string(c.begin(), c.end());
}

// Reads the foreground of the dictionary element's style. A null set, a missing style, or an unset
// or invalid colour gives black.
std::string zGetColourF(const zcStyles* set)
{
    const zcStyleElement* s = set ? set->FindElementStyleByID(int(ELEMID_DICTIONARY)) : nullptr;
    return NarrowColour(s ? s->sColourF : std::wstring(), "000000");
}

std::string zGetColourB(const zcStyles* set)
{
    const zcStyleElement* s = set ? set->FindElementStyleByID(int(ELEMID_DICTIONARY)) : nullptr;
    return NarrowColour(s ? s->sColourB : std::wstring(), "FFFFFF");
}

// Returns true when something was wrong, even if it was then repaired. Without repair the sets are
// only read.
bool zCheckStyles(zcDocument* doc, bool repair)
{
    if (!doc)
        return false;
    zcDTD* dtd = doc->GetDTD();
    // Gathered once from the definition, then used for every set. Only the pointers are compared.
    std::set<const zcElement*> elems;
    std::set<std::pair<const zcElement*, const zcAttribute*>> attrs;
    ForEachType(dtd, [&](zcElement* e, zcAttribute* a) {
        if (a)
            attrs.emplace(e, a);
        else
            elems.insert(e);
    });

    bool problem = false;
    for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i) {
        zcStyles* set = doc->GetStyleSet(i);
        if (!set)
            continue;
        // Styles of types that left the structure definition.
        std::vector<zcStyle*> stale;
        for (unsigned k = 0; k < set->GetNumStyles(); ++k) {
            zcStyle* s = set->GetStyle(k);
            // An attribute style is known only as a pair: the attribute must still belong to the
            // very element the style names.
            bool known = s->GetType() == STYLE_ELEMENT
                             ? elems.count(static_cast<zcStyleElement*>(s)->pElement) != 0
                             : attrs.count({static_cast<zcStyleAttribute*>(s)->pElement,
                                            static_cast<zcStyleAttribute*>(s)->pAttribute}) != 0;
            if (!known)
                stale.push_back(s);
            // Empty means unset and is fine. A repair clears a bad colour to that state.
            for (std::wstring* c : {&s->sColourF, &s->sColourB})
                if (!c->empty() && !IsValidColourString(*c)) {
                    problem = true;
                    if (repair)
                        c->clear();
                }
        }
        if (!stale.empty()) {
            problem = true;
            if (repair)
                for (zcStyle* s : stale) {
                    if (s->GetType() == STYLE_ELEMENT)
                        set->RemoveElementCompletely(static_cast<zcStyleElement*>(s)->pElement);
                    else
                        set->RemoveAttributeCompletely(static_cast<zcStyleAttribute*>(s)->pAttribute);
                }
        }
        // Missing styles and order.
        bool missing = !set->GetOrder();
        // Once one gap is found the remaining lookups are skipped, because one call to
        // zCreateDefaultStyles fills them all.
        for (const zcElement* e : elems)
            missing = missing || !set->FindElementStyle(e);
        for (const auto& [e, a] : attrs)
            missing = missing || !set->FindAttributeStyle(e, a);
        if (missing) {
            problem = true;
            if (repair)
                zCreateDefaultStyles(doc, set);
        }
    }
    return problem;
}

// Adds to the containers without clearing them, so results can be summed over several documents.
// The counts are of styles, not of text: three styles naming one font give 3. The listed pointers
// are not owned and last only while their sets keep those styles.
void zGetFontInfo(zcDocument* doc, std::map<std::wstring, int>& fontCounts,
                  std::vector<std::pair<zcStyles*, zcStyle*>>& missingStyles,
                  std::set<std::wstring>& missingFonts, bool (*fontExists)(const std::wstring& font),
                  std::vector<std::pair<zcStyles*, zcStyle*>>* fontStyles)
{
    if (!doc)
        return;
    for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i) {
        zcStyles* set = doc->GetStyleSet(i);
        if (!set)
            continue;
        for (unsigned k = 0; k < set->GetNumStyles(); ++k) {
            zcStyle* s = set->GetStyle(k);
            // An empty font name sets no font, so there is nothing to count or look for.
            if (s->sFont.empty())
                continue;
            ++fontCounts[s->sFont];
            if (fontStyles)
                fontStyles->emplace_back(set, s);
            // With no fontExists given, nothing is reported missing. It is asked once per style,
            // not once per font, so a costly check should cache its answers.
            if (fontExists && !fontExists(s->sFont)) {
                missingStyles.emplace_back(set, s);
                missingFonts.insert(s->sFont);
            }
        }
    }
}
