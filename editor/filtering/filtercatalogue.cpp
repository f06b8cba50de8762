/*
 * Turns a document's structure definition, its users and the Lua scripts found on disk into a
 * numbered list of filters and a tree that groups them by category. The script list is gathered
 * first and handed to Recreate, which expects Delete to have run. Recreate sends its filters
 * through AddFilter, which appends to m_aConditions and hangs a tree item carrying the same
 * number. As that number is a list position, removing a condition shifts the later ones and the
 * tree must be renumbered. m_nBuilt marks where the built conditions end and temporary user
 * filters begin.
 */
#include "editor/filtering/filtercatalogue.h"

#include <algorithm>
#include <deque>
#include <set>

#include "editor/filtering/filterconditions.h"
#include "editor/filtering/markupcheck.h"
#include "quendle/base/assert.h"
#include "quendle/base/log.h"
#include "quendle/filter/combine.h"
#include "quendle/filter/docfilters.h"
#include "quendle/filter/dtdvalidate.h"
#include "quendle/filter/elementfilters.h"
#include "quendle/filter/nodefilter.h"
#include "quendle/filter/patternfilters.h"
#include "quendle/filter/reffilters.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/modeldefs.h"
#include "quendle/model/user.h"
#include "quendle/text/path.h"

namespace
{
// Appends to `out` without clearing it, so successive calls gather several folders in call order.
void AddScripts(const std::wstring& folder, bool elementQuery, const char* message,
                std::vector<zsLuaFilterScript>& out)
{
    std::vector<std::wstring> files;
    zFindAllFilesW(folder, L"*.lua", files, false);
    for (const std::wstring& file : files) {
        moLogN("FILTER:");
        moLog(L"%s \"%ls\"", message, file.c_str());
        out.push_back({file, elementQuery});
    }
}

// Lets a name that contains the separator stay one step of a path: "a/b" becomes "a\/b". Other
// characters are copied as they are.
std::wstring EscapeStep(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (c == L'/')
            out += L'\\';
        out += c;
    }
    return out;
}

/// Non-special elements that are not groups, then the non-special groups.
std::vector<zcElement*> ElementsThenGroups(zcDTD* dtd)
{
    // Two lists keep the definition's order inside both halves; sorting one list by kind would
    // need a stable sort for the same result.
    std::vector<zcElement*> elements, groups;
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
        zcElement* e = dtd->GetElement(i);
        if (!e || zIsSpecialElement(e->GetID()))
            continue;
        (e->IsGroup() ? groups : elements).push_back(e);
    }
    elements.insert(elements.end(), groups.begin(), groups.end());
    return elements;
}
} // namespace

// The order of the result matters: Recreate adds the script filters in this order, so it decides
// their condition numbers. Plain filters come before element queries, and the program's scripts
// before the user's.
std::vector<zsLuaFilterScript> zFindLuaFilterScripts(const std::wstring& appPath, const std::wstring& userDocuments,
                                                     const std::wstring& appName)
{
    std::vector<zsLuaFilterScript> out;
    const std::wstring program = zPathCombineW(appPath, L"Plugins");
    for (const bool query : {false, true}) {
        const std::wstring folder = zPathCombineW(program, query ? L"ElementQueries" : L"Filters");
        if (zFolderExists(folder))
            AddScripts(folder, query, query ? "ADD LUA_FILTER (ElementQuery):" : "ADD LUA_FILTER:", out);
    }
    // The program's scripts already found are still returned when the user has no documents
    // folder.
    if (userDocuments.empty() || !zFolderExists(userDocuments))
        return out;
    const std::wstring plugins = zPathCombineW(zPathCombineW(userDocuments, appName), L"Plugins");
    if (!zFolderExists(plugins))
        return out;
    for (const bool query : {false, true}) {
        const std::wstring folder = zPathCombineW(plugins, query ? L"ElementQueries" : L"Filters");
        if (!zFolderExists(folder))
            continue;
        moLogN("FILTER:");
        moLog(L"Iterating folder:%ls", folder.c_str());
        AddScripts(folder, query,
                   query ? "ADD LUA_FILTER (UserDocuments) ElementQuery:" : "ADD LUA_FILTER (UserDocuments):", out);
    }
    return out;
}

