/*
 * Builds the elements, attributes, order items and styles that smart references need, and reports
 * the styles used in a document as an HTML table. For the first task, zSmartRefRefusal is to be
 * asked before zCreateSmartRefStructure, which does not repeat its checks for privilege, database
 * lock and ID clashes. Creation looks up each piece before adding it, so a second run adds no
 * duplicates, though it sets the separators and the homonym styling again. For the report,
 * zCollectDocumentSmartStyles walks the node tree and zSmartStyleReportHTML turns the collected
 * rows into markup.
 */
#include "editor/tools/smartstyles.h"

#include <memory>

#include "Shared/editing/editgate.h"
#include "quendle/base/log.h"
#include "quendle/export/exportformatted.h"
#include "quendle/export/exportinfo.h"
#include "quendle/lua/luastate.h"
#include "quendle/io/io.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/modeldefs.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/text/escape.h"

namespace
{
// Given to newly created elements and also compared by zSmartRefRefusal with the names of existing
// ones, so renaming them here makes structures built earlier count as a clash.
const wchar_t* const kGroupName = L"_autogen_refgroup";
const wchar_t* const kRefName = L"_autogen_ref";

// Used only to look up the entry element and its attributes, whose order and style are copied to
// the references. Where a structure lacks them, the copying is skipped and the rest is still
// built.
constexpr moID kEntryElemID = 4;
constexpr moID kLemmaAttrID = 1;
constexpr moID kHomonymAttrID = 6;

// Finds the element by ID alone and returns it whatever its name is; the clash of names is caught
// beforehand in zSmartRefRefusal. A new element is also given an element style, which the later
// steps look up.
zcElement* EnsureElement(zcDocument* doc, zcDTD* dtd, moID id, const wchar_t* name)
{
    if (zcElement* e = dtd->GetElementByID(id))
        return e;
    auto* e = new zcElement(dtd);
    e->SetClass(NODE_NODE);
    e->SetID(id);
    e->SetName(name);
    dtd->AddElement(e);
    zAddStyleElement(doc, e, L"", -1, -1, -1, -1, -1, -1, L"", L"", L"", L"", L"", L"", L"", L"", L"");
    return e;
}

// The attribute is created first and gets its fixed ID afterwards, so that the next run finds it
// by that ID. The result can be null if creation fails, and the callers allow for that.
zcAttribute* EnsureAttribute(zcDocument* doc, zcElement* elem, moID id, const wchar_t* name)
{
    if (zcAttribute* a = elem->FindAttributeByID(id))
        return a;
    zcAttribute* a = zCreateAttribute(doc, elem, name, ATTRDEF_IMPLIED, ATTR_CDATA);
    if (a)
        a->SetID(id);
    return a;
}

// Only the texts placed before are emptied; those placed after and between are left as they are.
void ClearBefore(zcStyle* s)
{
    s->sBeforeO.clear();
    s->sBeforeG.clear();
    s->sBeforeI.clear();
}
} // namespace

// Returns the first reason that applies, or an empty text when creation may go ahead. It changes
// nothing itself.
std::wstring zSmartRefRefusal(zcDocument* doc, zcIO* io)
{
    if (!doc || !doc->GetDTD())
        return L"No dictionary with a structure is open.";
    if (!zUserHasPrivilege(100, doc))
        return L"Creating the smart-reference elements changes the dictionary's structure (DTD), which you do not have "
               L"the privilege to do; nothing was changed.";
    // Without an io there is no database lock to ask about, so the test is skipped.
    if (io && !io->CheckDocLock())
        return L"You must first lock the database before you can edit the DTD.";
    // An existing element with one of the two IDs is accepted if it also has the expected name,
    // which is the case after an earlier run. Under another name it belongs to something else and
    // must not be reused.
    for (const auto& [id, name] : {std::pair<moID, const wchar_t*>{kSmartRefGroupID, kGroupName}, {kSmartRefID, kRefName}})
        if (zcElement* e = doc->GetDTD()->GetElementByID(id); e && std::wstring(e->GetName()) != name)
            return L"The structure already has an element with ID " + std::to_wstring(id) + L", \"" + e->GetName() +
                   L"\", where the smart references need \"" + name + L"\"; nothing was changed.";
    return L"";
}

