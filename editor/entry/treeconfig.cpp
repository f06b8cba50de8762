/*
 * Loads the entry tree's display settings and produces the label texts that display rules and
 * attributes contribute. zReinitTreeConfig first resets the settings from the options and then
 * adds the document's collapse elements, in that order because the reset empties the tables. Each
 * display item writes into a string shared by the rules of a label, and attribute items go through
 * zGetTreeAttributeValue for numbering and text direction.
 */
#include "editor/entry/treeconfig.h"

#include "Shared/options/options.h"
#include "quendle/base/assert.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/numbering.h"
#include "quendle/model/query.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/strings.h"
#include "quendle/text/bidi.h"

namespace
{
/// Nesting depth of a node below nodes of its own element, up to its entry.
int SameElementDepth(zcNode* node)
{
    // Counts the unbroken run of ancestors with the node's own element; the first different
    // element ends it. An entry node of the same element is still counted, but nothing above it,
    // and an entry node itself has depth 0.
    int depth = 0;
    for (zcNode* p = node->GetParent(); p && !zIsEntryNode(node) && p->GetElement() == node->GetElement(); p = p->GetParent())
    {
        ++depth;
        if (zIsEntryNode(p))
            break;
    }
    return depth;
}
}  // namespace

std::wstring zGetTreeAttributeValue(zcDocument* doc, zcNode* node, const zcAttribute* attr, bool numbered)
{
    if (!node || !attr)
        return {};
    std::wstring value = node->GetAttributeDeprecatedAsString(attr);
    const zeDefaultType def = attr->GetDefaultType();
    zcStyles* styles = doc ? doc->GetCurrentStyles() : nullptr;
    if (numbered && attr->GetType() == ATTR_NDATA && def != ATTRDEF_AUTONUMBER && def != ATTRDEF_USERCREATED &&
        def != ATTRDEF_USERCHANGED && styles)
    {
        const zcStyleAttribute* style = styles->FindAttributeStyle(node->GetElement(), attr);
        if (style && !style->aAutoNumber.empty())
        {
            const int levels = (int)style->aAutoNumber.size();
            // Nodes nested deeper than the style has levels use its last one: with 3 levels, depth
            // 0 takes level 0 and depth 5 takes level 2.
            const int level = std::min(SameElementDepth(node), levels - 1);
            const int scheme = style->aAutoNumber[level].eStyle;
            // A hidden scheme leaves the plain attribute value in place rather than emptying it.
            if (scheme != AUTONUMBER_HIDE)
            {
                const int number = node->GetAttributeIIntValue(attr);
                if (number == 0)
                    value.clear();
                else
                {
                    value = AutoNumberHelper_GetString(number, scheme);
                    // When the scheme yields no text for the number, its decimal digits are shown,
                    // so a nonzero value does not vanish.
                    if (value.empty())
                        value = std::to_wstring(number);
                }
            }
        }
    }
    if (!value.empty() && attr->TestFlag(ATTRFLAG_RTL))
        value = zRTLOverride(value);
    return value;
}

// The pointers are borrowed, not owned: document, attribute and settings must outlive the item.
// Settings may be null.
zcElemDisplayItemAttr::zcElemDisplayItemAttr(zcDocument* doc, zcAttribute* attr, bool showName, int numberingMode,
                                             const zcTreeViewConfig* settings)
    : m_pDoc(doc), m_pAttr(attr), m_bShowName(showName), m_nNumbering(numberingMode), m_pSettings(settings)
{
    ZASSERT(m_pDoc != NULL);
    ZASSERT(m_pAttr != NULL);
}

void zcElemDisplayItemAttr::GetDisplayText(zcNode* node, std::wstring& out) const
{
    if (!m_pAttr)
        return;
    if (m_bShowName)
        out += std::wstring(m_pAttr->GetName()) + L"=";
    // The setting is read on each call, so a changed option shows without making the item anew.
    // Without settings, modes other than 1 give the plain value.
    const bool numbered =
        m_nNumbering != -1 && (m_nNumbering == 1 || (m_pSettings && m_pSettings->m_bShowNumbering));
    out += zGetTreeAttributeValue(m_pDoc, node, m_pAttr, numbered);
}

void zcElemDisplayItemQuery::GetDisplayText(zcNode* node, std::wstring& out) const
{
    std::wstring result = zQueryS(node, m_sPath);
    // The limit covers this query's result alone, not text already in out, and the dots come on
    // top: a limit of 10 can give 13 characters.
    if (m_nMax != 0 && result.size() > m_nMax)
        result = result.substr(0, m_nMax) + L"...";
    out += result;
}

void zcElemDisplayText::GetDisplayText(zcNode*, std::wstring& out) const
{
    // Assigns instead of appending, so text from earlier rules is lost while later rules can still
    // add to it.
    out = m_sText;
}

void zcTreeViewConfig::InitTreeConfig(zcDocument*)
{
    ClearConfig();
    const zcOptions* o = zGetOptions();
    // The fallbacks without an options object equal the defaults given to GetBool and GetString,
    // so both cases start alike.
    m_bShowMaskedBold = o ? o->GetBool(L"/TreeView", L"ShowMaskedItemsBold", true) : true;
    m_bNoIntelliCollapse = o ? o->GetBool(L"/TreeView", L"NoIntelliCollapse", false) : false;
    m_bShowNumbering = o ? o->GetBool(L"/TreeView", L"ShowNumberingAsLetters", false) : false;
    m_sAttributeSeparator = o ? o->GetString(L"/TreeView", L"AttributeSeparator", L", ") : L", ";
}

void zcTreeViewConfig::ClearConfig()
{
    // The table holds raw owning pointers, so the items are deleted before the map is emptied. An
    // item may therefore stand in the table only once.
    for (auto& [elem, items] : m_DisplayItems)
        for (zcElemDisplayItem* item : items)
            delete item;
    m_CollapseSet.clear();
    m_HideChildrenSet.clear();
    m_DisplayItems.clear();
}

std::set<std::wstring> zParseAutoCollapseNames(const std::wstring& value)
{
    std::set<std::wstring> names;
    if (value.empty())
        return names;
    std::wstring text = value;
    // Every separator is turned into one carriage return, so a single split is enough. The empty
    // pieces that neighbouring separators leave are dropped below: "b; a,,b" gives a and b.
    for (const wchar_t* sep : {L"\n\r", L"\r\n", L"\n", L",", L";"})
        zStrReplaceW(text, sep, L"\r");
    std::vector<std::wstring> pieces;
    zStrTokW(text, pieces, L"\r");
    for (std::wstring& piece : pieces)
    {
        zStrTrim(piece);
        if (!piece.empty())
            names.insert(piece);
    }
    return names;
}

void zReinitTreeConfig(zcTreeViewConfig& config, zcDocument* doc)
{
    config.InitTreeConfig(doc);
    if (!doc)
        return;
    const zcProperties* props = doc->GetProperties();
    zcDTD* dtd = doc->GetDTD();
    if (props && dtd)
    {
        // The set keeps element pointers taken from this document's structure, so the settings
        // must be filled again before they serve another document.
        for (const std::wstring& name : zParseAutoCollapseNames(props->GetString(L"TreeView", L"AutoCollapseElements", L"")))
            if (const zcElement* elem = dtd->FindElementByName(name.c_str()))
                config.m_CollapseSet.insert(elem);
    }
    // Built-in rule sets keyed on a document's title: this program ships none, so a document's
    // own settings alone decide how its tree looks.
}

void zAddBuiltInAttributeDisplayItems(zcDocument*, zcElemDisplayTable&)
{
    // No built-in rule sets ship (see zReinitTreeConfig).
}
