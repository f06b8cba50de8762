/*
 * Builds the texts of the entry list in two steps: one function reads what a row needs from the
 * model, the snapshots and the data source into a plain record, and another turns that record into
 * a label without touching them again. The termbase column and the label used outside the list
 * read the entry directly. The text limit applies to the display text and to the term column, not
 * to a finished label.
 */
#include "editor/section/entrylabel.h"

#include "quendle/filter/entryrows.h"
#include "quendle/filter/snapshots.h"
#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"

namespace
{
const wchar_t kLeftToRightOverride = 0x202D;
const wchar_t kRightToLeftOverride = 0x202E;
const wchar_t kPopDirectional = 0x202C;

void Cut(std::wstring& text)
{
    if (text.size() > kMaxEntryListCellText)
        text.resize(kMaxEntryListCellText);
}

/// The entry itself when it is of the element, else its first descendant of it.
zcNode* FirstOfElement(zcEntry* entry, zcElement* element)
{
    if (entry->GetElement() == element)
        return entry;
    return entry->GetNthDescendantOfElementType(element->GetID(), 0);
}
} // namespace

zsEntryListMarkers zEntryListMarkers(bool colourEmoji)
{
    if (colourEmoji)
        return {L" \U0001F513", L" \U0001F3F7\uFE0F", L" \U0001F4F7"};
    return {L" \u2713", L" \u2666", L" \u2318"};
}

std::wstring zFormatEntryListLabel(const zsEntryListRowFacts& facts, const zsEntryListMarkers& markers)
{
    std::wstring text = facts.sText;
    // The cut comes before the additions, so a long text cannot push the first term, number or
    // markers out of the label. The whole may therefore exceed the limit.
    Cut(text);
    if (!facts.sFirstTerm.empty())
        text += L" => " + facts.sFirstTerm;
    if (text.empty())
        text = L"\"\"";
    if (facts.bHasEntry) {
        if (!facts.bEntryClass) {
            text += L"node " + facts.sElementName;
        } else {
            if (facts.bHasHomNumAttribute && facts.nHomNum != 0) {
                // Inside the right-to-left override around the whole label the digits of 12 would
                // appear as 21. The nested left-to-right override keeps "[12]" in reading order.
                const std::wstring number = L"[" + std::to_wstring(facts.nHomNum) + L"]";
                if (facts.bRightToLeft)
                    text += std::wstring(L" ") + kLeftToRightOverride + number + kPopDirectional;
                else
                    text += L" " + number;
            }
            // The first marker shown uses up these blanks and later ones bring only their own. A
            // changed and tagged entry gets three blanks, "*", then the tag with its single blank;
            // a tag alone follows four blanks.
            std::wstring pending = L"   ";
            auto add = [&](bool on, const std::wstring& marker) {
                if (!on)
                    return;
                text += pending;
                pending.clear();
                text += marker;
            };
            add(facts.bChanged, L"*");
            add(facts.bTagged, markers.sTag);
            add(facts.bCheckedOut, markers.sCheckedOut);
            add(facts.bSnapshot, markers.sSnapshot);
            if (facts.bNotLoaded)
                text += L" \u00B7";
        }
    }
    if (facts.bRightToLeft)
        return kRightToLeftOverride + text + kPopDirectional;
    return text;
}

bool zIsRightToLeftSection(const zcLanguage* language)
{
    // An option value of 4 or 6 has the bit set, 3 does not. A null language counts as left to
    // right.
    return language && ((language->GetAttributeIByID(2) >> 2) & 1) != 0;
}