bool zCreateSmartRefStructure(zcDocument* doc)
{
    moLog("zCreateSmartRefElements");
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (!dtd)
        return false;
    zDTDStructureHasChanged(doc, true, nullptr);
    zcElement* group = EnsureElement(doc, dtd, kSmartRefGroupID, kGroupName);
    zcElement* ref = EnsureElement(doc, dtd, kSmartRefID, kRefName);
    zcAttribute* reftype = EnsureAttribute(doc, group, kSmartRefTypeAttrID, L"reftype");
    zcAttribute* refAttr = EnsureAttribute(doc, ref, kSmartRefRefAttrID, L"ref");
    zcAttribute* homnum = EnsureAttribute(doc, ref, kSmartRefHomnumAttrID, L"homnum");
    zcAttribute* sensenum = EnsureAttribute(doc, ref, kSmartRefSensenumAttrID, L"sensenum");
    const zcAttribute* own[] = {reftype, refAttr, homnum, sensenum};

    // Child relations, each once.
    std::vector<zcElement*> referenceElements;
    // The group can be placed under any element of the references class, so all of them are
    // gathered once and used again for each style set.
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i)
        if (zcElement* e = dtd->GetElement(i); e && e->GetClass() == NODE_REFERENCES)
            referenceElements.push_back(e);
    for (zcElement* e : referenceElements)
        if (e->GetChildIndexByID(kSmartRefGroupID) < 0)
            e->AddChildElement(group, CHILD_ZEROORMORE, 0);
    // Each group holds at most one reference element, while a references element can hold any
    // number of groups.
    if (group->GetChildIndexByID(kSmartRefID) < 0)
        group->AddChildElement(ref, CHILD_ZEROORONE, 0);

    zcElement* entry = dtd->GetElementByID(kEntryElemID);
    zcAttribute* homonym = entry ? entry->FindAttributeByID(kHomonymAttrID) : nullptr;
    for (unsigned s = 0; s < doc->GetNumStyleSets(); ++s) {
        zcStyles* set = doc->GetStyleSet(s);
        // A style set without an order is passed over entirely, so its styles are not set up
        // either.
        zcOrder* order = set ? set->GetOrder() : nullptr;
        if (!order)
            continue;
        // Order items and attribute styles, each once.
        for (zcElement* e : referenceElements)
            if (zcElementOrderItems* items = order->GetOrderElement(e); !items || items->FindIndexChild(group, 1) < 0)
                order->AddElementOrderChild(e, group, true);
        if (zcElementOrderItems* items = order->GetOrderElement(group); !items || items->FindIndexChild(ref, 1) < 0)
            order->AddElementOrderChild(group, ref, true);
        // Places that could not be created are null and skipped. reftype is the one attribute
        // owned by the group; the other three belong to the reference element.
        for (const zcAttribute* a : own) {
            if (!a)
                continue;
            zcElement* owner = a == reftype ? group : ref;
            auto* attr = const_cast<zcAttribute*>(a);
            if (zcElementOrderItems* items = order->GetOrderElement(owner); !items || items->FindIndexAttributePtr(a) < 0)
                order->AddElementOrderAttribute(owner, attr, true);
            if (!set->FindAttributeStyle(owner, a))
                set->AddStyle(new zcStyleAttribute(owner, attr));
        }

        // The homonym number shown (or hidden) and placed as the headword's.
        zcElementOrderItems* entryItems = entry ? order->GetOrderElement(entry) : nullptr;
        zcElementOrderItems* refItems = order->GetOrderElement(ref);
        // Everything in this block needs the homonym's place in the entry. If the entry's order
        // does not list it, the new attributes keep the order in which they were added.
        const int hom = entryItems ? entryItems->FindIndexAttribute(kHomonymAttrID) : -1;
        if (hom >= 0 && refItems && homnum) {
            int h = refItems->FindIndexAttributePtr(homnum);
            // Only hiding is carried over: a visible homonym number does not make a hidden one
            // visible here.
            if (h >= 0 && !entryItems->GetOrderItem(hom)->IsVisible())
                refItems->GetOrderItem(h)->SetVisible(false);
            const int lemma = entryItems->FindIndexAttribute(kLemmaAttrID);
            const int r = refAttr ? refItems->FindIndexAttributePtr(refAttr) : -1;
            // If the entry shows the homonym number before the headword, homnum is moved up to the
            // place of ref, one swap at a time so that the items between keep their order. With
            // ref at 0 and homnum at 2, the swaps are 2 with 1 and 1 with 0, which leaves homnum
            // at 0 and ref at 1. If homnum already comes first, the loop does not run.
            if (lemma >= 0 && hom < lemma && h > 0 && r >= 0)
                for (; h > r; --h)
                    refItems->SwopItems(h, h - 1);
        }

        if (zcStyleElement* st = set->FindElementStyle(group))
            st->sBetween = L", ";
        if (zcStyleAttribute* st = reftype ? set->FindAttributeStyle(group, reftype) : nullptr) {
            // Puts a space between the reference type and what follows it.
            st->sAfterO = L" ";
            ClearBefore(st);
        }
        if (zcStyleElement* st = set->FindElementStyle(ref))
            st->sBetween = L", ";
        for (zcAttribute* a : {refAttr, sensenum})
            if (zcStyleAttribute* st = a ? set->FindAttributeStyle(ref, a) : nullptr)
                ClearBefore(st);
        if (zcStyleAttribute* st = homnum ? set->FindAttributeStyle(ref, homnum) : nullptr) {
            // Clearing comes first, so that the number has no leading text even when the entry has
            // no homonym style to copy from.
            ClearBefore(st);
            if (zcStyleAttribute* from = homonym ? set->FindAttributeStyle(entry, homonym) : nullptr) {
                st->sBeforeO = from->sBeforeO;
                st->sBeforeI = from->sBeforeI;
                st->sAfterO = from->sAfterO;
                st->sAfterI = from->sAfterI;
                // Font, size, superscript and subscript are copied only where the homonym's style
                // sets them itself; otherwise homnum keeps its own value.
                if (!from->sFont.empty())
                    st->sFont = from->sFont;
                if (from->fSize > 0)
                    st->fSize = from->fSize;
                if (from->nSup != STYLE_INHERIT)
                    st->nSup = from->nSup;
                if (from->nSub != STYLE_INHERIT)
                    st->nSub = from->nSub;
            }
        }
    }
    doc->SetDirty();
    moLog("DONE");
    return true;
}