// Only the documents folder has to exist. The Plugins part may still be missing, as
// zInstallLuaFilter creates the tree before copying.
std::wstring zLuaFilterInstallFolder(const std::wstring& userDocuments, const std::wstring& appName,
                                     zeLuaFilterKind kind)
{
    if (userDocuments.empty() || !zFolderExists(userDocuments))
        return {};
    const std::wstring plugins = zPathCombineW(zPathCombineW(userDocuments, appName), L"Plugins");
    return zPathCombineW(plugins, kind == zeLuaFilterKind::ElementQuery ? L"ElementQueries" : L"Filters");
}

std::wstring zInstallLuaFilter(const std::wstring& script, const std::wstring& folder)
{
    const std::wstring name = zFilenameGetNameWithoutPath(script);
    // The folder is created last in this test, so an empty folder or a script path without a file
    // name leaves nothing behind on disk.
    if (folder.empty() || name.empty() || !zEnsureFolderTreeExists(folder))
        return {};
    const std::wstring target = zPathCombineW(folder, name);
    return zCopyFile(script, target) ? target : std::wstring();
}

// Leaves the catalogue as newly constructed, so it can be called repeatedly and Recreate can
// follow. Filter pointers handed out earlier dangle afterwards, except the tagged one, which
// belongs to the caller.
void zcFilterCatalogue::Delete()
{
    // The tree goes before the filters because its items point to them. The user category is part
    // of this tree, so its pointer is cleared along with the root.
    delete m_pRootItem;
    m_pRootItem = nullptr;
    m_pUserFiltersCategory = nullptr;
    m_pTagged = nullptr;
    for (const Condition& c : m_aConditions)
        if (c.bOwned)
            delete c.pFilter;
    m_aConditions.clear();
    m_nBuilt = 0;
}

zcTreeItem_FilterCondition* zcFilterCatalogue::AddFilter(zcFilter* filter, int level, zcTreeItem* parent)
{
    if (ZSOFTASSERT(filter != nullptr, "pFilter!=NULL"))
        return nullptr;
    // Ownership is decided by comparing with m_pTagged, which is why Recreate stores that pointer
    // before adding the tagged filter. Any other filter is deleted by the catalogue.
    m_aConditions.push_back({filter, level, filter != m_pTagged});
    if (!parent)
        parent = m_pRootItem;
    // Without a root the filter is still listed and owned; a null result here does not hand it
    // back to the caller.
    if (!parent)
        return nullptr;
    auto* item = new zcTreeItem_FilterCondition;
    // The filter was just appended, so its number is the new size less one: the first filter gets
    // 0.
    item->Init(static_cast<int>(m_aConditions.size()) - 1, filter);
    parent->AddChild(item);
    return item;
}

// A linear search by pointer, not by content: two filters that test the same thing are different
// conditions.
int zcFilterCatalogue::FindFilter(const zcFilter* filter) const
{
    for (size_t i = 0; i < m_aConditions.size(); ++i)
        if (m_aConditions[i].pFilter == filter)
            return static_cast<int>(i);
    return -1;
}