zsEntryListRowFacts zDescribeEntryListRow(zcSortedEntry* row, const zsEntryListContext& context)
{
    zsEntryListRowFacts facts;
    if (!row)
        return facts;
    row->GetVal(facts.sText);
    Cut(facts.sText);
    facts.bRightToLeft = zIsRightToLeftSection(context.pLanguage);
    zcEntry* entry = row->GetEntry();
    if (context.bTermDocument && entry && row->pValNode && row->pValAttr && row->pValAttr == context.pIndexBy &&
        row->pValNode->GetElement()) {
        zcNode* first = FirstOfElement(entry, row->pValNode->GetElement());
        // The first term is filled in only when the row stands for a later node of the same
        // element. A row listed under the entry's first term would otherwise show it twice.
        if (first && first != row->pValNode)
            facts.sFirstTerm = first->GetAttributeDeprecatedAsString(row->pValAttr);
    }
    if (!entry)
        return facts;
    facts.bHasEntry = true;
    if (!entry->IsClass(NODE_ENTRY)) {
        facts.bEntryClass = false;
        facts.sElementName = entry->GetElementName();
        return facts;
    }
    facts.bHasHomNumAttribute = entry->HasHomNumAttribute();
    facts.nHomNum = entry->GetHomNum();
    facts.bChanged = entry->HasChanged();
    facts.bTagged = context.isTagged && context.isTagged(entry);
    facts.bCheckedOut = context.pModified && context.pModified->count(entry) != 0;
    facts.bSnapshot = context.pSnapshots && context.pSnapshots->HaveSnapshot(entry->GetID());
    // A new entry is not in the data source yet, so it must not be taken for one still to be
    // loaded. Without a data source the dot is never set.
    facts.bNotLoaded = !entry->IsNew() && context.pIO && !context.pIO->IsNodeLoaded(entry->GetID());
    return facts;
}

std::wstring zEntryListTermColumn(zcSortedEntry* row, const zsEntryListContext& context)
{
    zcEntry* entry = row ? row->GetEntry() : nullptr;
    if (!entry || !context.pDoc)
        return {};
    if (context.pIO && !context.pIO->IsNodeLoaded(entry->GetID()))
        return L"...";
    zcSpecialType* terms = context.pDoc->FindSpecial(SPECIAL_TERM_TERM, false);
    if (!terms)
        return {};
    std::wstring values;
    for (const zcAttributeDesc& field : terms->aDesc) {
        // The equality with a non-null pValAttr also proves that pIndexBy is not null before its
        // ID is read.
        if (row->pValAttr && row->pValAttr == context.pIndexBy && context.pIndexBy->GetID() == field.attrID)
            continue;
        if (field.elemID == 0)
            continue;
        // Only the first direct child of the element is used, so further terms of the same field
        // do not appear.
        zcNode* child = entry->GetNthChildOfElementType(field.elemID, 0);
        zcAttribute* attribute = child && child->GetElement() ? child->GetElement()->FindAttributeByID(field.attrID) : nullptr;
        if (!attribute)
            continue;
        if (!values.empty())
            values += L", ";
        values += child->GetAttributeDisplayAsString(attribute, L",");
    }
    // Without any value the cell stays blank instead of showing "[]".
    if (values.empty())
        return {};
    std::wstring text = L"[" + values + L"]";
    Cut(text);
    return text;
}

std::wstring zEntryListLabel(const zcEntry* entry, bool changedMarker, zcAttribute* indexBy, bool hasRow)
{
    if (!entry)
        return L"(null)";
    std::wstring label;
    zcNode* first = nullptr;
    // The cast only meets the helper's parameter type; the entry is merely searched. When no node
    // is found, the label falls back to the lemma sign.
    if (indexBy && hasRow && indexBy->GetOwnerElement())
        first = FirstOfElement(const_cast<zcEntry*>(entry), indexBy->GetOwnerElement());
    if (indexBy && first) {
        label = first->GetAttributeDeprecatedAsString(indexBy);
        if (label.empty())
            label = L"-";
    } else {
        label = entry->GetLemmaSignL();
        // A homonym number of 0 means none and is left out. A changed second homonym reads "bank
        // [2] (*)" when the marker is asked for.
        if (const int hom = entry->GetHomNum())
            label += L" [" + std::to_wstring(hom) + L"]";
    }
    if (changedMarker && entry->HasChanged())
        label += L" (*)";
    return label;
}