// ---- the smart-style report ---------------------------------------------------------------

namespace
{
// Adds one row for an element, or for one of its attributes when attr is given. The stored style
// is shown unless a modifier runs and returns a changed copy; that copy is owned here and lives
// until the row has been built.
void AddStyleRow(zsSmartStyleReport& report, zcNode* node, zcAttribute* attr, const zcStyle& stored,
                 bool runModifiers, std::set<std::wstring>& failed)
{
    const zcStyle* shown = &stored;
    std::unique_ptr<zcStyle> copy;
    if (runModifiers && stored.HasLuaModifier()) {
        const std::wstring key = zcExportFormatted::ModifierKey(node, attr);
        // The key identifies the modifier that failed. Once it is in the set, the modifier is not
        // run again for later nodes and its warning appears once, not for each node that uses it.
        if (!failed.count(key)) {
            std::wstring error;
            copy = zRunStyleModifier(stored, node, error);
            if (!error.empty()) {
                failed.insert(key);
                moLogVisibleWarningStr(key + L" " + error);
            }
            if (copy)
                shown = copy.get();
        }
    }
    // The order of these eight cells must match the header row in zSmartStyleReportHTML.
    report.rows.insert({node->GetElementName(), attr ? std::wstring(attr->GetName()) : std::wstring(),
                        shown->sBeforeI, shown->sBeforeO, shown->sAfterI, shown->sAfterO, shown->sBetween,
                        shown->sHTMLStyle});
}
}  // namespace

// Visits the children before the node itself and passes the same report and set of failures down,
// so that one failure counts for the whole walk. Text nodes give no rows, and neither does a node
// without an element.
void zCollectSmartStyles(zcNode* node, zsSmartStyleReport& report, const zcStyles* styles, bool runModifiers,
                         std::set<std::wstring>& failed)
{
    if (!node || node->IsClass(NODE_TEXTNODE))
        return;
    for (int i = 0; i < node->GetNumChildren(); ++i)
        zCollectSmartStyles(node->GetChild(i), report, styles, runModifiers, failed);
    zcElement* elem = node->GetElement();
    if (!elem || !styles)
        return;
    if (const zcStyleElement* style = styles->FindElementStyle(elem))
        AddStyleRow(report, node, nullptr, *style, runModifiers, failed);
    // Goes by the attributes that the element defines, not by the values set on the node, so a
    // style is listed even where the attribute is empty.
    for (unsigned a = 0; a < elem->GetNumAttributes(); ++a)
        if (zcAttribute* attr = elem->GetAttribute(a))
            if (const zcStyleAttribute* style = styles->FindAttributeStyle(elem, attr))
                AddStyleRow(report, node, attr, *style, runModifiers, failed);
}

zsSmartStyleReport zCollectDocumentSmartStyles(zcDocument* doc)
{
    zsSmartStyleReport report;
    if (!doc || !doc->GetDictionary())
        return report;
    // Has to stay alive during the whole walk, since modifiers run inside it; it ends when the
    // function returns.
    zcPreviewExportScope preview;
    // The answer is kept in the report, because the HTML has to say whether the table shows
    // modified or stored styles.
    report.bModifiersRan = zIsDocumentTrusted(doc);
    std::set<std::wstring> failed;
    zCollectSmartStyles(doc->GetDictionary(), report, doc->GetCurrentStyles(), report.bModifiersRan, failed);
    return report;
}

std::wstring zSmartStyleReportHTML(const zsSmartStyleReport& report)
{
    std::wstring html = L"<html><body>";
    if (!report.bModifiersRan)
        html += L"<p>The document's scripts are not trusted, so its smart-style modifiers did not run: the table "
                L"shows the styles as stored.</p>";
    html += L"<table border=2px><tr><td>Element</td><td>Attribute</td><td>BeforeI</td><td>BeforeO</td><td>AfterI</td>"
            L"<td>AfterO</td><td>Between</td><td>CSS</td></tr>";
    for (const zsSmartStyleRow& row : report.rows) {
        html += L"<tr>";
        // The cells hold text from the document's styles, which may itself contain markup.
        // Escaped, a before text such as <b> is shown literally and does not make the rest of the
        // table bold.
        for (const std::wstring& cell : row)
            html += L"<td>" + zEscapeHTMLChars(cell) + L"</td>";
    }
    html += L"</table></body></html>";
    return html;
}