// The order of the blocks below fixes the condition numbers and the order within the tree.
// Inserting a filter in the middle shifts the number of everything after it. Delete must come
// first, since the root pointer is overwritten and the list is appended to.
void zcFilterCatalogue::Recreate(zcDocument* doc, zcFilter* tagged, const std::vector<zsLuaFilterScript>& scripts)
{
    m_pRootItem = new zcTreeItem_Category(nullptr, L"Root", 0);
    m_pTagged = tagged;
    if (tagged)
        AddFilter(tagged, 0, nullptr);
    for (zcFilter* f : std::initializer_list<zcFilter*>{
             new zcFilterNeverMatch, new zcFilterAlwaysMatch, new zcFilterTrue, new zcFilterHasNoChildren,
             new zcFilterHasOneChild, new zcFilterIsEmpty, new zcFilterHasOneTextChild, new zcFilterElementTypeNodes,
             new zcFilterNodeGeneric(new zcConditionEmptyTextNode), new zcFilterNodeGeneric(new zcConditionIsFirstChild),
             new zcFilterNodeGeneric(new zcConditionIsLastChild), new zcFilterNodeGeneric(new zcConditionNoSiblings)})
        AddFilter(f, 0, nullptr);

    // Without a document or definition the element, attribute and list loops add nothing, but
    // their categories are still created.
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    const std::vector<zcElement*> elementsThenGroups = dtd ? ElementsThenGroups(dtd) : std::vector<zcElement*>();

    auto* hasElement = new zcTreeItem_Category(m_pRootItem, L"Has/is element:", 0);
    AddFilter(new zcFilterText, 0, hasElement);
    for (zcElement* e : elementsThenGroups)
        AddFilter(new zcFilterElement(e), 0, hasElement);

    auto* notElement = new zcTreeItem_Category(m_pRootItem, L"Is-not-element:", 1);
    for (zcElement* e : elementsThenGroups)
        if (!e->IsGroup())
            AddFilter(new zcFilterNotElement(e), 0, notElement);

    auto* attrEmpty = new zcTreeItem_Category(m_pRootItem, L"Attribute-is-empty:", 1);
    // Walks the definition's own order, so groups and elements are mixed here, unlike in the
    // categories that use elementsThenGroups.
    if (dtd)
        for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
            zcElement* e = dtd->GetElement(i);
            if (!e || zIsSpecialElement(e->GetID()))
                continue;
            for (unsigned a = 0; a < e->GetNumAttributes(); ++a)
                AddFilter(new zcFilterAttribute(e, e->GetAttribute(a), true), 0, attrEmpty);
        }

    // The first two elements (the dictionary and the section) are left out here.
    auto* attrValue = new zcTreeItem_Category(m_pRootItem, L"Attribute-has-value:", 0);
    if (dtd)
        for (unsigned i = 2; i < dtd->GetNumElements(); ++i) {
            zcElement* e = dtd->GetElement(i);
            // The test on `e` sits in the loop condition, so a missing element gives no pass and
            // is not dereferenced.
            for (unsigned a = 0; e && a < e->GetNumAttributes(); ++a)
                AddFilter(new zcFilterAttribute(e, e->GetAttribute(a)), 0, attrValue);
        }

    auto* refs = new zcTreeItem_Category(m_pRootItem, L"Cross-references:", 0);
    AddFilter(new zcFilterReferenced, 0, refs);
    AddFilter(new zcFilterNonBidirectionalReferences, 0, refs);
    AddFilter(new zcFilterEmptyRef, 0, refs);
    AddFilter(new zcFilterSenseRef, 0, refs);
    // The same filter class is used twice with one flag set on each, so that errors in entry and
    // sense references can be ticked separately.
    auto* refEntries = new zcFilterRefError;
    refEntries->m_bCheckEntries = true;
    AddFilter(refEntries, 0, refs);
    auto* refSenses = new zcFilterRefError;
    refSenses->m_bCheckSenses = true;
    AddFilter(refSenses, 0, refs);
    auto* refTypes = new zcTreeItem_Category(refs, L"Cross-reference type occurrences:", 0);
    // Type 0 stands apart from the definition's types, so this condition is there even without a
    // definition.
    AddFilter(new zcFilterRefType(0, L"x->y : -"), 0, refTypes);
    for (int i = 0; dtd && i < dtd->GetNumCrossRefTypes(); ++i)
        if (zcRefType* type = dtd->GetCrossRefTypeByIndex(static_cast<unsigned>(i)))
            AddFilter(new zcFilterRefType(static_cast<moID>(type->GetID()), std::wstring(L"x->y : ") + type->GetName()), 0,
                      refTypes);

    AddFilter(new zcFilterHomographs, 0, nullptr);
    AddFilter(new zcFilterMarkup, 0, nullptr);

    auto* lists = new zcTreeItem_Category(m_pRootItem, L"Lists:", 0);
    for (unsigned i = 0; dtd && i < dtd->GetNumLists(); ++i) {
        zcAttrList* list = dtd->GetAttrList(i);
        if (!list)
            continue;
        // The list's own item becomes the parent of its values. Their level of 1 mirrors that
        // nesting: a list with three values adds four conditions, one at level 0 and three at
        // level 1.
        zcTreeItem* listItem = AddFilter(new zcFilterList(list), 0, lists);
        for (unsigned k = 0; k < list->GetNumItems(); ++k)
            AddFilter(new zcFilterList(list, list->GetItemID(k)), 1, listItem);
    }

    AddFilter(new zcFilterFirstChild, 0, nullptr);
    AddFilter(new zcFilterLastChild, 0, nullptr);

    auto* hasChild = new zcTreeItem_Category(m_pRootItem, L"Element->HasChildOfType:", 0);
    AddElementChildConditions(doc, hasChild);

    auto* hasParent = new zcTreeItem_Category(m_pRootItem, L"Element->HasParentOfType:", 0);
    for (zcElement* e : elementsThenGroups)
        AddFilter(new zcFilterHasParent(e), 0, hasParent);

    auto* checks = new zcTreeItem_Category(m_pRootItem, L"Error checks:", 0);
    AddFilter(new zcFilterMissingFile, 0, checks);
    AddFilter(zNewFilterAdjacentTextNodes(), 0, checks);
    AddFilter(new zcFilterMaskedReferences(doc, nullptr), 0, checks);
    AddFilter(new zcFilterMarkupOrBracketError, 0, checks);
    AddFilter(new zcFilterRedundantWhitespace, 0, checks);
    // The validation filter without a kind is the parent; the four kinds follow it at level 1, so
    // a single sort of structure error can be ticked.
    zcTreeItem* structure = AddFilter(new zcFilterDTDValidate, 0, checks);
    for (const int kind : {DTDVALIDATE_CHILDREN, DTDVALIDATE_ORDER, DTDVALIDATE_REQUIRED, DTDVALIDATE_PARSEERRORS})
        AddFilter(new zcFilterDTDValidate(kind), 1, structure);

    zcUserManager* users = doc ? doc->GetUserManager() : nullptr;
    // The category is left out altogether when there are no users, so code that walks the tree
    // cannot count on finding it.
    if (users && users->GetNumUsers() > 0) {
        auto* userCategory = new zcTreeItem_Category(m_pRootItem, L"User-management:", 0);
        for (const int kind : {8, 9}) {
            // User ID 0 makes the parent condition of the kind; the users follow below it at level
            // 1 with their own IDs.
            zcTreeItem* any = AddFilter(new zcFilterUser(users, kind, 0), 0, userCategory);
            for (unsigned u = 0; u < users->GetNumUsers(); ++u)
                AddFilter(new zcFilterUser(users, kind, users->GetUser(u)->GetID()), 1, any);
        }
    }

    AddFilter(new zcFilterDoubles, 0, nullptr);

    auto* lua = new zcTreeItem_Category(m_pRootItem, L"Lua script filters:", 0);
    for (const zsLuaFilterScript& script : scripts)
        AddFilter(new zcFilterLua(script.sPath, script.bElementQuery), 0, lua);

    AddFilter(new zcFilterMaskVisible(doc), 0, nullptr);
    // Created last and left empty, so that temporary filters get numbers after the built ones and
    // m_nBuilt can split the list.
    m_pUserFiltersCategory = new zcTreeItem_Category(m_pRootItem, L"User filters:", 0);
    // GetNumUserFilters subtracts this from the list size: with 500 built and 503 listed, three
    // are user filters. Built conditions must therefore be added above this line.
    m_nBuilt = m_aConditions.size();
}

