/*
 * Builds the context menu of a tree node as plain data, appending numbered items, submenus and
 * command groups in display order. Numbered items carry only an id, while the rows of command
 * groups carry their own target or callback. Two questions stay apart: the build, editor or
 * reader, decides whether editing items exist at all, and the user's rights decide whether many of
 * them are enabled. Terms for the text commands are gathered in one zsTerms while the element and
 * text branches run, and become submenus only after both.
 */
#include "editor/entry/nodemenu.h"

#include <algorithm>
#include <cmath>

#include "Shared/editing/editgate.h"
#include "Shared/editing/fields.h"
#include "Shared/editing/structure.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "Shared/textcommands/textcommands.h"
#include "editor/control/commandmenus.h"
#include "editor/control/subentries.h"
#include "editor/entry/nodeclipboard.h"
#include "editor/entry/nodedelete.h"
#include "editor/entry/nodeedit.h"
#include "editor/entry/nodemoves.h"
#include "editor/shell/menulayout.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/filter/nodefilter.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/noderef.h"
#include "quendle/model/query.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/format.h"

namespace
{
// A null bitmap becomes an empty string, so callers pass nullptr for an item without a picture.
// The name is stored bare, unlike the icons of command rows, which get their full path from Icon.
zsNodeMenuItem Item(int id, const std::wstring& label, const wchar_t* bitmap, bool enabled = true,
                    const std::wstring& help = L"")
{
    zsNodeMenuItem item;
    item.nID = id;
    item.sLabel = label;
    item.sBitmap = bitmap ? bitmap : L"";
    item.bEnabled = enabled;
    item.sHelp = help;
    return item;
}

zsNodeMenuItem Separator()
{
    zsNodeMenuItem item;
    item.eKind = zsNodeMenuItem::SEPARATOR;
    return item;
}

// The rows are taken by value and moved in, so a caller that is done with its list should hand it
// over with std::move to spare copying every row.
zsNodeMenuItem Commands(const std::wstring& title, std::vector<zsCommandNode> commands)
{
    zsNodeMenuItem item;
    item.eKind = zsNodeMenuItem::COMMANDS;
    item.sLabel = title;
    item.aCommands = std::move(commands);
    return item;
}

std::wstring Icon(const wchar_t* name)
{
    return g_sDataPath + L"/Images/Menu/" + name;
}

/// An item calling a named interface; while the interface is not registered in this version, an
/// item that says so when chosen.
zsCommandNode Call(const char* iface, const std::string& method, const std::wstring& label,
                   std::vector<std::wstring> args, const wchar_t* icon = nullptr)
{
    zsCommandNode node;
    // The interface is looked up while the menu is being built, not when the row is chosen. An
    // interface registered after that has no effect on this menu; the next one built picks it up.
    if (zcInterface* target = zcInterfaceRegistry::FindNamedInterface(iface)) {
        node = zsCommandNode(label, target, method, std::move(args));
    } else {
        node.m_sLabel = label;
        // The label is captured by value because the callback runs after this function has
        // returned, when a reference to the parameter would dangle.
        node.m_pfnCallback = [label] { zMessageBox(zNotInThisVersionText(label)); };
    }
    if (icon)
        node.SetIcon(Icon(icon));
    return node;
}

// Takes the document, which the builder already has, and answers false in the reader without
// asking for the user's right. The result is used to enable items, not to decide whether they
// appear.
bool MayEdit(zcDocument* doc)
{
#ifdef ZD_READER
    (void)doc;
    return false;
#else
    return zUserCanEditEntries(doc);
#endif
}

/// The terms of the text commands and, at the same positions, their language codes.
struct zsTerms
{
    std::vector<std::wstring> asTerms;
    std::vector<std::wstring> asCodes;
};

// Keeps the two lists the same length by pushing to both or to neither. Duplicates are judged by
// the term alone, so the first language code wins: "pain" added with "en" and then with "fr"
// leaves one row, under "en". The order of the calls therefore decides which language a repeated
// term gets.
void AddTerm(zsTerms& terms, const std::wstring& term, const std::wstring& code)
{
    if (!term.empty() && std::find(terms.asTerms.begin(), terms.asTerms.end(), term) == terms.asTerms.end()) {
        terms.asTerms.push_back(term);
        terms.asCodes.push_back(code);
    }
}

// Joins the text nodes below the node with nothing between them, so "ab" and "cd" in neighbouring
// elements give "abcd". The cast is valid because the search asks for text nodes only.
std::wstring TextOfDescendants(zcNode* node)
{
    std::vector<zcNode*> texts;
    node->FindDescendantsOfClassType(NODE_TEXTNODE, texts);
    std::wstring all;
    for (zcNode* t : texts)
        all += static_cast<zcText*>(t)->GetText();
    return all;
}

#ifndef ZD_READER
/// A node's own "xml:lang" (not inherited); "" when it has none.
std::wstring OwnXMLLang(const zcNode* node)
{
    // The const_cast is there because the attribute getter is called on a non-const node; nothing
    // is changed here. A null node and a missing attribute both come back as an empty string.
    const wchar_t* value = node ? const_cast<zcNode*>(node)->GetAttributeSByName(L"xml:lang") : nullptr;
    return value ? std::wstring(value) : std::wstring();
}

/// The terms the document's kind gives a node: in a termbase, the value of the first term
/// attribute its element owns; in a dictionary, an entry's headword and the value of the first
/// special-type attribute of the node's element (an equivalent, in the language of the node or
/// else of another section); elsewhere an entry's headword.
void AddDocumentTerms(zsTerms& terms, zcDocument* doc, zcNode* node, const std::wstring& lang)
{
    zcElement* elem = node->GetElement();
    if (!doc || !elem)
        return;
    // A termbase is finished here whether or not a term was found: the return after the loop keeps
    // the headword and equivalent rules below from applying to it.
    if (zIsTermDocument(doc)) {
        if (const zcSpecialType* special = doc->FindSpecial(SPECIAL_TERM_TERM, false))
            for (const zcAttributeDesc& desc : special->aDesc)
                if (desc.elemID == elem->GetID()) {
                    // A description that names this element but an attribute the element does not
                    // own is passed over, and the search goes on. The first one that resolves ends
                    // it.
                    if (const zcAttribute* attr = elem->FindAttributeByID(desc.attrID)) {
                        AddTerm(terms, node->GetAttributeDisplayAsString(attr, L","), lang);
                        break;
                    }
                }
        return;
    }
    // Both tests come before the cast to zcEntry, which is unchecked.
    if (zIsEntryNode(node) && node->IsKindOfClass(NODE_ENTRY))
        AddTerm(terms, static_cast<zcEntry*>(node)->GetLemmaSignL(), lang);
    if (doc->GetDocumentType() != L"Zedra")
        return;
    zcLanguage* section = zGetNodeSection(node);
    if (!section)
        return;
    // Each description pairs an element with an attribute. Those for other elements or with an
    // attribute this element lacks are skipped, and the first usable one ends the loop, so a node
    // contributes at most one equivalent.
    for (const zcAttributeDesc& desc : section->m_aTEDesc) {
        if (desc.elemID != elem->GetID())
            continue;
        const zcAttribute* attr = elem->FindAttributeByID(desc.attrID);
        if (!attr)
            continue;
        {
            std::wstring code = OwnXMLLang(node);
            zcDictionary* dict = doc->GetDictionary();
            // The loop stops at the first code found. With sections "en" and "fr", an equivalent
            // in the "en" section that has no language of its own gets "fr", since the node's own
            // section is left out. If no other section has a code either, the term is added with
            // an empty one.
            for (int i = 0; code.empty() && dict && i < dict->GetNumLanguages(); ++i)
                if (dict->GetLanguage(i) != section)
                    code = OwnXMLLang(dict->GetLanguage(i));
            AddTerm(terms, node->GetAttributeDisplayAsString(attr, nullptr), code);
        }
        break;
    }
}
#endif

// Appends one item for each field that can be added below the node. An item's id is its index in
// the list plus Node_AddElement, and the add command looks that index up in the same list, so rows
// must not be filtered or reordered here: a field that may not be added now is disabled and keeps
// its place. The caller guarantees that the node has an element.
void AppendAddItems(std::vector<zsNodeMenuItem>& menu, zcDocument* doc, zcNode* node,
                    const zsNodeMenuSettings& settings)
{
    zcElement* elem = node->GetElement();
    const std::vector<zcFieldsList> list = zNodeAddFieldsList(doc, node);
    // With nothing to add and no text allowed, a single disabled item stands in for the list.
    // Where text is allowed, the text items above already fill this part of the menu.
    if (list.empty() && !elem->AllowsPCDATA()) {
        menu.push_back(Item(Node_AddElement, zTranslate("TREEVIEW_MENU_ADD"), L"Add.png", false));
        return;
    }
    const bool letters = zGetOptions() && zGetOptions()->GetBool(L"/TreeView", L"LetterShortcuts", false);
    // The lower bounds keep the paging sound for small or zero settings. A page size of 0 would
    // otherwise divide by zero in the remainder test below.
    const int first = std::max(14, settings.nFirstOverflow);
    const int page = std::max(1, settings.nPageSize);
    // Points at the list that receives the next item: first the menu itself, later the children of
    // the newest submenu. Once it has moved inward, nothing more may be pushed to an outer list
    // during this loop, because growing that list could move the submenu and leave the pointer
    // dangling.
    std::vector<zsNodeMenuItem>* current = &menu;
    bool multi = false;
    // The id range ends at Node_AddElementLast, so 256 items fit: index 0 is 10016 and index 255
    // is 10271. Further fields get no item, as their ids would run into those of other commands.
    const int count = std::min<int>((int)list.size(), 256);
    for (int i = 0; i < count; ++i) {
        const std::vector<zcField>& path = list[i].aFields;
        std::wstring label;
        // Step 0 is the start element itself and is left out of the label. A path of three steps,
        // say A, B, C, reads "B+C".
        for (size_t s = 1; s < path.size(); ++s)
            label += (s > 1 ? L"+" : L"") + std::wstring(path[s].pElement ? path[s].pElement->GetName() : L"");
        // One-step paths come first in the list, so a path of three steps right after one of two
        // marks the border between the groups. A separator goes there, and the items from then on
        // show the picture for adding several elements.
        if (i > 0 && path.size() == 3 && list[i - 1].aFields.size() == 2) {
            current->push_back(Separator());
            multi = true;
        }
        std::wstring prefix;
        // Indexes 0 to 8 get the keys 1 to 9. With letter shortcuts on, indexes 9 to 34 get A to
        // Z, but only before the overflow starts: with first at 14, the letters end at E for index
        // 13. Later items have no key of their own.
        if (i <= 8)
            prefix = zStrFormat(L"&%d ", i + 1);
        else if (i < first && letters && i <= 34)
            prefix = zStrFormat(L"&%c ", (wchar_t)(L'A' + (i - 9)));
        // Runs before the item is pushed, so the item that crosses the limit already lands in the
        // new submenu. Each further page nests inside the one before it: with first 14 and page
        // 20, submenus open at indexes 14, 34 and 54, each one level deeper.
        if (i >= first && (i - first) % page == 0) {
            zsNodeMenuItem more;
            more.eKind = zsNodeMenuItem::SUBMENU;
            more.sLabel = zTranslate("TREEVIEW_MENU_ADD_MORE");
            current->push_back(std::move(more));
            current = &current->back().aChildren;
        }
        // Only the first step of the path is tested against the node, since that is the element
        // that becomes its direct child. Reading path[1] relies on the trimmed list no longer
        // holding the start element's own path.
        current->push_back(Item(Node_AddElement + i,
                                prefix + zTranslate("TREEVIEW_MENU_ADD") + L": " + zEscapeMenuAmpersands(label),
                                multi ? L"AddMulti.png" : L"Add.png", zMayAddChildElement(node, path[1].pElement)));
    }
}

// Offers the elements that could stand in the node's place under its parent, then the item that
// removes the node but keeps its children. The parent is used without a test, so the caller must
// have made sure there is one.
void AppendReplaceItems(std::vector<zsNodeMenuItem>& menu, zcDocument* doc, zcNode* node)
{
    zcNode* parent = node->GetParent();
    menu.push_back(Separator());
    if (parent->GetElement()) {
        std::vector<zcFieldsList> list;
        zBuildFieldsList(list, parent->GetElement(), true, false, 1, nullptr);
        // With the superuser switch on, elements of the DTD that the parent does not list become
        // candidates too. The entry element and all ids up to ELEMID_SECTION stay out, and the
        // listed test prevents a second row for an element that is already there.
        if (zsSuperuserSettings::bAllowAddChildWithNoChildRelation && doc && doc->GetDTD()) {
            zcDTD* dtd = doc->GetDTD();
            for (unsigned e = 0; e < dtd->GetNumElements(); ++e) {
                zcElement* el = dtd->GetElement(e);
                const bool listed = std::any_of(list.begin(), list.end(), [el](const zcFieldsList& f) {
                    return f.aFields.size() == 2 && f.aFields[1].pElement == el;
                });
                if (el && el->GetID() != ELEMID_ENTRY && el->GetID() > ELEMID_SECTION && !listed) {
                    zcFieldsList f;
                    // Shaped like the paths from the field list builder, parent at depth 0 and
                    // element at depth 1, so that the trimming and the two-step test below treat
                    // both kinds alike.
                    f.aFields.push_back({parent->GetElement(), nullptr, 0});
                    f.aFields.push_back({el, nullptr, 1});
                    list.push_back(f);
                }
            }
        }
        zTrimAndReorderFieldsList(list);
        std::vector<zsCommandNode> replace;
        zcInterface* action = zcInterfaceRegistry::FindNamedInterface("NodeAction");
        for (const zcFieldsList& f : list) {
            zcElement* el = f.aFields.size() == 2 ? f.aFields[1].pElement : nullptr;
            // Drops deeper paths, the node's present element, for which a replacement would change
            // nothing, and whatever the structure rules do not let the parent take.
            if (!el || el == node->GetElement() || !zMayAddChildElement(parent, el))
                continue;
            zsCommandNode item(action, "ReplaceWith", el->GetName());
            // The node and the element travel as references, not as pointers, wrapped as variants
            // instead of the plain strings that rows made by Call use.
            item.m_aVariantArgs = {zcVariant(zNodeToReference(node)), zcVariant(zElementToReference(doc, el))};
            replace.push_back(std::move(item));
        }
        if (!list.empty())
            menu.push_back(Commands(L"Replace with  [try to keep attributes] [ADVANCED]", std::move(replace)));
    }
    menu.push_back(Item(Node_DeleteThisOnly,
                        L"Delete node only ('pull &rug' - keep children) [" + node->GetElementName() + L"]",
                        L"Dustbin.png"));
}

void AppendElementSubmenu(std::vector<zsNodeMenuItem>& menu, zcDocument* doc, zcNode* node)
{
    zsNodeMenuItem sub;
    sub.eKind = zsNodeMenuItem::SUBMENU;
    // A submenu normally needs no id. This one has it so that zFindNodeMenuItem can find it, as
    // that search also compares the ids of submenus.
    sub.nID = Node_ElementCommandsSubmenu;
    sub.sLabel = zTranslate("GENERIC_ELEMENT") + L"/Node";
    const bool dtd = zUserCanEditDTD(doc);
    const std::wstring styles = zTranslate("STYLES_TITLE") + L": ";
#ifndef ZD_READER
    sub.aChildren.push_back(
        Item(Node_Element_Styles_EditStyle, styles + zTranslate("TREEVIEW_MENU_EDIT_STYLE"), L"Styles.png", dtd));
    sub.aChildren.push_back(
        Item(Node_Element_Styles_ToggleVisible, styles + zTranslate("TREEVIEW_MENU_TOGGLE_VISIBLE"), nullptr, dtd));
    sub.aChildren.push_back(Separator());
#else
    (void)dtd;
    (void)styles;
#endif
    const wchar_t* const stats[] = {L"Details", L"Sibling Patterns", L"Child Values", L"Child Values [Left Of]",
                                    L"Child Values [Right Of]", L"Child Values [Between Instances of Same]"};
    // The position of a label fixes its command id, from 10285 for "Details" to 10290 for the last
    // one; "Child Values" at position 2 is 10287. The next id, 10291, is Node_Element_Filter, so a
    // seventh label would collide with it.
    for (int i = 0; i < 6; ++i)
        sub.aChildren.push_back(Item(Node_Element_Stats_Details + i, std::wstring(L"Statistics: ") + stats[i], nullptr));
    const std::wstring elemRef = zElementToReference(doc, node->GetElement());
    std::vector<zsCommandNode> commands;
    commands.push_back(Call("ElementCommand", "ChildValuesFiltered",
                            L"Statistics: Child values (filtered entries only)", {elemRef}, L"Statistics.png"));
    commands.push_back(Call("ElementCommand", "StatsElemDetailsTagged",
                            L"Statistics: Element details (tagged entries only)", {elemRef}, L"Tag.png"));
    // The empty nodes before and after keep the generated commands apart from the fixed rows
    // around them.
    commands.emplace_back();
    zGenerateCommandsNode(node, commands);
    commands.emplace_back();
    const std::wstring n = zNodeToReference(node), d = zDocumentToHandleText(doc);
    struct SCall
    {
        const char* sMethod;
        std::vector<std::wstring> aArgs;
        const wchar_t* sLabel;
        const wchar_t* sIcon;
    };
    // Several rows share the method FilterParserMatches. Their first argument picks the kind of
    // match, and a trailing word such as "UseDialog" selects a variant, so the order of the
    // arguments matters. A null icon leaves the row without a picture.
    const SCall calls[] = {
        {"FilterSimilar", {n}, L"Find/Filter all same/similar document sub-tree as this", L"Filter.png"},
        {"FilterSimilarChild2", {n}, L"Find/Filter all same/similar document sub-tree as this (1st 2 children)",
         L"Filter.png"},
        {"SimilarSubtreeStats", {n}, L"[stats/filters] Show similar document sub-tree stats/counts", L"Statistics.png"},
        {"SimilarSubtreeStatsFiltered", {n},
         L"[stats/filters] Show similar document sub-tree stats/counts (filtered entries only)", L"Statistics.png"},
        {"FilterParserMatches", {L"FindAllMatching", d, n},
         L"[parser-tools] Find/Filter entries with nodes of ANY type that match parser (possibly slower)", L"Filter.png"},
        {"FilterParserMatches", {L"FindAllMatchingOfType", d, n},
         L"[parser-tools] Find/Filter entries with all nodes of this type only that DO match parser", L"Filter.png"},
        {"FilterParserMatches", {L"FindAllOfTypeFailingToMatch", d, n},
         L"[parser-tools] Find/Filter entries with all nodes of this type only that do NOT match parser", L"Filter.png"},
        {"FilterParserMatches", {L"FindAllMatching", d, L"", L"UseDialog"},
         L"[parser-tools] Find/Filter entries with nodes of ANY type that match parser (possibly slower) (using dialog "
         L"box)",
         L"Filter.png"},
        {"FilterParserMatches", {L"FindAllMatchingOfType", d, n, L"UseDialog"},
         L"[parser-tools] Find/Filter entries with all nodes of this type matching parser (using dialog box)",
         L"Filter.png"},
        {"FilterParserMatches", {L"FindAllMatchingOfType", d, n, L"NoFilterAnalyzerOnly"},
         L"[beta] Load real-time parser analyzer for all nodes of this type only", nullptr},
        {"ReloadParserAnalyzerRules", {d}, L"[beta] RELOAD Real-time parser analyzer rules", nullptr},
    };
    for (const SCall& c : calls)
        commands.push_back(Call("controller", c.sMethod, c.sLabel, c.aArgs, c.sIcon));
    sub.aChildren.push_back(Commands(L"", std::move(commands)));
    sub.aChildren.push_back(Item(Node_zQuery, L"Run zQuery expression (XPath subset)", nullptr));
    sub.aChildren.push_back(Separator());
    sub.aChildren.push_back(
        Item(Node_Element_Filter, zTranslate("STATISTICS_FILTER") + L" (Find/Filter all instances of this element type)",
             nullptr));
    menu.push_back(std::move(sub));
}

/// The node statistics commands (the statistics report's interface).
std::vector<zsCommandNode> NodeStatsCommands(zcNode* node)
{
    const std::wstring n = zNodeToReference(node);
    std::vector<zsCommandNode> out;
    const std::pair<const wchar_t*, const wchar_t*> scopes[] = {
        {L"Subtree", L"this node's sub-tree"}, {L"Entry", L"this entry"}, {L"Section", L"this section"},
        {L"Document", L"the full document"},   {L"OtherSection", L"the other section"}};
    // All rows call one method; the scope word passed as second argument is what tells them apart.
    // It is an argument of the interface and not shown text, so it must not be translated along
    // with the label.
    for (const auto& [scope, label] : scopes)
        out.push_back(Call("NodeStats", "OccurringParentChild",
                           std::wstring(L"Statistics: occurring parent/child element types in ") + label, {n, scope},
                           L"Statistics.png"));
    return out;
}

void AppendEditActions(std::vector<zsNodeMenuItem>& menu, zcNode* node)
{
    const std::wstring n = zNodeToReference(node);
    std::vector<zsCommandNode> list;
    // The action is named by a string argument, so both merges go through the same interface
    // method and need no command id of their own.
    list.push_back(Call("NodeCommand", "DoNodeAction",
                        L"[action] Merge with next (move NEXT node's child elements to THIS node, then DELETE the "
                        L"NEXT node)",
                        {n, L"zcNodeActionMergeNext"}));
    list.push_back(Call("NodeCommand", "DoNodeAction",
                        L"[action] Merge with previous (add node's child elements to its PREVIOUS sibling, then "
                        L"DELETE the node)",
                        {n, L"zcNodeActionMergePrev"}));
    list.emplace_back();
    // Filled in by hand instead of through Call, which would look for an interface and, finding
    // none, attach the message about a missing feature.
    zsCommandNode cancel;
    cancel.m_sLabel = L"Cancel";
    cancel.m_sMethod = "nil";
    list.push_back(cancel);
    menu.push_back(Commands(L"[Edit actions]", std::move(list)));
}

void AppendRugInsert(std::vector<zsNodeMenuItem>& menu, zcNode* node)
{
    zcElement* elem = node->GetElement();
    std::vector<zsCommandNode> list;
    const std::wstring n = zNodeToReference(node);
    // Goes through the child elements that the element's definition lists, not the children the
    // node has now. The rows therefore appear for an empty node too, and each passes its element
    // by name.
    for (unsigned i = 0; i < elem->GetNumChildren(); ++i) {
        zcElement* child = elem->GetChildElement(i);
        if (!child)
            continue;
        zsCommandNode item = Call("NodeCommand", "AddChildRugInsert", child->GetName(), {n, child->GetName()});
        item.SetDescription(L"[beta] Rug-style insert");
        list.push_back(std::move(item));
    }
    menu.push_back(Commands(L"[beta] Add new child (rug-style insert under existing children)", std::move(list)));
}

void AppendTextCommandTerms(std::vector<zsNodeMenuItem>& menu, const zsTerms& terms)
{
    if (terms.asTerms.empty())
        return;
    menu.push_back(Separator());
    for (size_t i = 0; i < terms.asTerms.size(); ++i) {
        std::vector<zsCommandNode> list;
        zGenerateTextCommands(list, terms.asTerms[i], terms.asCodes[i]);
        // The title contains text from the document, so its ampersands are escaped. In "R&D" the
        // sign would otherwise be swallowed and D marked as the menu key.
        menu.push_back(Commands(zEscapeMenuAmpersands(zTextCommandMenuTitle(terms.asTerms[i], terms.asCodes[i])),
                                std::move(list)));
        // Hundreds of web and AI rows per term, of which a user opens one submenu or two.
        menu.back().bFillWhenOpened = true;
    }
}

void AppendTagCommands(std::vector<zsNodeMenuItem>& menu, zcInterface* tree)
{
    struct STag
    {
        const char* sMethod;
        const wchar_t* sArg;
        const wchar_t* sLabel;
    };
    // A row without a method stands for a gap between groups. For the MoveTagged rows, the
    // argument "true" marks the variants that also clear the tags after pasting; without it the
    // tags stay and the nodes can be pasted again.
    const STag tags[] = {
        {"TagNode", nullptr, L"Tag node as entry-subtree-tag [not entry tagging]"},
        {"UntagNode", nullptr, L"Untag node"},
        {"TagToEndOfRow", nullptr, L"Tag nodes from here to end of row (last sibling)"},
        {"TagToHere", nullptr, L"Tag nodes from first sibling until this node"},
        {"TagAllSiblings", nullptr, L"Tag node plus all siblings"},
        {"TagAllChildren", nullptr, L"Tag all child nodes"},
        {"ClearNodeTags", nullptr, L"Clear tagged nodes"},
        {nullptr, nullptr, nullptr},
        {"MoveTaggedAsChildren", L"true", L"Paste tagged nodes (as children) and clear tagged"},
        {"MoveTaggedAfter", L"true", L"Paste tagged nodes (after) and clear tagged"},
        {"MoveTaggedAsChildren", nullptr, L"Paste tagged nodes (as children)"},
        {"MoveTaggedAfter", nullptr, L"Paste tagged nodes (after)"},
    };
    std::vector<zsCommandNode> list;
    for (const STag& t : tags) {
#ifdef ZD_READER
        // The reader leaves out the rows that move nodes and keeps those that only tag. Searching
        // backwards from position 0 makes this a test for the prefix alone, and the null test has
        // to come first because a std::string cannot be built from null.
        if (t.sMethod && std::string(t.sMethod).rfind("MoveTagged", 0) == 0)
            continue;
#endif
        if (!t.sMethod) {
            list.emplace_back();
            continue;
        }
        zsCommandNode item(t.sLabel, tree, t.sMethod, t.sArg ? std::vector<std::wstring>{t.sArg}
                                                              : std::vector<std::wstring>{});
        if (std::string(t.sMethod) == "TagNode")
            item.SetIcon(Icon(L"Tag.png"));
        list.push_back(std::move(item));
    }
    menu.push_back(Commands(L"NodeTag Commands", std::move(list)));
}
} // namespace

