#include "quendle/model/docconsistency.h"

#include <algorithm>
#include <cwchar>
#include <unordered_set>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/text/format.h"

namespace {

std::wstring Lemma(const zcEntry* e)
{
    const wchar_t* s = e ? e->GetLemmaSign() : nullptr;
    return s ? s : L"";
}

// The section entry holding the node (the node itself when it is one), or null.
zcEntry* EntryOf(zcNode* node)
{
    for (zcNode* n = node; n; n = n->GetParent())
        if (n->GetClassType() == NODE_ENTRY && n->GetParent() && n->GetParent()->GetClassType() == NODE_SECTION)
            return static_cast<zcEntry*>(n);
    return nullptr;
}

void MarkChanged(zcNode* node, std::unordered_set<zcEntry*>& changed)
{
    if (zcEntry* e = EntryOf(node))
        changed.insert(e);
}

bool SameLemma(const zcEntry* a, const wchar_t* lemma)
{
    const wchar_t* other = a ? a->GetLemmaSign() : nullptr;
    return std::wcscmp(other ? other : L"", lemma) == 0;
}

// Nodes kept out of the ID index because their ID was taken when they were attached (the index
// itself is kept by attaching and SetID): each gets a new ID.
void CheckNodeIDs(zcDocument* doc, std::vector<std::wstring>& messages, std::unordered_set<zcEntry*>& changed,
                  bool& found)
{
    std::vector<zcNode*> duplicates;
    doc->FindDuplicateIDs(duplicates);
    for (zcNode* n : duplicates) {
        found = true;
        const moID old = n->GetID();
        const moID fresh = doc->GetIDAssigner()->AssignID();
        n->SetID(fresh);
        MarkChanged(n, changed);
        messages.push_back(zStrFormat(L"Node %u had the ID of another node; given ID %u", (unsigned)old, (unsigned)fresh));
    }
}

// The cross-references of one section, through its cache of references nodes. A reference to an
// entry that does not exist (deleted by another user, a damaged file) is listed and kept: the
// target may come back, and the exporters skip it meanwhile.
void CheckReferences(zcDocument* doc, zcLanguage* section, bool partial, std::vector<std::wstring>& left, bool& found)
{
    section->RebuildRefCache();
    for (zcReferences* refs : section->m_apRefCache) {
        for (int j = 0; j < refs->GetNumRefEntries(); ++j) {
            const moID target = refs->GetRefEntryID(j);
            zcNode* t = doc->FindNodeByID(target);
            if (t && t->IsKindOfClass(NODE_ENTRY))
                continue;
            if (partial && !t)
                continue;  // perhaps an entry not loaded yet
            found = true;
            left.push_back(zStrFormat(L"Entry \"%ls\": a cross-reference to entry %u, which %ls (left as it is)",
                                      Lemma(EntryOf(refs)).c_str(), (unsigned)target,
                                      t ? L"is not an entry" : L"does not exist"));
        }
    }
}

// Sort order and homonym numbers of one section.
void CheckSection(zcLanguage* section, int s, std::vector<std::wstring>& messages,
                  std::unordered_set<zcEntry*>& changed, bool& found)
{
    // The section keeps track of its order itself (every change that can leave an entry out of
    // place clears it); comparing every neighbour again would cost as much as the load's sort.
    if (!section->IsSorted()) {
        found = true;
        messages.push_back(zStrFormat(L"Section %d was not in sort order; sorted", s + 1));
        section->ResortEntries(false, false, true);
    }
    // Exact homonyms now stand side by side: each group is looked at with its first entry.
    std::vector<zcEntry*> group;
    for (int i = 0; i < section->GetNumEntries(); ++i) {
        zcEntry* e = section->GetEntry(i);
        if (!e || !e->HasHomNumAttribute())
            continue;
        const wchar_t* lemma = e->GetLemmaSign() ? e->GetLemmaSign() : L"";
        if (i > 0 && SameLemma(section->GetEntry(i - 1), lemma))
            continue;
        group.clear();
        for (int k = i; k < section->GetNumEntries() && SameLemma(section->GetEntry(k), lemma); ++k)
            group.push_back(section->GetEntry(k));
        bool ok = true;
        if (group.size() <= 1) {
            ok = group.empty() || group[0]->GetHomNum() == 0;
        } else {
            std::vector<int> numbers;
            for (zcEntry* h : group)
                numbers.push_back(h->GetHomNum());
            std::sort(numbers.begin(), numbers.end());
            for (size_t k = 0; k < numbers.size() && ok; ++k)
                ok = numbers[k] == (int)(k + 1);
        }
        if (ok)
            continue;
        found = true;
        std::wstring list;
        for (zcEntry* h : group)
            list += (list.empty() ? L"" : L", ") + std::to_wstring(h->GetHomNum());
        std::vector<zcEntry*> renumbered;
        section->FixHomonymNumbers(e, renumbered);
        changed.insert(renumbered.begin(), renumbered.end());
        messages.push_back(zStrFormat(L"Section %d: the homonyms \"%ls\" were numbered %ls; numbered again", s + 1,
                                      lemma, list.c_str()));
    }
}

}  // namespace

bool zDoDocumentConsistencyChecks(zcDocument* doc, bool partial, std::vector<std::wstring>& messages,
                                  std::vector<std::wstring>& left)
{
    if (!doc)
        return false;
    bool found = false;
    std::unordered_set<zcEntry*> changed;
    CheckNodeIDs(doc, messages, changed, found);
    if (zcDictionary* dict = doc->GetDictionary())
        for (int s = 0; s < dict->GetNumLanguages(); ++s)
            if (zcLanguage* section = dict->GetLanguage(s)) {
                CheckReferences(doc, section, partial, left, found);
                CheckSection(section, s, messages, changed, found);
            }
    for (zcEntry* e : changed)
        e->SetChanged(true, false);
    if (!changed.empty() && !doc->IsDirty())
        doc->SetDirty();
    return found;
}
