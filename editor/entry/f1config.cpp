/*
 * Fills the settings of an attribute panel from the application options and from its document.
 * zLoadF1Settings drives it: it empties the old state, adds the built-in heading items, then
 * passes each line of the rule property to Helper_AddAutoNewControls, which checks the names
 * against the document's DTD before adding a pair.
 */
#include "editor/entry/f1config.h"

#include <algorithm>

#include "Shared/options/options.h"
#include "editor/control/controller.h"
#include "editor/control/doccontroller.h"
#include "quendle/model/docinfo.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/strings.h"

void zcF1Config::InitF1Config(zcDocument* doc)
{
    // Cleared even when no document follows, because the attribute pointers and element IDs belong
    // to the previous one. The option values stay as they were in that case.
    m_HiddenAttributes.clear();
    m_WholeSubtreeElements.clear();
    m_OneBoxElements.clear();
    m_NewBoxes.clear();
    m_EmptyTextElements.clear();
    ClearHeadingItems();
    m_RowGroups.clear();
    m_pDocInfo = nullptr;
    if (!doc)
        return;
    GetAttrWindowOptions(zGetOptions());
    CController* controller = zGetController();
    if (CDocController* dc = controller ? controller->GetDocController(doc) : nullptr)
        m_pDocInfo = &dc->GetDocInfo();
}

void zcF1Config::ClearHeadingItems()
{
    // The table holds raw owning pointers, so the items are deleted before the map forgets them.
    for (auto& [elem, items] : m_HeadingItems)
        for (zcElemDisplayItem* item : items)
            delete item;
    m_HeadingItems.clear();
}

const zcDocDTDInfo* zcF1Config::GetDTDInfo() const
{
    return m_pDocInfo ? m_pDocInfo->GetDocDTDInfo() : nullptr;
}

void zcF1Config::GetAttrWindowOptions(const zcProperties* props)
{
    if (!props)
        return;
    const std::wstring g = L"/AttrWindow";
    m_bShowNewBoxes = props->GetBool(g, L"ShowNewBoxes", true);
    m_bGroupFields = props->GetBool(g, L"GroupFields", true);
    m_bBoldHeadings = props->GetBool(g, L"BoldHeadings", true);
    m_bBoldLabels = props->GetBool(g, L"BoldLabels", false);
    m_bShowFixedAttributes = props->GetBool(g, L"ShowFixedAttributes", false);
    m_bShowFixedScriptAttributes = props->GetBool(g, L"ShowFixedScriptAttributes", false);
    m_bEditNumberingAsLetters = props->GetBool(g, L"EditNumberingAsLetters", false);
    m_bShowHeadingHierarchy = props->GetBool(g, L"ShowHeadingHierarchy", false);
    m_nTextLabelWidth = std::clamp(props->GetInt(g, L"TextLabelWidth", 90), 30, 500);
}

bool Helper_AddAutoNewControls(zcF1Config& config, zcDocument* doc, const std::wstring& parentName,
                               const std::wstring& ruleIn)
{
    std::wstring rule = ruleIn;
    zStrTrim(rule);
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (rule.empty() || !dtd)
        return false;
    // A worked rule: "Entry/Sense:Type" splits at the slash into parent "Entry" and child part
    // "Sense:Type", which then splits at the colon into child "Sense" and attribute "Type". Blanks
    // around each name are trimmed.
    zcElement* parent = nullptr;
    std::wstring childPart = rule;
    const size_t slash = rule.find(L'/');
    if (slash != std::wstring::npos) {
        std::wstring name = rule.substr(0, slash);
        zStrTrim(name);
        childPart = rule.substr(slash + 1);
        parent = dtd->FindElementByName(name.c_str());
    }
    if (!parent && !parentName.empty())
        parent = dtd->FindElementByName(parentName.c_str());
    // zLoadF1Settings passes an empty parent name, so a property line without a slash ends here.
    if (!parent)
        return false;
    zStrTrim(childPart);
    std::wstring childName = childPart;
    std::wstring attrName;
    if (childPart.find(L':') != std::wstring::npos) {
        std::vector<std::wstring> tokens;
        size_t from = 0;
        for (;;) {
            const size_t colon = childPart.find(L':', from);
            tokens.push_back(childPart.substr(from, colon == std::wstring::npos ? std::wstring::npos : colon - from));
            if (colon == std::wstring::npos)
                break;
            from = colon + 1;
        }
        // "A:B:C" gives three tokens and is refused; a child part without a colon never gets here.
        if (tokens.size() != 2)
            return false;
        childName = zStrTrim(tokens[0]);
        attrName = zStrTrim(tokens[1]);
    }
    zcElement* child = dtd->FindElementByName(childName.c_str());
    if (!child || parent->GetChildIndexByID(child->GetID()) < 0)
        return false;
    moID attrID = 0;
    if (!attrName.empty()) {
        if (zcAttribute* attr = child->FindAttributeByName(attrName.c_str()))
            attrID = attr->GetID();
    }
    // The map entry is made only after all the checks, so a refused rule leaves no empty list
    // behind for its parent.
    auto& pairs = config.m_NewBoxes[parent->GetID()];
    const std::pair<moID, moID> pair(child->GetID(), attrID);
    if (std::find(pairs.begin(), pairs.end(), pair) != pairs.end())
        return false;
    pairs.push_back(pair);
    return true;
}

int zReadMaxRebuildTime(const zcProperties* props)
{
    const int ms = props ? props->GetInt(L"/AttrWindow", L"MaxRebuildTime", 6000) : 6000;
    // Zero and negative values mean the longest time, not none: 0 gives 60000, 6000 stays 6000,
    // and 70000 gives 60000.
    return ms <= 0 || ms > 60000 ? 60000 : ms;
}

void zLoadF1Settings(zcF1Config& config, zcDocument* doc)
{
    // Must come first: it deletes the heading items, including those added on the next lines.
    config.InitF1Config(doc);
    if (!doc || !doc->GetProperties())
        return;
    zAddBuiltInAttributeDisplayItems(doc, config.m_HeadingItems);
    std::wstring text = doc->GetProperties()->GetString(L"UserInterface", L"AutoNewEditControls", L"");
    std::wstring line;
    // Runs one step past the end, where a made-up "\r" closes the last line. For "A/B\r\nC/D" the
    // pair at 3 and 4 ends the first rule and index 8 ends the second. Empty lines reach the
    // helper, which ignores them.
    for (size_t i = 0; i <= text.size(); ++i) {
        const wchar_t c = i < text.size() ? text[i] : L'\r';
        if (c == L'\r' || c == L'\n') {
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
            Helper_AddAutoNewControls(config, doc, L"", line);
            line.clear();
        } else {
            line += c;
        }
    }
}