// Adds parent-and-child conditions in three passes: element to reachable element, element to
// direct group, group to direct child. Keeping the passes apart lets a user test for a concrete
// child or for the group that allows it.
void zcFilterCatalogue::AddElementChildConditions(zcDocument* doc, zcTreeItem* category)
{
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (!dtd)
        return;
    // Drops null and repeated children while keeping the order of first appearance, which a set of
    // pointers would lose. That order becomes the order of the conditions.
    auto collectOnce = [](std::vector<zcElement*>& out, zcElement* e) {
        if (e && std::find(out.begin(), out.end(), e) == out.end())
            out.push_back(e);
    };
    auto addAll = [&](zcElement* parent, const std::vector<zcElement*>& children) {
        for (zcElement* child : children)
            AddFilter(new zcFilterElementChild(parent, child), 0, category);
    };
    std::vector<zcElement*> all;
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i)
        if (zcElement* e = dtd->GetElement(i); e && !zIsSpecialElement(e->GetID()))
            all.push_back(e);

    // Pass 0: every child type reachable through groups, breadth first. A group is expanded once
    // per element, so groups that contain each other end.
    for (zcElement* e : all) {
        if (e->IsGroup())
            continue;
        // Text is not an element, so it gets a condition with a null child and the text node type
        // instead of going through the search below.
        if (e->AllowsPCDATA())
            AddFilter(new zcFilterElementChild(e, nullptr, -1, 0, NODE_TEXTNODE), 0, category);
        std::vector<zcElement*> collected;
        std::deque<zcElement*> queue;
        // Holds groups only; repeated plain elements are caught by collectOnce.
        std::set<zcElement*> queued;
        for (unsigned c = 0; c < e->GetNumChildren(); ++c)
            if (zcElement* child = e->GetChild(c).pElement) {
                queue.push_back(child);
                if (child->IsGroup())
                    queued.insert(child);
            }
        // Example: an element has children b and group G, and G holds c and b. The queue starts as
        // b, G; b is collected, then G is opened and gives c, while its b is already there. The
        // result is b, c, and G itself is left to pass 1.
        while (!queue.empty()) {
            zcElement* next = queue.front();
            queue.pop_front();
            if (!next->IsGroup()) {
                collectOnce(collected, next);
                continue;
            }
            for (unsigned c = 0; c < next->GetNumChildren(); ++c) {
                zcElement* child = next->GetChild(c).pElement;
                if (!child)
                    continue;
                if (!child->IsGroup())
                    collectOnce(collected, child);
                else if (queued.insert(child).second)
                    queue.push_back(child);
            }
        }
        addAll(e, collected);
    }
    // Pass 1: the groups directly below each element.
    for (zcElement* e : all) {
        if (e->IsGroup())
            continue;
        std::vector<zcElement*> collected;
        // Looks one level down only; a group nested in another group is covered by pass 2 under
        // its own parent.
        for (unsigned c = 0; c < e->GetNumChildren(); ++c)
            if (zcElement* child = e->GetChild(c).pElement; child && child->IsGroup())
                collectOnce(collected, child);
        addAll(e, collected);
    }
    // Pass 2: everything directly below each group.
    for (zcElement* e : all) {
        if (!e->IsGroup())
            continue;
        std::vector<zcElement*> collected;
        for (unsigned c = 0; c < e->GetNumChildren(); ++c)
            collectOnce(collected, e->GetChild(c).pElement);
        addAll(e, collected);
    }
}

