/*
 * Builds the text of a tree row and picks its colour, holding no state between calls. A null,
 * error or element-less node gets a fixed or parser-supplied text and returns at once. A text or
 * CDATA node gets its quoted content, and an element gets either the text of its configured
 * display rules or, without rules, the label assembled by ElementLabel. Markers for parser
 * matches, clipboard, tag and exclusion are then wrapped around that text before it is appended to
 * the output. The colour is chosen separately, from fixed values for the non-element kinds and
 * from the current style set for the rest.
 */
#include "editor/entry/treelabels.h"

#include "Shared/editing/stylelookup.h"
#include "Shared/localisation/translate.h"
#include "editor/entry/parsematches.h"
#include "editor/entry/tagset.h"
#include "editor/entry/treeconfig.h"
#include "quendle/base/environment.h"
#include "quendle/base/globals.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/mask.h"
#include "quendle/model/node.h"
#include "quendle/model/numbering.h"
#include "quendle/model/references.h"
#include "quendle/model/styles.h"
#include "quendle/text/strings.h"
#include "quendle/text/bidi.h"

namespace
{
// The limit applies to a single part, counted in wchar_t units. The content of text nodes is added
// without it, so a label can still grow longer than this.
constexpr size_t kPartMax = 1500;

// The cast is unchecked, so call this only after IsTextLike has said yes.
std::wstring NodeText(zcNode* node)
{
    return static_cast<zcText*>(node)->GetText();
}

bool IsTextLike(const zcNode* node)
{
    return node && (node->IsClass(NODE_TEXTNODE) || node->IsClass(NODE_CDATA));
}

/// An entry as a reference shows it: its lemma sign and homonym number.
std::wstring RefEntryText(zcReferences* refs, int index)
{
    zcEntry* entry = refs->GetRefEntry(index);
    // A reference whose entry cannot be found still shows which one was meant: ID 812 gives
    // "?812".
    if (!entry)
        return L"?" + std::to_wstring(refs->GetRefEntryID(index));
    std::wstring text = std::wstring(entry->GetLemmaSign()).substr(0, kPartMax);
    // Homonym number 0 means none and adds nothing; lemma "bank" with number 2 gives "bank[2]".
    if (const int hom = entry->GetHomNum())
        text += L"[" + std::to_wstring(hom) + L"]";
    return text;
}

/// The referenced senses of one referenced entry, each by its numbering (else its ID).
std::wstring RefSenseText(zcReferences* refs, moID entryID, const zcStyles* styles)
{
    std::wstring text;
    for (int i = 0; i < refs->GetNumRefSenses(entryID); ++i)
    {
        if (i)
            text += L":";
        zcNode* sense = refs->GetRefSense(entryID, i);
        // An unresolved sense and a sense without numbering both end up with an empty string here
        // and so fall back to the ID. A sense numbered "1" followed by an unresolved one with ID
        // 57 gives "1:57".
        std::wstring number = sense ? zGetAutoNumbersString(sense, styles) : std::wstring();
        text += number.empty() ? std::to_wstring(refs->GetRefSenseID(entryID, i)) : number;
    }
    return text;
}

// Each reference is written as blank, type name, entry, senses in brackets, and a comma unless it
// is the last. Two references of a type named "See" could read " See bank[2](1:57), See money". A
// non-zero type that cannot be looked up, also for want of a document, prints the error text
// instead of a name.
void AppendReferences(zcDocument* doc, zcReferences* refs, std::wstring& out)
{
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    const zcStyles* styles = doc ? doc->GetCurrentStyles() : nullptr;
    const int n = refs->GetNumRefEntries();
    for (int i = 0; i < n; ++i)
    {
        out += L" ";
        const moID type = refs->GetRefType(i);
        if (zcRefType* t = dtd ? dtd->GetCrossRefTypeByID(type) : nullptr)
            out += std::wstring(t->GetName()) + L" ";
        else if (type != 0)
            out += L"<Error: Invalid cross-reference type> ";
        out += RefEntryText(refs, i);
        const moID entryID = refs->GetRefEntryID(i);
        if (refs->GetNumRefSenses(entryID) > 0)
            out += L"(" + RefSenseText(refs, entryID, styles) + L")";
        if (i + 1 < n)
            out += L",";
    }
    if (g_bShowIDs)
    {
        out += L" (";
        for (int i = 0; i < n; ++i)
            out += (i ? L", " : L"") + std::to_wstring(refs->GetRefEntryID(i));
        out += L")";
    }
}

/// The ordinary label of an element node (name, detail).
std::wstring ElementLabel(const zsTreeLabelContext& ctx, zcNode* node, std::wstring detail)
{
    zcDocument* doc = ctx.pDoc;
    const zcStyles* styles = doc ? doc->GetCurrentStyles() : nullptr;
    zcElement* elem = node->GetElement();
    if (node->GetElementTypeID() == NODE_ENTRY)
    {
        // The element type alone does not prove that the object is a zcEntry, so a node that fails
        // the cast has its lemma sign read from the attribute instead.
        auto* entry = dynamic_cast<zcEntry*>(node);
        detail += std::wstring(entry ? entry->GetLemmaSign() : node->GetAttributeSByID(ATTRID_ENTRY_LEMMASIGN)).substr(0, kPartMax);
        if (const int hom = node->GetAttributeIByID(ATTRID_ENTRY_HOMNUM))
            detail += L"[" + std::to_wstring(hom) + L"]";
        detail += L" ";
    }
    if (node->IsClass(NODE_REFERENCES))
        AppendReferences(doc, static_cast<zcReferences*>(node), detail);
    const std::wstring numbers = zGetAutoNumbersString(node, styles);
    if (!numbers.empty())
        detail += numbers + L" ";
    bool arrow = false;
    // Text is pulled up into the element's label only when it is the sole child. With mixed or
    // several children the arrow stays off and the text shows only in the children's own labels.
    if (node->GetNumChildren() == 1 && IsTextLike(node->GetChild(0)))
    {
        zcNode* child = node->GetChild(0);
        detail += zTranslate(child->IsClass(NODE_CDATA) ? "CDATA" : "TEXTNODE") + L": '" + NodeText(child) + L"'";
        arrow = true;
    }
    std::vector<std::pair<std::wstring, std::wstring>> kept;
    const bool numbered = ctx.pConfig && ctx.pConfig->m_bShowNumbering;
    // Attributes are gathered in two passes so that the ordinary ones come first and the fixed
    // ones follow, each group in the element's own order.
    for (unsigned i = 0; i < elem->GetNumAttributes(); ++i)
    {
        const zcAttribute* attr = elem->GetAttribute(i);
        if (attr->GetDefaultType() == ATTRDEF_FIXED)
            continue;
        std::wstring value = zGetTreeAttributeValue(doc, node, attr, numbered);
        if (!value.empty())
            kept.emplace_back(attr->GetName(), value);
    }
    for (unsigned i = 0; i < elem->GetNumAttributes(); ++i)
    {
        const zcAttribute* attr = elem->GetAttribute(i);
        if (attr->GetType() == ATTR_LUASCRIPT || attr->GetDefaultType() != ATTRDEF_FIXED || attr->TestFlag(512))
            continue;
        std::wstring value = node->GetAttributeDeprecatedAsString(attr).substr(0, kPartMax);
        if (value.empty())
            continue;
        // The override is applied after the cut and the empty test, so the cut cannot remove
        // anything it adds and an empty value is still recognised as empty.
        if (attr->TestFlag(ATTRFLAG_RTL))
            value = zRTLOverride(value);
        kept.emplace_back(attr->GetName(), value);
    }
    if (!kept.empty())
    {
        // The leading blank is added even when detail is still empty, so an element with only
        // attributes reads "Name:  a=1, b=2", with two blanks after the colon.
        const std::wstring sep = ctx.pConfig ? ctx.pConfig->m_sAttributeSeparator : L", ";
        detail += L" ";
        for (size_t i = 0; i < kept.size(); ++i)
            detail += (i ? sep : L"") + kept[i].first + L"=" + kept[i].second;
    }
    // Friendly element names come from the document's structure information, which this program
    // does not keep yet: the element's own name stands alone.
    const std::wstring name = elem->GetName();
    if (detail.empty())
        return name;
    return name + (arrow ? L" -> " : L": ") + detail;
}
}  // namespace

