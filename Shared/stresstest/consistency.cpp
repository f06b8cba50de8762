#include "Shared/stresstest/consistency.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/storage/nodestream.h"
#include "quendle/text/format.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

namespace
{

std::vector<zcLanguage*> Sections(zcDocument* doc)
{
    std::vector<zcLanguage*> out;
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    if (!dict)
        return out;
    for (int s = 0; s < dict->GetNumLanguages(); ++s)
        if (zcLanguage* l = dict->GetLanguage(s))
            out.push_back(l);
    return out;
}

std::vector<zcReferences*> ReferencesIn(zcNode* root)
{
    std::vector<zcNode*> nodes;
    if (root)
        root->FindDescendantsOfClassKind(NODE_REFERENCES, nodes);
    std::vector<zcReferences*> out;
    for (zcNode* n : nodes)
        out.push_back(static_cast<zcReferences*>(n));
    return out;
}

std::string Lemma(const zcEntry* e)
{
    const wchar_t* s = e ? e->GetLemmaSign() : nullptr;
    return s ? zToUTF8(s) : std::string();
}

}  // namespace

void zCheckRefCacheConsistency(zcDocument* doc, bool rebuildFirst, zsConsistencyReport& report)
{
    const std::vector<zcLanguage*> sections = Sections(doc);
    for (size_t s = 0; s < sections.size(); ++s) {
        zcLanguage* section = sections[s];
        if (rebuildFirst)
            section->RebuildRefCache(false);
        const std::vector<zcReferences*> tree = ReferencesIn(section);
        const std::set<zcReferences*> treeSet(tree.begin(), tree.end());
        const std::set<zcReferences*> cacheSet(section->m_apRefCache.begin(), section->m_apRefCache.end());
        size_t inCacheNotTree = 0;
        for (zcReferences* r : section->m_apRefCache)
            if (!treeSet.count(r))
                ++inCacheNotTree;
        std::vector<zcReferences*> notInCache;
        for (zcReferences* r : treeSet)
            if (!cacheSet.count(r))
                notInCache.push_back(r);
        bool failed = false;
        if (inCacheNotTree || !notInCache.empty()) {
            failed = true;
            std::string line = zStrFormat8("REFCACHECHECKFAIL: section %d: %d in cache but not in tree, %d in tree but not in cache",
                                           static_cast<int>(s), static_cast<int>(inCacheNotTree),
                                           static_cast<int>(notInCache.size()));
            for (zcReferences* r : notInCache) {
                zcEntry* owner = nullptr;
                for (zcNode* p = r->GetParent(); p && !owner; p = p->GetParent())
                    if (p->GetParent() == section && p->IsKindOfClass(NODE_ENTRY))
                        owner = static_cast<zcEntry*>(p);
                line += zStrFormat8(" [references node %u of entry %u \"%s\"]", static_cast<unsigned>(r->GetID()),
                                    owner ? static_cast<unsigned>(owner->GetID()) : 0u, Lemma(owner).c_str());
            }
            report.Fail(line);
        }
        for (zcReferences* r : tree) {
            for (int j = 0; j < r->GetNumRefEntries(); ++j) {
                zcEntry* target = r->GetRefEntry(j);
                if (!target)
                    continue;
                const zcNode* parent = target->GetParent();
                if (!parent || !parent->IsKindOfClass(NODE_SECTION)) {
                    report.Fail(zStrFormat8("REFCACHECHECKFAIL:MISSING_REFENTRY:ID=%u (references node %u)",
                                            static_cast<unsigned>(r->GetRefEntryID(j)), static_cast<unsigned>(r->GetID())));
                    failed = true;
                    break;
                }
                const moID entryID = r->GetRefEntryID(j);
                for (int k = 0; k < r->GetNumRefSenses(entryID); ++k) {
                    zcNode* sense = r->GetRefSense(entryID, k);
                    if (sense && !target->FindDescendant(sense)) {
                        report.Fail(zStrFormat8("REFCACHECHECKFAIL:MISSING_REFENTRY_SENSE:ID=%u (entry %u, references node %u)",
                                                static_cast<unsigned>(r->GetRefSenseID(entryID, k)),
                                                static_cast<unsigned>(entryID), static_cast<unsigned>(r->GetID())));
                        failed = true;
                        break;
                    }
                }
            }
        }
        if (failed)
            section->RebuildRefCache(true);
    }
}

void zCheckNodeRegistry(zcDocument* doc, zsConsistencyReport& report)
{
    zcNode* root = doc ? doc->GetDocumentRoot() : nullptr;
    if (!root)
        return;
    std::vector<zcNode*> all;
    root->GetAllDescendants(all);
    std::unordered_set<moID> ids;
    std::vector<zcNode*> duplicates;
    doc->FindDuplicateIDs(duplicates);
    const std::unordered_set<zcNode*> duplicateSet(duplicates.begin(), duplicates.end());
    for (zcNode* n : all) {
        const moID id = n->GetID();
        if (!id || duplicateSet.count(n))
            continue;
        ids.insert(id);
        zcNode* indexed = doc->FindNodeByID(id);
        if (indexed != n)
            report.Fail(zStrFormat8("NODEREGISTRY: node %u of the tree is %s in the ID index", static_cast<unsigned>(id),
                                    indexed ? "another node" : "missing"));
    }
    for (zcNode* n : duplicates) {
        bool reachable = false;
        for (zcNode* p = n; p; p = p->GetParent())
            reachable = reachable || p == root;
        if (!reachable)
            report.Fail(zStrFormat8("NODEREGISTRY: duplicate-ID node %u is no longer in the tree",
                                    static_cast<unsigned>(n->GetID())));
    }
    if (doc->GetNumIndexedNodes() != ids.size())
        report.Fail(zStrFormat8("NODEREGISTRY: the ID index holds %zu nodes, the tree %zu", doc->GetNumIndexedNodes(),
                                ids.size()));
}

