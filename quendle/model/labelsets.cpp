/*
 * Checks the names and labels of label sets and mends them on request. For each list, MendNames
 * first makes the set names distinct, then MendLabels compares each set with the list's items, so
 * its messages already carry the mended names. The reference label sets come last and have only
 * their names checked. Without repair the same tests run, but only the messages and the result
 * come out.
 */
#include "quendle/model/labelsets.h"

#include <set>
#include <unordered_set>

#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/format.h"

namespace {

// The first of "<base>", "<base> 2", "<base> 3", ... that `taken` does not hold.
std::wstring FreeName(const std::wstring& base, const std::set<std::wstring>& taken)
{
    if (!base.empty() && !taken.count(base))
        return base;
    // Numbering starts at 2 because the plain base counts as the first; an empty base has no plain
    // form, so it starts at "Label set 1". The loop ends because `taken` is finite.
    for (int n = 2;; ++n) {
        std::wstring name = base.empty() ? L"Label set " + std::to_wstring(n - 1) : base + L" " + std::to_wstring(n);
        if (!taken.count(name))
            return name;
    }
}

// Gives each name of a group of sets a distinct, non-empty name; `what` names the group.
template <class GetName, class SetName>
bool MendNames(int count, GetName getName, SetName setName, const std::wstring& what, bool repair,
               std::vector<std::wstring>* messages)
{
    bool found = false;
    std::set<std::wstring> taken;
    for (int i = 0; i < count; ++i) {
        const std::wstring name = getName(i);
        if (!name.empty() && taken.insert(name).second)
            continue;
        found = true;
        // Names of later sets are avoided too, so a mended name never forces a rename further on.
        // With "Usage", "Usage", "Usage 2" the second set becomes "Usage 3", and the third keeps
        // its name.
        std::set<std::wstring> all = taken;
        for (int j = i + 1; j < count; ++j)
            all.insert(getName(j));
        const std::wstring fresh = FreeName(name, all);
        if (messages)
            messages->push_back(what + (name.empty() ? L": a label set without a name" : L": label set \"" + name + L"\" twice") +
                                (repair ? L", now \"" + fresh + L"\"" : L""));
        if (repair)
            setName(i, fresh);
        // The name the set now carries is recorded, so the next repeat gets another number.
        taken.insert(repair ? fresh : name);
    }
    return found;
}

// One list label set against its list's items.
bool MendLabels(zcAttrList* list, zcLabelSet* set, bool repair, std::vector<std::wstring>* messages)
{
    const std::wstring where = L"List \"" + std::wstring(list->GetName()) + L"\", label set \"" + set->GetName() + L"\"";
    std::vector<unsigned> ids;
    std::unordered_set<unsigned> items;
    for (unsigned i = 0; i < list->GetNumItems(); ++i) {
        ids.push_back((unsigned)list->GetItemID(i));
        items.insert(ids.back());
    }
    bool found = false;
    // The first label of each item is the one shown; a repeat and a label of no item go.
    std::vector<std::pair<unsigned, std::wstring>> kept;
    std::unordered_set<unsigned> seen;
    for (unsigned k = 0; k < set->GetNumLabels(); ++k) {
        const unsigned id = (unsigned)set->GetLabelIDFromIndex((int)k);
        if (items.count(id) && seen.insert(id).second) {
            kept.emplace_back(id, set->GetLabelByIndex((int)k));
            continue;
        }
        found = true;
        if (messages)
            messages->push_back(zStrFormat(items.count(id) ? L"%ls: a second label of item ID %u%ls"
                                                           : L"%ls: a label of item ID %u, which the list does not have%ls",
                                           where.c_str(), id, repair ? L", removed" : L""));
    }
    if (found && repair) {
        // The name is copied before Destroy and set again after it. The kept labels go back in
        // their old relative order; sorting them is left to the last step.
        const std::wstring name = set->GetName();
        set->Destroy();
        set->SetName(name.c_str());
        for (const auto& [id, text] : kept)
            set->AddLabel(id, text.c_str());
    }
    // When repairing, items before i all have a label by now, so the set holds at least i labels
    // and index i is a valid place to insert. For items 1, 2, 3 with labels 3, 1, the label of 2
    // goes in at index 1, giving 3, 2, 1, which the order check below then puts right.
    for (unsigned i = 0; i < list->GetNumItems(); ++i) {
        if (set->GetIndexFromID(ids[i]) >= 0)
            continue;
        found = true;
        const wchar_t* text = list->GetItemText(i);
        if (messages)
            messages->push_back(where + L": no label for item \"" + (text ? text : L"") + L"\"" +
                                (repair ? L", given the item's text" : L""));
        if (repair)
            set->InsertLabel(i, ids[i], text);
    }
    // The order is judged once the labels match the items one to one.
    if (set->GetNumLabels() != ids.size())
        return found;
    bool inOrder = true;
    for (unsigned i = 0; inOrder && i < ids.size(); ++i)
        inOrder = (unsigned)set->GetLabelIDFromIndex((int)i) == ids[i];
    if (!inOrder) {
        found = true;
        if (messages)
            messages->push_back(where + L": labels not in the order of the items" + (repair ? L", reordered" : L""));
        if (repair)
            set->ReorderLabels(ids);
    }
    return found;
}

}  // namespace

bool zCheckLabelSets(zcDocument* doc, bool repair, std::vector<std::wstring>* messages)
{
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (!dtd)
        return false;
    bool found = false;
    for (unsigned l = 0; l < dtd->GetNumLists(); ++l) {
        zcAttrList* list = dtd->GetAttrList(l);
        if (!list)
            continue;
        // The |= operator does not short-circuit, so an earlier problem does not stop the later
        // checks from running.
        found |= MendNames(
            (int)list->GetNumLabelSets(), [&](int i) { return std::wstring(list->GetLabelSet((unsigned)i)->GetName()); },
            [&](int i, const std::wstring& name) { list->GetLabelSet((unsigned)i)->SetName(name.c_str()); },
            L"List \"" + std::wstring(list->GetName()) + L"\"", repair, messages);
        for (unsigned s = 0; s < list->GetNumLabelSets(); ++s)
            if (zcLabelSet* set = list->GetLabelSet(s))
                found |= MendLabels(list, set, repair, messages);
    }
    found |= MendNames(
        dtd->GetNumRefLabelSets(), [&](int i) { return std::wstring(dtd->GetRefLabelSet(i)->GetName()); },
        [&](int i, const std::wstring& name) { dtd->GetRefLabelSet(i)->SetName(name.c_str()); },
        L"Cross-reference labels", repair, messages);
    return found;
}