void zAppendTreeLabel(const zsTreeLabelContext& ctx, zcNode* node, std::wstring& out)
{
    if (!node)
    {
        out += zTranslate("ERROR_NULL_NODE");
        return;
    }
    // The label is built apart from out because the markers go in front of it, and out may already
    // hold text from the caller.
    std::wstring label;
    if (IsTextLike(node))
        label = L"'" + NodeText(node) + L"'";
    else if (node->IsClass(NODE_ERROR))
    {
        // Text that did not parse: the parser's position and message; the text itself is what the
        // user typed and is shown where it was typed.
        auto* err = static_cast<zcErrorNode*>(node);
        // The parser's suggestion is preferred, and its plain error text is used only when there
        // is none. The early return means error nodes carry no markers.
        const std::wstring message = err->GetErrorSuggestion();
        out += L"error: " + (message.empty() ? err->GetErrorText() : message);
        return;
    }
    else if (!node->GetElement())
    {
        out += zTranslate("ERROR_UNKNOWN_ELEMENT");
        return;
    }
    else
    {
        std::wstring detail;
        if (g_bShowIDs)
            detail = L" " + std::to_wstring(node->GetID()) + L"(" + std::to_wstring(node->GetClassType()) + L":" +
                     std::to_wstring(node->GetElementTypeID()) + L") " + zPointerToStringHex(node) + L" ";
        // Points into the configuration's own vector rather than copying it. An empty rule list
        // counts as no rules, so the element still gets its ordinary label.
        const zcElemDisplayItem* const* rules = nullptr;
        size_t numRules = 0;
        if (ctx.pConfig)
        {
            const auto it = ctx.pConfig->m_DisplayItems.find(node->GetElement());
            if (it != ctx.pConfig->m_DisplayItems.end() && !it->second.empty())
            {
                rules = it->second.data();
                numRules = it->second.size();
            }
        }
        // Configured rules replace the whole ordinary label, element name included. If every rule
        // yields an empty text, only the ID prefix is left, or nothing when IDs are off.
        if (rules)
        {
            std::wstring joined;
            for (size_t i = 0; i < numRules; ++i)
            {
                std::wstring part;
                rules[i]->GetDisplayText(node, part);
                if (part.empty())
                    continue;
                if (!joined.empty())
                    joined += L" ";
                joined += part;
            }
            label = detail + joined;
        }
        else
            label = ElementLabel(ctx, node, detail);
    }

    // Markers, each put in front in turn (so the last one applied comes first).
    if (ctx.pParseMatches)
    {
        // Records and matches are separate lookups, so a node can have either without the other.
        // With glyphs off, a tagged, cut and matched node recorded under rule R reads "[tag] [8<]
        // #[R]" and then its label.
        if (const std::vector<zsParseMatchRecord>* records = ctx.pParseMatches->Find(node))
        {
            std::wstring prefix;
            for (const zsParseMatchRecord& r : *records)
                prefix += L"[" + r.sRule + L"]";
            label = prefix + label;
        }
        if (ctx.pParseMatches->IsMatched(node))
            label = L"#" + label;
    }
    const bool newSymbols = ctx.bGlyphMarkers && zGetOSVersion() >= 16;
    if (ctx.pDoc && ctx.pDoc->GetClipboard() == node)
    {
        if (ctx.pDoc->GetClipType() == 0)
            label = (newSymbols ? L"\u2702 " : L"[8<] ") + label;
        else if (ctx.pDoc->GetClipType() == 1)
            label = L"[C] " + label;
    }
    if (ctx.pTags && ctx.pTags->IsTagged(node))
        label = (newSymbols ? L"\U0001F3F7\uFE0F " : L"[tag] ") + label;
    // This marker goes at the end, unlike the others, so it is the first to be lost when the
    // caller shortens a long label.
    if (node->GetElement() && ctx.pDoc && zIsMasked(node, ctx.pDoc->GetCurrentStyles()))
        label += L" [Excluded]";
    out += label;
}