void zCheckReferencesResolve(zcDocument* doc, zsConsistencyReport& report)
{
    for (zcReferences* r : ReferencesIn(doc ? doc->GetDocumentRoot() : nullptr)) {
        for (int j = 0; j < r->GetNumRefEntries(); ++j) {
            const moID id = r->GetRefEntryID(j);
            zcNode* target = doc->FindNodeByID(id);
            if (!target || !target->IsKindOfClass(NODE_ENTRY))
                report.Fail(zStrFormat8("REFERENCES: references node %u names entry %u, which %s",
                                        static_cast<unsigned>(r->GetID()), static_cast<unsigned>(id),
                                        target ? "is not an entry" : "does not exist"));
        }
    }
}

void zCheckSortedSections(zcDocument* doc, zsConsistencyReport& report)
{
    const std::vector<zcLanguage*> sections = Sections(doc);
    for (size_t s = 0; s < sections.size(); ++s) {
        zcLanguage* section = sections[s];
        if (!section->IsSorted())
            continue;
        for (int i = 1; i < section->GetNumEntries(); ++i) {
            zcEntry* a = section->GetEntry(i - 1);
            zcEntry* b = section->GetEntry(i);
            if (a && b && section->CmpLemmaSignsAndHomNum(a, b) > 0) {
                report.Fail(zStrFormat8("SORTORDER: section %d: entry %d \"%s\" (%d) stands before \"%s\" (%d)",
                                        static_cast<int>(s), i - 1, Lemma(a).c_str(), a->GetHomNum(), Lemma(b).c_str(),
                                        b->GetHomNum()));
                break;
            }
        }
    }
}

void zCheckHomonymNumbers(zcDocument* doc, zsConsistencyReport& report)
{
    const std::vector<zcLanguage*> sections = Sections(doc);
    for (size_t s = 0; s < sections.size(); ++s) {
        zcLanguage* section = sections[s];
        std::set<std::wstring> seen;
        for (int i = 0; i < section->GetNumEntries(); ++i) {
            zcEntry* e = section->GetEntry(i);
            if (!e || !e->HasHomNumAttribute())
                continue;
            const std::wstring lemma = e->GetLemmaSignL();
            if (!seen.insert(lemma).second)
                continue;
            std::vector<zcEntry*> group;
            section->FindAllExactHomonyms(e, group);
            std::vector<int> numbers;
            for (zcEntry* h : group)
                numbers.push_back(h->GetHomNum());
            std::sort(numbers.begin(), numbers.end());
            bool ok = true;
            if (group.size() <= 1)
                ok = numbers.empty() || numbers[0] == 0;
            else
                for (size_t k = 0; k < numbers.size(); ++k)
                    ok = ok && numbers[k] == static_cast<int>(k + 1);
            if (!ok) {
                std::string list;
                for (int n : numbers)
                    list += (list.empty() ? "" : ",") + std::to_string(n);
                report.Fail(zStrFormat8("HOMONYMS: section %d: \"%s\" has %zu entries numbered %s", static_cast<int>(s),
                                        zToUTF8(lemma).c_str(), group.size(), list.c_str()));
            }
        }
    }
}

namespace
{

template <class F>
void ForEachEntry(zcDocument* doc, F f)
{
    for (zcLanguage* section : Sections(doc))
        for (int i = 0; i < section->GetNumEntries(); ++i)
            if (zcEntry* e = section->GetEntry(i))
                f(e);
}

std::string EntryBytes(zcNodeStreamCodec& codec, zcEntry* entry)
{
    zcMemoryOutStream out;
    if (!codec.WriteNode(out, entry, true))
        return std::string("?");
    return out.TakeData();
}

}  // namespace

void zcEntrySnapshot::Take(zcDocument* doc)
{
    m_mapEntries.clear();
    if (!doc)
        return;
    zcNodeStreamCodec codec(doc);
    ForEachEntry(doc, [&](zcEntry* e) { m_mapEntries[e->GetID()] = {EntryBytes(codec, e), e->HasChanged() || e->IsNew()}; });
}

void zcEntrySnapshot::CheckAndUpdate(zcDocument* doc, zsConsistencyReport& report)
{
    if (!doc)
        return;
    zcNodeStreamCodec codec(doc);
    ForEachEntry(doc, [&](zcEntry* e) {
        std::string bytes = EntryBytes(codec, e);
        const bool marked = e->HasChanged() || e->IsNew();
        auto was = m_mapEntries.find(e->GetID());
        if (!marked) {
            if (was == m_mapEntries.end())
                report.Fail(zStrFormat8("CHANGEDFLAG: entry %u \"%s\" appeared but is not marked new or changed",
                                        static_cast<unsigned>(e->GetID()), Lemma(e).c_str()));
            else if (!was->second.bMarked && was->second.sBytes != bytes)
                report.Fail(zStrFormat8("CHANGEDFLAG: entry %u \"%s\" changed but is not marked changed",
                                        static_cast<unsigned>(e->GetID()), Lemma(e).c_str()));
        }
        m_mapEntries[e->GetID()] = {std::move(bytes), marked};
    });
}

void zCheckDocumentConsistency(zcDocument* doc, zcEntrySnapshot* snapshot, zsConsistencyReport& report)
{
    if (!doc)
        return;
    zCheckRefCacheConsistency(doc, true, report);
    zCheckNodeRegistry(doc, report);
    zCheckReferencesResolve(doc, report);
    zCheckSortedSections(doc, report);
    zCheckHomonymNumbers(doc, report);
    if (snapshot)
        snapshot->CheckAndUpdate(doc, report);
}