std::wstring zNotInThisVersionText(const std::wstring& what)
{
    return what + L": not available in this version";
}

void zNodeMenuOverflow(double screenHeight, double menuItemHeight, int& firstOverflow, int& pageSize)
{
    // p is the number of rows that fit in three quarters of the screen height. A height of 1080
    // with rows of 20 gives 40.5, so the overflow starts at 27 and a page holds 40. A height of
    // 600 with rows of 24 gives 18.75, where the lower bound lifts the start from 5 to 14 and a
    // page holds 18. A row height of zero or less gives 14 and 1.
    const double p = menuItemHeight > 0 ? screenHeight * 0.75 / menuItemHeight : 0;
    firstOverflow = std::max(14, p - 13 > 0 ? (int)(p - 13) : 0);
    pageSize = std::max(1, (int)p);
}

// Searches depth first and returns the first match, or null. The pointer leads into the given menu
// and is valid only while that menu lives unchanged. A match may be disabled, such as the
// placeholder that uses Node_AddElement, so callers that run a command have to look at bEnabled as
// well.
const zsNodeMenuItem* zFindNodeMenuItem(const std::vector<zsNodeMenuItem>& menu, int id)
{
    for (const zsNodeMenuItem& item : menu) {
        if (item.eKind != zsNodeMenuItem::SEPARATOR && item.eKind != zsNodeMenuItem::COMMANDS && item.nID == id)
            return &item;
        if (const zsNodeMenuItem* found = zFindNodeMenuItem(item.aChildren, id))
            return found;
    }
    return nullptr;
}