// Works in two stages: when the list is full it tries to drop one user filter, then checks the
// limit again before taking ownership. `dropped` can be true even if another step then refuses the
// filter, so it should be read whatever is returned.
zcFilter* zcFilterCatalogue::AddTemporaryUserFilter(std::unique_ptr<zcFilter> filter,
                                                    const std::function<bool(zcFilter*)>& inUse, bool* dropped)
{
    moLog(L"CSection::AddTemporaryUserFilter: %ls", filter ? filter->GetFilterString().c_str() : L"(none)");
    if (dropped)
        *dropped = false;
    if (!filter)
        return nullptr;
    if (m_aConditions.size() >= kMaxFilterConditions && m_pUserFiltersCategory) {
        // The oldest user filter nobody ticked or applied makes room.
        for (size_t i = 0; i < m_pUserFiltersCategory->GetNumChildren(); ++i) {
            // The cast relies on this category holding condition items only, which is what
            // AddFilter puts there. New ones are appended, so child 0 is the oldest.
            auto* item = static_cast<zcTreeItem_FilterCondition*>(m_pUserFiltersCategory->GetChild(i));
            zcFilter* old = item->GetFilter();
            // With an empty `inUse` function no filter counts as used and the oldest one goes.
            if (inUse && inUse(old))
                continue;
            const int number = FindFilter(old);
            // The filter pointer and its number were read beforehand, since the item is not to be
            // used after this. The item goes before the filter it points to.
            m_pUserFiltersCategory->DeleteChild(item);
            if (number >= 0) {
                delete old;
                m_aConditions.erase(m_aConditions.begin() + number);
                // Keeps m_nBuilt in step with the list, so that GetNumUserFilters stays right if
                // the removed condition lay in the built part.
                if (static_cast<size_t>(number) < m_nBuilt)
                    --m_nBuilt;
                // Conditions behind the gap moved down by one: after removing number 9990, the
                // former 9991 is 9990, and its item must say so.
                RenumberItems(m_pRootItem);
            }
            if (dropped)
                *dropped = true;
            // One removal makes room for one filter. Stopping also matters because the child
            // indexes have just changed.
            break;
        }
    }
    // Reached when all user filters are in use or there are none to drop. Recreate does not check
    // the limit, so built conditions alone can fill the catalogue. On return the unique_ptr
    // deletes the refused filter.
    if (m_aConditions.size() >= kMaxFilterConditions) {
        moLog(L"AddTemporaryUserFilter: refused, the catalogue holds %d conditions", static_cast<int>(m_aConditions.size()));
        return nullptr;
    }
    // Ownership passes from the unique_ptr to the list here; releasing it any earlier would leak
    // the filter on a refusal.
    zcFilter* adopted = filter.release();
    AddFilter(adopted, 0, m_pUserFiltersCategory);
    return adopted;
}