std::string zGetTreeNodeColourHex(zcDocument* doc, zcNode* node)
{
    if (!node)
        return "808080";
    if (node->IsClass(NODE_TEXTNODE))
        return "5080B0";
    if (node->IsClass(NODE_CDATA))
        return "5080C0";
    if (node->IsClass(NODE_ERROR))
        return "FF0000";
    zcStyles* styles = doc ? doc->GetCurrentStyles() : nullptr;
    zcElement* elem = node->GetElement();
    // An entry is coloured like its lemma sign: the attribute's own style colour if it has one,
    // else the general colour of the style set. Without styles it falls through to the element
    // lookup below.
    if (node->IsClass(NODE_ENTRY) && styles)
    {
        const zcAttribute* lemma = elem ? elem->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN) : nullptr;
        const zcStyleAttribute* style = lemma ? styles->FindAttributeStyle(elem, lemma) : nullptr;
        const std::wstring own = style ? style->GetColourF() : std::wstring();
        // Narrowing character by character is enough because a colour consists of plain
        // hexadecimal digits.
        if (!own.empty())
            return std::string(own.begin(), own.end());
        return zGetColourF(styles);
    }
    if (!elem)
        return "909090";
    // An attribute named like its element takes precedence over the element's style. The empty
    // default lets the code tell "no colour set" from a real one and go on to the element.
    if (const zcAttribute* same = elem->FindAttributeByName(elem->GetName()))
    {
        const std::string colour = GetStyleColour(styles, (int)elem->GetID(), (int)same->GetID(), "");
        if (!colour.empty())
            return colour;
    }
    const std::string colour = GetStyleColour(styles, (int)elem->GetID(), -1, "909090");
    return colour.empty() ? "909090" : colour;
}