std::vector<zsNodeMenuItem> zBuildNodeContextMenu(zcDocument* doc, zcNode* node, const zsNodeMenuSettings& settings)
{
    std::vector<zsNodeMenuItem> menu;
    // A null node and an error node both get an empty menu, and the code below can rely on a real
    // node.
    if (!node || node->IsClass(NODE_ERROR))
        return menu;
    const bool edit = MayEdit(doc);
    const bool entry = zIsEntryNode(node);
    zcElement* elem = node->GetElement();
    zsTerms terms;
#ifndef ZD_READER
    const bool editing = true;
#else
    const bool editing = false;
#endif
    // Element nodes take this branch. Text and CDATA nodes, which have no element, take the other
    // one, and in the reader neither runs.
    if (elem && editing) {
        if (elem->AllowsPCDATA()) {
            menu.push_back(Item(Node_AddText,
                                L"&0. " + zEscapeMenuAmpersands(zTranslate("TREEVIEW_MENU_ADD")) + L": New [" +
                                    zEscapeMenuAmpersands(zTranslate("TEXTNODE")) + L"] child",
                                L"Add.png", edit));
            menu.push_back(Item(Node_AddOrEditTextDlg, L"    Add/Edit 'text' child (using dialog)", L"Add.png", edit));
        }
        AppendAddItems(menu, doc, node, settings);
        zcNode* parent = node->GetParent();
        // The new text node becomes a sibling, so it is the parent's element that must allow text,
        // not the node's own.
        if (parent && parent->GetElement() && parent->GetElement()->AllowsPCDATA()) {
            menu.push_back(Separator());
            menu.push_back(Item(Node_InsertTextAfter, L"&T. Insert 'text' node after this node", L"Add.png", edit));
        }
        // These items appear only when the text or CDATA node is the sole child, so it is clear
        // which child would go.
        if (node->GetNumChildren() == 1 && node->GetChild(0)->IsClass(NODE_TEXTNODE)) {
            menu.push_back(Separator());
            menu.push_back(Item(Node_DeleteTextChild, L"Delete text child", L"Dustbin.png", edit));
        } else if (node->GetNumChildren() == 1 && node->GetChild(0)->IsClass(NODE_CDATA)) {
            menu.push_back(Separator());
            menu.push_back(Item(Node_DeleteCDATAChild, L"Delete CDATA child", L"Dustbin.png", edit));
        }
        // The parent is tested here because AppendReplaceItems uses it without a test of its own.
        if (settings.bFull && !entry && parent)
            AppendReplaceItems(menu, doc, node);
        if (!entry)
            AppendEditActions(menu, node);
        if (elem->GetNumChildren() > 0)
            AppendRugInsert(menu, node);
        // The command puts the node under a new node of the same element, so the element must be
        // allowed inside itself. The superuser switch offers the item even where it is not, and
        // the label then says that the rule is being overridden.
        const bool listsItself = elem->GetChildIndexByID(elem->GetID()) >= 0;
        if (!entry && (zsSuperuserSettings::bAllowAddChildWithNoChildRelation || listsItself))
            menu.push_back(Item(Node_MakeSubElement,
                                zTranslate("TREEVIEW_MENU_MAKE_SUBELEMENT") +
                                    (listsItself ? L"" : L" [superuser override]"),
                                nullptr, edit));
    } else if (!elem && editing) {
        // A disabled line that serves as a heading and names the kind of node. It borrows the id
        // Node_AddElement but can't be chosen.
        menu.push_back(Item(Node_AddElement, node->IsClass(NODE_CDATA) ? L"CDATA" : zTranslate("TEXTNODE"), nullptr,
                            false));
    }
    // Entries are left out here because they use the same two ids further down, where moving means
    // changing places with a homonym.
    if (!entry && editing) {
        menu.push_back(Separator());
        menu.push_back(Item(Node_MoveUp, zTranslate("TREEVIEW_MENU_MOVE_UP"), L"Up.png", zMayMoveUp(node)));
        menu.push_back(Item(Node_MoveDn, zTranslate("TREEVIEW_MENU_MOVE_DOWN"), L"Down.png", zMayMoveDown(node)));
    }
#ifndef ZD_READER
    if (elem && zIsSubentryLikeNode(node)) {
        menu.push_back(Separator());
        menu.push_back(Item(Node_PromoteCopy, L"Promote to main entry (copy)", L"Copy.png", zUserCanAddEntries(doc)));
        // Copying needs only the right to add entries. Moving also takes the node out of its
        // present entry and so needs the right to edit as well.
        menu.push_back(Item(Node_PromoteMove, L"Promote to main entry (move)", L"Cut.png",
                            zUserCanAddEntries(doc) && edit));
    }
#endif
    if (elem) {
        menu.push_back(Separator());
        menu.push_back(Commands(L"NODE COMMANDS, STATS ETC.", NodeStatsCommands(node)));
        if (settings.bFull) {
            AppendElementSubmenu(menu, doc, node);
            const std::wstring lang = zGetInheritedXMLLang(node);
#ifndef ZD_READER
            // The document's own terms go in first. If the attributes or the text repeat one of
            // them, AddTerm keeps the earlier row and its language code.
            AddDocumentTerms(terms, doc, node, lang);
#endif
            // This call fills the two lists directly instead of going through AddTerm, and they
            // have to stay the same length, because AppendTextCommandTerms reads both with one
            // index.
            zCollectTextCommandTermsFromAttributes(node, terms.asTerms, terms.asCodes);
            if (elem->AllowsPCDATA() && node->HasDescendantsOfClassType(NODE_TEXTNODE)) {
                // When the query result and the joined text are equal, the second call adds
                // nothing and the term has one submenu.
                AddTerm(terms, zQueryS(node, L"/"), lang);
                AddTerm(terms, TextOfDescendants(node), lang);
            }
        }
    }
    if (node->IsClass(NODE_TEXTNODE)) {
        zcConditionAdjacentTextNodes adjacent;
        if (editing && adjacent.match(node)) {
            menu.push_back(Separator());
            menu.push_back(Commands(L"", {Call("NodeCommand", "DoNodeAction",
                                               L"[beta] Auto-combine following adjacent text node",
                                               {zNodeToReference(node), L"zcNodeActionCombineAdjacentTextNodes"})}));
        }
        AddTerm(terms, static_cast<zcText*>(node)->GetText(), zGetInheritedXMLLang(node));
        zcNode* parent = node->GetParent();
        zcElement* pe = parent ? parent->GetElement() : nullptr;
        if (editing && pe) {
            std::vector<zsCommandNode> insert;
            // The chosen element will come between the parent and this text node. It must
            // therefore be one that the parent's element lists, and must itself allow text.
            for (unsigned i = 0; i < pe->GetNumChildren(); ++i) {
                zcElement* c = pe->GetChildElement(i);
                if (c && c->AllowsPCDATA())
                    insert.push_back(Call("NodeCommand", "DoNodeAction", c->GetName(),
                                          {zNodeToReference(node), L"InsertParent", c->GetName()}));
            }
            if (!insert.empty()) {
                menu.push_back(Separator());
                menu.push_back(Commands(L"[beta][NEW!] Insert parent", std::move(insert)));
            }
        }
    }
    // Stands after both branches because an element node and a text node collect their terms in
    // different places. With no terms, not even a separator is added.
    AppendTextCommandTerms(menu, terms);
    // The tag commands are calls on the tree's interface, so without a tree they are left out
    // together with the tree's own items.
    if (settings.pTree) {
        if (!settings.aTreeItems.empty())
            menu.push_back(Commands(L"", settings.aTreeItems));
        AppendTagCommands(menu, settings.pTree);
    }

    // The entry's own items.
    if (entry && node->IsKindOfClass(NODE_ENTRY) && editing) {
        auto* e = static_cast<zcEntry*>(node);
        zcLanguage* section = e->GetLanguage();
        // An entry with homonym number 0 gets no move items, not even disabled ones.
        if (section && e->GetHomNum() != 0) {
            menu.push_back(Separator());
            menu.push_back(Item(Node_MoveUp, zTranslate("TREEVIEW_MENU_MOVE_HOMONYM_UP"), L"Up.png", zMayMoveEntryUp(e)));
            menu.push_back(
                Item(Node_MoveDn, zTranslate("TREEVIEW_MENU_MOVE_HOMONYM_DOWN"), L"Down.png", zMayMoveEntryDown(e)));
        }
#ifndef ZD_READER
        // Holds only when the entry is its own top-level entry. A sub-entry gets none of these
        // items, neither for taking in tagged entries nor for being demoted.
        if (zGetNodeEntry(node, true) == e) {
            menu.push_back(Separator());
            menu.push_back(
                Item(Node_PasteEntriesAsSubentriesCopy, L"Copy tagged entries as subentries here", L"Copy.png", edit));
            menu.push_back(Item(Node_PasteEntriesAsSubentriesCut, L"Cut+Paste (move) tagged entries as subentries here",
                                L"Cut.png", edit));
            menu.push_back(Item(Node_DemoteToSubentry, L"Demote to subentry (convert this entry to a subentry)", nullptr,
                                edit, L"Demote this entry to a subentry on itself"));
            zsNodeMenuItem advanced;
            advanced.eKind = zsNodeMenuItem::SUBMENU;
            advanced.sLabel = zTranslate("GENERIC_ADVANCED");
            advanced.aChildren.push_back(Item(Node_DemoteTaggedToSubentries,
                                              L"[Advanced] Demote all tagged entries to subentries 'in-place'", nullptr,
                                              edit, L"Demote each tagged entry to a subentry on itself"));
            menu.push_back(std::move(advanced));
        }
#endif
    }
    // Stands outside the editor-only parts, so the item appears in the reader as well.
    if (node->IsKindOfClass(NODE_REFERENCES)) {
        menu.push_back(Separator());
        menu.push_back(Item(Ref_Edit, zTranslate("TREEVIEW_MENU_REFERENCES_EDIT"), nullptr));
    }
#ifndef ZD_READER
    zcLanguage* section = zGetNodeSection(node);
    if (section && node->IsSpecialType(section->m_aTEDesc)) {
        menu.push_back(Separator());
        zcNode* parent = node->GetParent();
        // Shown for every equivalent but enabled only if the DTD has a sense element and the
        // equivalent sits directly under a sense. The tests run from left to right, so the
        // document, its DTD and the parent are each known to exist before they are used.
        menu.push_back(Item(TE_MakeSense, zTranslate("TREEVIEW_MENU_MAKE_SEPARATE_SENSE"), nullptr,
                            edit && doc && doc->GetDTD() && doc->GetDTD()->CheckElementExists(ELEMID_SENSE) && parent &&
                                parent->GetElementTypeID() == ELEMID_SENSE,
                            zTranslate("TREEVIEW_MENU_MAKE_SEPARATE_SENSE2")));
    }

    // The clipboard and delete items, then the administration items.
    menu.push_back(Separator());
    // Cut, copy and paste each have a test of their own in the clipboard code, whereas the item
    // for pasting after the node combines its conditions here.
    menu.push_back(Item(Node_Cut, zTranslate("TREEVIEW_MENU_CUT"), L"Cut.png", zMayCut(node)));
    menu.push_back(Item(Node_Copy, zTranslate("TREEVIEW_MENU_COPY"), L"Copy.png", zMayCopy(node)));
    menu.push_back(Item(Node_Paste, zTranslate("TREEVIEW_MENU_PASTE"), L"Paste.png", zMayPaste(node)));
    // After an entry nothing can be pasted in its tree; elsewhere only what the clipboard holds.
    menu.push_back(Item(Node_PasteAfter, L"Paste [after]", L"Paste.png", edit && !entry && doc && doc->GetClipboard()));
    // zMayNotDelete answers true for a node that must stay, hence the negation. An entry gets no
    // delete item here, whatever the settings say.
    if (settings.bWithDelete && !entry)
        menu.push_back(Item(Node_Delete, zTranslate("TREEVIEW_MENU_DELETE"), L"Dustbin.png",
                            edit && !zMayNotDelete(node)));
    // The same right that zRunNodeCommand demands for these two ids. If one place changes, the
    // other has to follow, or the menu would show items that do nothing.
    if (zUserMayUseAdministrationSwitches(doc)) {
        menu.push_back(Separator());
        menu.push_back(Item(Node_AssignNewID, zTranslate("TREEVIEW_MENU_ADMIN_ASSIGN_ID"), nullptr, edit));
        menu.push_back(Item(Node_FixDuplicateIDsWithinEntry, L"Fix duplicate IDs within entry if present [beta]",
                            nullptr, edit));
    }
#endif
    return menu;
}