// Visits the whole tree, not just the user filters, and looks each filter up again from the start
// of the list. With 10000 conditions that is about 50 million comparisons, acceptable for a single
// removal but not inside a loop over many.
void zcFilterCatalogue::RenumberItems(zcTreeItem* item)
{
    if (!item)
        return;
    // Node type 1 marks a condition item and is what makes the cast valid; other nodes have no
    // number and are only passed through.
    if (item->GetNodeType() == 1) {
        auto* condition = static_cast<zcTreeItem_FilterCondition*>(item);
        condition->Init(FindFilter(condition->GetFilter()), condition->GetFilter());
    }
    for (size_t i = 0; i < item->GetNumChildren(); ++i)
        RenumberItems(item->GetChild(i));
}

// Searches depth first and builds the path from the target outwards, each ancestor putting its
// step in front on the way back. For a target "x/y" under "Lists:", `out` grows from "x\/y" to
// "Lists:/x\/y" and then "Root/Lists:/x\/y".
bool zBuildFilterConditionPath(const zcTreeItem* item, const zcFilter* target, std::wstring& out)
{
    if (!item)
        return false;
    bool found = false;
    // The loop does not stop at a match. If the filter hangs in several places, a later match
    // starts `out` afresh, so the last one in tree order wins.
    for (size_t i = 0; i < item->GetNumChildren(); ++i)
        if (zBuildFilterConditionPath(item->GetChild(i), target, out))
            found = true;
    if (item->GetNodeType() == 1) {
        zcFilter* filter = static_cast<const zcTreeItem_FilterCondition*>(item)->GetFilter();
        if (filter == target) {
            // Assigns instead of prepending, since the target ends the path. Steps are escaped
            // before joining, which keeps the separators themselves plain.
            out = EscapeStep(filter->GetFilterString());
            found = true;
        } else if (found && filter) {
            out = EscapeStep(filter->GetFilterString()) + L"/" + out;
        }
    } else if (found) {
        out = EscapeStep(static_cast<const zcTreeItem_Category*>(item)->GetName()) + L"/" + out;
    }
    return found;
}
