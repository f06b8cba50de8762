/*
 * Looks for contradictions in a live document and reports them as text: reference caches against
 * the tree, the ID index against the nodes, sort order, homonym numbers, and entries whose content
 * changed without a mark. The full check walks the whole document; the partial one looks at the
 * touched entries, the entries that refer to them and, once the dirty state has changed, those
 * that lost their mark. zcStressChecker gathers touched IDs from events between Begin and End, and
 * its Check chooses between the two. Both compare entries with zcEntrySnapshot and then update it,
 * so a check measures changes since the previous one.
 */
#include "Shared/stresstest/consistency.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/storage/nodestream.h"
#include "quendle/text/format.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include <string_view>

namespace
{

// A null document or one without a dictionary gives an empty list, so callers can loop without a
// test. Null languages are left out, so a position in this list is the section number used in the
// messages and in the snapshot.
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

// The cast relies on the search returning nodes of the references kind only. A null root gives an
// empty list.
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

// Accepts a null entry and gives "", which the cache check needs when it finds no owner for a
// references node.
std::string Lemma(const zcEntry* e)
{
    const wchar_t* s = e ? e->GetLemmaSign() : nullptr;
    return s ? zToUTF8(s) : std::string();
}

// Whether the document's data source has read the entry: one it reads lazily (a database) fills
// an entry when it is first needed, which is no change of the user's.
bool Read(zcDocument* doc, zcEntry* e)
{
    // A document without a data source counts as read, so the comparison of its entries is never
    // skipped on this ground.
    zcIO* io = zApp()->GetDocIO(doc);
    return !io || io->IsNodeLoaded(static_cast<uint32_t>(e->GetID()));
}

// The entry of the section the node lies in (the top entry of a sub-entry), or null.
zcEntry* TopEntry(zcDocument* doc, zcNode* node);

// An element node of an entry without an ID: nothing can find it by its ID, and a save would
// write it without one.
std::string NoIDFailure(zcNode* node, zcEntry* entry)
{
    if (node == entry)
        return zStrFormat8("NODEREGISTRY: entry \"%s\" has no ID", Lemma(entry).c_str());
    // A node other than the entry itself must have an element, as its name is read here; the
    // callers test that first.
    return zStrFormat8("NODEREGISTRY: node %s of entry %u \"%s\" has no ID", zToUTF8(node->GetElement()->GetName()).c_str(),
                       static_cast<unsigned>(entry->GetID()), Lemma(entry).c_str());
}

}  // namespace

// With `rebuildFirst` the cache is rebuilt before it is compared, so a difference reported is one
// that remains after that call. Without it the cache is judged as the last operation left it.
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
        // Cached pointers that are not in the tree are only counted and never followed, as the
        // node behind one may be gone. The nodes missing from the cache come from the tree, so the
        // message can read their IDs.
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
                // Climbs to the ancestor that is an entry directly under this section, so a node
                // inside a sub-entry is named by its top entry. If there is none, the message
                // shows entry 0 with an empty lemma sign.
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
                // A null target is passed over here; zCheckReferencesResolve looks the same names
                // up by ID and reports those that lead nowhere.
                zcEntry* target = r->GetRefEntry(j);
                if (!target)
                    continue;
                // The target may lie in any section, not just this one, but it must hang directly
                // below a section. A detached entry has no parent and fails. The break then ends
                // the look at this references node, while the one in the sense loop ends only the
                // senses of one target.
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
        // After a failure the cache is rebuilt, so that the run does not carry on with the list
        // just found wrong.
        if (failed)
            section->RebuildRefCache(true);
    }
}

// Compares the tree with the ID index in both directions: each node with an ID must be found under
// it, and the final count shows up index entries that belong to no node of the tree.
void zCheckNodeRegistry(zcDocument* doc, zsConsistencyReport& report)
{
    zcNode* root = doc ? doc->GetDocumentRoot() : nullptr;
    if (!root)
        return;
    std::vector<zcNode*> all;
    root->GetAllDescendants(all);
    std::unordered_set<moID> ids;
    std::vector<zcNode*> duplicates;
    // Nodes known to share an ID are fetched first, because the index can return only one node for
    // an ID and the others would look like errors in the loop below.
    doc->FindDuplicateIDs(duplicates);
    const std::unordered_set<zcNode*> duplicateSet(duplicates.begin(), duplicates.end());
    for (zcNode* n : all) {
        const moID id = n->GetID();
        // A missing ID counts as a failure only for a node that has an element and lies inside an
        // entry of a section; other nodes may go without one.
        if (!id && n->GetElement())
            if (zcEntry* e = TopEntry(doc, n))
                report.Fail(NoIDFailure(n, e));
        if (!id || duplicateSet.count(n))
            continue;
        ids.insert(id);
        zcNode* indexed = doc->FindNodeByID(id);
        if (indexed != n)
            report.Fail(zStrFormat8("NODEREGISTRY: node %u of the tree is %s in the ID index", static_cast<unsigned>(id),
                                    indexed ? "another node" : "missing"));
    }
    // A node listed as a duplicate must still hang below the root. Climbing its parents proves
    // that, and a removed node that stayed on the list is reported.
    for (zcNode* n : duplicates) {
        bool reachable = false;
        for (zcNode* p = n; p; p = p->GetParent())
            reachable = reachable || p == root;
        if (!reachable)
            report.Fail(zStrFormat8("NODEREGISTRY: duplicate-ID node %u is no longer in the tree",
                                    static_cast<unsigned>(n->GetID())));
    }
    // The loop over the tree cannot see an index entry left behind by a removed node, but the
    // totals can: with 100 different IDs in the tree and 101 nodes in the index, one is left over.
    if (doc->GetNumIndexedNodes() != ids.size())
        report.Fail(zStrFormat8("NODEREGISTRY: the ID index holds %zu nodes, the tree %zu", doc->GetNumIndexedNodes(),
                                ids.size()));
}

// Works from the stored IDs rather than from the resolved pointers, so it also finds names whose
// target is null. With a null document the list is empty and `doc` is never used in the loop.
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

// Compares neighbours only, which is enough for a consistent order, and equal neighbours pass. The
// first wrong pair ends the section, as one misplaced entry could otherwise fill the report.
// Sections that are not kept sorted are skipped.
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

// Takes each lemma sign once per section and tests all its homonyms together. A lone entry must
// have number 0, and n homonyms must have exactly the numbers 1 to n.
void zCheckHomonymNumbers(zcDocument* doc, zsConsistencyReport& report)
{
    const std::vector<zcLanguage*> sections = Sections(doc);
    for (size_t s = 0; s < sections.size(); ++s) {
        zcLanguage* section = sections[s];
        std::set<std::wstring> seen;
        for (int i = 0; i < section->GetNumEntries(); ++i) {
            zcEntry* e = section->GetEntry(i);
            // Only an entry with the homonym attribute starts a test, and this stands before the
            // lemma sign is noted as seen. An earlier homonym without the attribute therefore does
            // not hide the group.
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
            // Sorting makes the test independent of the order in which the group was found: 2,1,3
            // becomes 1,2,3 and passes. 1,1,3 fails at the second place, where 2 is expected, so
            // gaps and repeats are both caught.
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

// The entry as the codec writes it, used only as input for a digest. When writing fails, "?" takes
// its place, so callers get a value in any case.
std::string EntryBytes(zcNodeStreamCodec& codec, zcEntry* entry)
{
    zcMemoryOutStream out;
    if (!codec.WriteNode(out, entry, true))
        return std::string("?");
    return out.TakeData();
}

}  // namespace

namespace
{

// std::hash promises equal results only within one run of the program, so a digest may be compared
// with others in memory but must not be stored.
uint64_t Digest(const std::string& bytes)
{
    return std::hash<std::string_view>()(bytes);
}

// The section entry a node belongs to (itself when it is one), or null when it is not inside a
// section of the document's dictionary.
zcEntry* TopEntry(zcDocument* doc, zcNode* node)
{
    // Climbs until the parent is a section, then accepts the node only if that section belongs to
    // this document's dictionary and the node is an entry. A detached node runs out of parents and
    // gives null, as does a node of another document.
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    for (zcNode* n = node; n && dict; n = n->GetParent()) {
        zcNode* parent = n->GetParent();
        if (parent && parent->IsKindOfClass(NODE_SECTION))
            return parent->GetParent() == dict && n->IsKindOfClass(NODE_ENTRY) ? static_cast<zcEntry*>(n) : nullptr;
    }
    return nullptr;
}

// Searches the same list that numbers the sections elsewhere, so the result matches the snapshot's
// section numbers. It is -1 for a section not in the list, which the caller must test before
// indexing.
int SectionIndex(zcDocument* doc, zcLanguage* section)
{
    const std::vector<zcLanguage*> all = Sections(doc);
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == section)
            return static_cast<int>(i);
    return -1;
}

// The IDs of the entries that `e` and its sub-elements refer to, sorted and without repeats:
// references to 7, 3 and 7 give 3, 7.
std::vector<uint32_t> Targets(zcEntry* e)
{
    std::vector<uint32_t> out;
    for (zcReferences* r : ReferencesIn(e))
        for (int j = 0; j < r->GetNumRefEntries(); ++j)
            out.push_back(static_cast<uint32_t>(r->GetRefEntryID(j)));
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The homonym rule for one lemma sign of one section: alone 0, n entries 1..n.
void CheckHomonymGroup(zcLanguage* section, int s, const std::wstring& lemma, zsConsistencyReport& report)
{
    std::vector<zcEntry*> group;
    section->FindEntries(lemma.c_str(), group);
    bool numbered = false;
    std::vector<int> numbers;
    for (zcEntry* h : group) {
        numbered = numbered || h->HasHomNumAttribute();
        numbers.push_back(h->GetHomNum());
    }
    // A group in which no entry carries the attribute is not judged. That also covers an empty
    // group, which is what remains when the last entry with a lemma sign was deleted. If entry 2
    // of three is deleted and the rest keep 1,3, the test below fails at the second place.
    if (!numbered)
        return;
    std::sort(numbers.begin(), numbers.end());
    bool ok = true;
    if (group.size() <= 1)
        ok = numbers.empty() || numbers[0] == 0;
    else
        for (size_t k = 0; k < numbers.size(); ++k)
            ok = ok && numbers[k] == static_cast<int>(k + 1);
    if (ok)
        return;
    std::string list;
    for (int n : numbers)
        list += (list.empty() ? "" : ",") + std::to_string(n);
    report.Fail(zStrFormat8("HOMONYMS: section %d: \"%s\" has %zu entries numbered %s", s, zToUTF8(lemma).c_str(),
                            group.size(), list.c_str()));
}

// The references of one entry: in the section's cache (unless the cache waits for its rebuild),
// naming entries of the document and senses inside them.
void CheckEntryReferences(zcDocument* doc, zcLanguage* section, int s, zcEntry* e, zsConsistencyReport& report)
{
    // Set only for failures of the cache or of a sense, which lead to the rebuild at the end. A
    // name that does not resolve to an entry is reported without one.
    bool failed = false;
    for (zcReferences* r : ReferencesIn(e)) {
        if (!section->m_bRebuildRefCache &&
            std::find(section->m_apRefCache.begin(), section->m_apRefCache.end(), r) == section->m_apRefCache.end()) {
            report.Fail(zStrFormat8("REFCACHECHECKFAIL: section %d: references node %u of entry %u \"%s\" is not in the cache",
                                    s, static_cast<unsigned>(r->GetID()), static_cast<unsigned>(e->GetID()),
                                    Lemma(e).c_str()));
            failed = true;
        }
        for (int j = 0; j < r->GetNumRefEntries(); ++j) {
            const moID id = r->GetRefEntryID(j);
            zcNode* target = doc->FindNodeByID(id);
            if (!target || !target->IsKindOfClass(NODE_ENTRY)) {
                report.Fail(zStrFormat8("REFERENCES: references node %u names entry %u, which %s",
                                        static_cast<unsigned>(r->GetID()), static_cast<unsigned>(id),
                                        target ? "is not an entry" : "does not exist"));
                continue;
            }
            for (int k = 0; k < r->GetNumRefSenses(id); ++k) {
                zcNode* sense = r->GetRefSense(id, k);
                if (sense && !target->FindDescendant(sense)) {
                    report.Fail(zStrFormat8("REFCACHECHECKFAIL:MISSING_REFENTRY_SENSE:ID=%u (entry %u, references node %u)",
                                            static_cast<unsigned>(r->GetRefSenseID(id, k)), static_cast<unsigned>(id),
                                            static_cast<unsigned>(r->GetID())));
                    failed = true;
                    break;
                }
            }
        }
    }
    if (failed)
        section->RebuildRefCache(true);
}

}  // namespace

// Replaces what is known of one entry and keeps the two derived tables in step: who refers to
// whom, and which attached entries were marked. All changes to an entry's targets or attachment
// must pass through here, or AddReferrers gives stale answers.
void zcEntrySnapshot::Record(uint32_t id, Seen seen)
{
    auto it = m_mapEntries.find(id);
    // The old targets are withdrawn before the new ones are entered. If entry 5 referred to 7 and
    // 9 and now refers to 9 and 12, it leaves the sets of 7 and 9 and then joins those of 9 and
    // 12. In the other order it would be lost from 9.
    if (it != m_mapEntries.end())
        for (uint32_t t : it->second.aTargets)
            if (auto r = m_mapReferrers.find(t); r != m_mapReferrers.end()) {
                r->second.erase(id);
                if (r->second.empty())
                    m_mapReferrers.erase(r);
            }
    if (seen.bAttached)
        for (uint32_t t : seen.aTargets)
            m_mapReferrers[t].insert(id);
    if (seen.bMarked && seen.bAttached)
        m_setMarked.insert(id);
    else
        m_setMarked.erase(id);
    m_mapEntries[id] = std::move(seen);
}

// Turns the record into that of a detached entry instead of erasing it. If the entry comes back,
// for example through an undo, its digest can still be compared and it is not taken for one that
// appeared from nowhere. An unknown or already detached ID changes nothing.
void zcEntrySnapshot::Forget(uint32_t id)
{
    auto it = m_mapEntries.find(id);
    if (it == m_mapEntries.end() || !it->second.bAttached)
        return;
    // A copy, since Record still needs the old targets in the map to withdraw them.
    Seen left = it->second;
    left.bAttached = false;
    left.bMarked = false;
    Record(id, std::move(left));
}

void zcEntrySnapshot::Clear()
{
    m_mapEntries.clear();
    m_mapReferrers.clear();
    m_setMarked.clear();
}

// Adds to `out` without clearing it, and goes one step only: entries that refer to the referrers
// are not added.
void zcEntrySnapshot::AddReferrers(uint32_t target, std::unordered_set<uint32_t>& out) const
{
    if (auto it = m_mapReferrers.find(target); it != m_mapReferrers.end())
        out.insert(it->second.begin(), it->second.end());
}

// Prepares for a full check, which sees only the present flags. An entry that was flagged and then
// saved since the last check looks unmarked by now; with its record set to marked, the change is
// accepted. IDs without an attached record are skipped.
void zcEntrySnapshot::NoteMarked(const std::unordered_set<uint32_t>& ids)
{
    for (uint32_t id : ids)
        if (auto it = m_mapEntries.find(id); it != m_mapEntries.end() && it->second.bAttached) {
            it->second.bMarked = true;
            m_setMarked.insert(id);
        }
}

// Finds the entries recorded as marked that have since lost the mark or are gone. They need a new
// look even if nothing else touched them: while the record still says marked, a later change
// without a flag would be let through.
void zcEntrySnapshot::AddUnmarked(zcDocument* doc, std::unordered_set<uint32_t>& out) const
{
    for (uint32_t id : m_setMarked) {
        zcNode* n = doc->FindNodeByID(id);
        if (!n || !n->IsKindOfClass(NODE_ENTRY) || !(static_cast<zcEntry*>(n)->HasChanged() || static_cast<zcEntry*>(n)->IsNew()))
            out.insert(id);
    }
}

// Sets the starting point and reports nothing. Marks that exist already are recorded as they are,
// so changes made before the run are not held against it. A null document leaves the snapshot
// empty.
void zcEntrySnapshot::Take(zcDocument* doc)
{
    Clear();
    if (!doc)
        return;
    zcNodeStreamCodec codec(doc);
    const std::vector<zcLanguage*> sections = Sections(doc);
    size_t count = 0;
    for (zcLanguage* section : sections)
        count += static_cast<size_t>(section->GetNumEntries());
    // Room for the run's new entries too: a rehash of every entry would stall one check.
    m_mapEntries.reserve(count * 2);
    for (size_t s = 0; s < sections.size(); ++s)
        for (int i = 0; i < sections[s]->GetNumEntries(); ++i)
            if (zcEntry* e = sections[s]->GetEntry(i))
                Record(e->GetID(), {Digest(EntryBytes(codec, e)), e->HasChanged() || e->IsNew(), Read(doc, e), true,
                                    static_cast<int>(s), e->GetLemmaSignL(), Targets(e)});
}

// An unmarked entry passes only if it has a record and was marked at the last look (a save has
// cleared the flag since), was not yet read then (its content has only now been loaded), or still
// has the same digest.
void zcEntrySnapshot::CheckAndUpdate(zcDocument* doc, zsConsistencyReport& report)
{
    if (!doc)
        return;
    zcNodeStreamCodec codec(doc);
    std::unordered_set<uint32_t> present;
    const std::vector<zcLanguage*> sections = Sections(doc);
    for (size_t s = 0; s < sections.size(); ++s) {
        for (int i = 0; i < sections[s]->GetNumEntries(); ++i) {
            zcEntry* e = sections[s]->GetEntry(i);
            if (!e)
                continue;
            const uint64_t digest = Digest(EntryBytes(codec, e));
            const bool marked = e->HasChanged() || e->IsNew();
            // Must be looked up before Record below overwrites the entry's old state.
            auto was = m_mapEntries.find(e->GetID());
            if (!marked) {
                if (was == m_mapEntries.end())
                    report.Fail(zStrFormat8("CHANGEDFLAG: entry %u \"%s\" appeared but is not marked new or changed",
                                            static_cast<unsigned>(e->GetID()), Lemma(e).c_str()));
                else if (!was->second.bMarked && was->second.bRead && was->second.nDigest != digest)
                    report.Fail(zStrFormat8("CHANGEDFLAG: entry %u \"%s\" changed but is not marked changed",
                                            static_cast<unsigned>(e->GetID()), Lemma(e).c_str()));
            }
            present.insert(e->GetID());
            Record(e->GetID(), {digest, marked, Read(doc, e), true, static_cast<int>(s), e->GetLemmaSignL(), Targets(e)});
        }
    }
    // The IDs are collected first and forgotten afterwards, so the map is not written to while it
    // is being walked.
    std::vector<uint32_t> gone;
    for (const auto& [id, seen] : m_mapEntries)
        if (seen.bAttached && !present.count(id))
            gone.push_back(id);
    for (uint32_t id : gone)
        Forget(id);
}

// Runs the checks of the full pass on the listed entries alone, plus what a change to them can
// disturb: their neighbours in the sort order and the homonyms of their old and new lemma signs.
// `flagged` holds the IDs seen to be marked since the last check.
void zcEntrySnapshot::CheckAndUpdateSome(zcDocument* doc, const std::unordered_set<uint32_t>& ids,
                                         const std::unordered_set<uint32_t>& flagged, zsConsistencyReport& report)
{
    if (!doc)
        return;
    const std::vector<zcLanguage*> sections = Sections(doc);
    zcNodeStreamCodec codec(doc);
    std::set<std::pair<int, std::wstring>> groups;
    for (uint32_t id : ids) {
        zcNode* node = doc->FindNodeByID(id);
        zcEntry* e = node ? TopEntry(doc, node) : nullptr;
        // The ID must name a section entry itself. If it names an inner node, a detached one or
        // nothing, the entry counts as gone.
        if (e != node)
            e = nullptr;
        auto was = m_mapEntries.find(id);
        if (!e) {
            if (was != m_mapEntries.end() && was->second.bAttached) {
                // The homonyms that the lost entry leaves behind must have been renumbered, so its
                // last known section and lemma sign are tested too.
                groups.insert({was->second.nSection, was->second.sLemma});
                Forget(id);
            }
            continue;
        }
        auto* section = static_cast<zcLanguage*>(e->GetParent());
        const int s = SectionIndex(doc, section);
        // The ID index knows every node of the entry.
        std::vector<zcNode*> nodes;
        e->GetAllDescendants(nodes);
        for (zcNode* n : nodes)
            if (!n->GetID() && n->GetElement())
                report.Fail(NoIDFailure(n, e));
            else if (n->GetID() && doc->FindNodeByID(n->GetID()) != n) {
                // The list of duplicates is fetched only after a mismatch, as it covers the whole
                // document. A node on that list may rightly give way to another one in the index.
                std::vector<zcNode*> duplicates;
                doc->FindDuplicateIDs(duplicates);
                if (std::find(duplicates.begin(), duplicates.end(), n) == duplicates.end())
                    report.Fail(zStrFormat8("NODEREGISTRY: node %u of the tree is %s in the ID index",
                                            static_cast<unsigned>(n->GetID()),
                                            doc->FindNodeByID(n->GetID()) ? "another node" : "missing"));
            }
        CheckEntryReferences(doc, section, s, e, report);
        if (section->IsSorted()) {
            const int i = section->FindLemmaIndex(e);
            // Tests the pair before the entry and the pair after it: at position 5 these are 4
            // with 5 and 5 with 6. At either end of the section one neighbour is null and that
            // pair is skipped.
            for (int k : {i - 1, i}) {
                zcEntry* a = k >= 0 ? section->GetEntry(k) : nullptr;
                zcEntry* b = k + 1 < section->GetNumEntries() ? section->GetEntry(k + 1) : nullptr;
                if (i >= 0 && a && b && section->CmpLemmaSignsAndHomNum(a, b) > 0)
                    report.Fail(zStrFormat8("SORTORDER: section %d: entry %d \"%s\" (%d) stands before \"%s\" (%d)", s, k,
                                            Lemma(a).c_str(), a->GetHomNum(), Lemma(b).c_str(), b->GetHomNum()));
            }
        }
        const std::wstring lemma = e->GetLemmaSignL();
        groups.insert({s, lemma});
        // A renamed or moved entry affects two groups, the one it left and the one it joined. The
        // set keeps a group shared by several entries from being tested twice.
        if (was != m_mapEntries.end() && was->second.bAttached)
            groups.insert({was->second.nSection, was->second.sLemma});
        const uint64_t digest = Digest(EntryBytes(codec, e));
        // Flagged since the last look: marked then, whatever a save did to the flag afterwards.
        const bool marked = e->HasChanged() || e->IsNew() || flagged.count(id);
        if (!marked) {
            if (was == m_mapEntries.end())
                report.Fail(zStrFormat8("CHANGEDFLAG: entry %u \"%s\" appeared but is not marked new or changed",
                                        static_cast<unsigned>(id), Lemma(e).c_str()));
            else if (!was->second.bMarked && was->second.bRead && was->second.nDigest != digest)
                report.Fail(zStrFormat8("CHANGEDFLAG: entry %u \"%s\" changed but is not marked changed",
                                        static_cast<unsigned>(id), Lemma(e).c_str()));
        }
        // Stores the flags as they stand now and not `marked`. An entry that was flagged and then
        // saved is thus recorded as unmarked, and a later change without a flag is still noticed.
        Record(id, {digest, e->HasChanged() || e->IsNew(), Read(doc, e), true, s, lemma, Targets(e)});
    }
    // Homonym groups wait until all listed entries have been visited. The range test drops the -1
    // of an unlisted section and numbers recorded when the document had more sections.
    for (const auto& [s, lemma] : groups)
        if (s >= 0 && static_cast<size_t>(s) < sections.size())
            CheckHomonymGroup(sections[static_cast<size_t>(s)], s, lemma, report);
}

// ---- the run's checker ---------------------------------------------------------------------------

namespace
{

// The announcements whose data names a node that changed (b), and those whose sender does (a).
zcEvent* const kNodeInData[] = {&Evt_EntryChanged, &Evt_NodeInserted, &Evt_LemmaInserted, &Evt_LemmaHomNumChanged,
                                &Evt_EntryPreDelete};
// An event belongs in just one of the two lists. OnEvent searches the first and takes `a` for
// everything else, while Begin and End walk both to add and remove the handlers.
zcEvent* const kNodeInSender[] = {&Evt_NodeModified, &Evt_AttributeModified, &Evt_NodeRemoved, &Evt_NodePostRemove};

}  // namespace

zcStressChecker::zcStressChecker() = default;

zcStressChecker::~zcStressChecker()
{
    // Without this the events and the entry observer would keep a pointer to a destroyed checker.
    End();
}

// Ends a run still in progress first, so the handlers are never registered twice. A null document
// leaves the checker idle, and Check then does nothing.
void zcStressChecker::Begin(zcDocument* doc, int fullEvery)
{
    End();
    if (!doc)
        return;
    m_pDoc = doc;
    // Values below 1 count as 1, which makes every check a full one.
    m_nFullEvery = std::max(1, fullEvery);
    m_nSinceFull = 0;
    // Taken before the observer and the handlers are added, so nothing announced while the entries
    // are read is noted as a touch.
    m_Snapshot.Take(doc);
    zAddEntryObserver(this);
    for (zcEvent* evt : kNodeInData)
        evt->AddHandler(this, &zcStressChecker::OnEvent);
    for (zcEvent* evt : kNodeInSender)
        evt->AddHandler(this, &zcStressChecker::OnEvent);
    Evt_DirtyStateChanged.AddHandler(this, &zcStressChecker::OnEvent);
}

// May be called repeatedly: a null `m_pDoc` means that nothing is registered. Its removals must
// mirror the registrations in Begin.
void zcStressChecker::End()
{
    if (!m_pDoc)
        return;
    zRemoveEntryObserver(this);
    for (zcEvent* evt : kNodeInData)
        evt->RemoveHandler(this);
    for (zcEvent* evt : kNodeInSender)
        evt->RemoveHandler(this);
    Evt_DirtyStateChanged.RemoveHandler(this);
    m_pDoc = nullptr;
    m_Snapshot.Clear();
    m_aPending.clear();
    m_setTouched.clear();
    m_setFlagged.clear();
    m_bSaved = false;
}

void zcStressChecker::OnEvent(zcEvent* evt, void* owner, void* a, void* b)
{
    auto* self = static_cast<zcStressChecker*>(owner);
    if (evt == &Evt_DirtyStateChanged) {
        // Stays set until the next Check, even if the state changes back. Any dirty-state change
        // of this document sets it, not just a save, which costs at most some extra entries to
        // look at.
        self->m_bSaved = self->m_bSaved || a == self->m_pDoc;
        return;
    }
    const bool inData = std::find(std::begin(kNodeInData), std::end(kNodeInData), evt) != std::end(kNodeInData);
    self->NoteNode(static_cast<zcNode*>(inData ? b : a));
}

void zcStressChecker::NoteNode(zcNode* node)
{
    // Notes only the ID of the top entry, as the node may be deleted before the check runs. Nodes
    // outside the document's sections, including those of other documents, give null and are
    // ignored.
    zcEntry* e = node ? TopEntry(m_pDoc, node) : nullptr;
    if (!e)
        return;
    // An entry without an ID cannot be looked up by the check after the action: named now.
    if (!e->GetID())
        m_aPending.push_back(NoIDFailure(e, e));
    else
        m_setTouched.insert(e->GetID());
}

void zcStressChecker::Touch(zcNode* node)
{
    NoteNode(node);
}

void zcStressChecker::EntryTouched(zcDocument* doc, zcEntry* entry, moID id, bool flagged)
{
    if (doc != m_pDoc)
        return;
    zcEntry* top = TopEntry(m_pDoc, entry);
    // A sub-entry is noted under its top entry: 31 inside 30 gives 30. For a top entry, or one
    // already detached, the ID passed in is used; the partial check then finds a detached one
    // gone. An ID of 0 is ignored.
    const uint32_t key = top && top != entry ? top->GetID() : static_cast<uint32_t>(id);
    if (key)
        m_setTouched.insert(key);
    if (flagged && key)
        m_setFlagged.insert(key);
}

// To be called after an action; it uses up all that was noted since the last call. A full check
// runs on request or when the count reaches the interval: with 10, nine partial checks are
// followed by a full one. A requested full check restarts the count.
void zcStressChecker::Check(bool full, zsConsistencyReport& report)
{
    if (!m_pDoc)
        return;
    ++m_nSinceFull;
    m_bLastFull = full || m_nSinceFull >= m_nFullEvery;
    if (m_bLastFull) {
        m_nSinceFull = 0;
        // Must come before the full check, which is not given the flagged IDs and knows of them
        // only through the snapshot.
        m_Snapshot.NoteMarked(m_setFlagged);
        zCheckDocumentConsistency(m_pDoc, &m_Snapshot, report);
        m_nLastChecked = m_Snapshot.Size();
    } else {
        // A separate copy, because adding to the set being walked could invalidate the loop.
        // Referrers are included because deleting or altering an entry can break references held
        // by entries that were not touched themselves.
        std::unordered_set<uint32_t> ids = m_setTouched;
        for (uint32_t id : m_setTouched)
            m_Snapshot.AddReferrers(id, ids);
        // Flags are cleared by a save (or a restore, which touches the entry); a save shows as the
        // document's dirty state changing.
        if (m_bSaved)
            m_Snapshot.AddUnmarked(m_pDoc, ids);
        m_Snapshot.CheckAndUpdateSome(m_pDoc, ids, m_setFlagged, report);
        m_nLastChecked = ids.size();
    }
    for (std::string& f : m_aPending)
        report.Fail(std::move(f));
    m_aPending.clear();
    for (std::string& f : m_aPending)
        report.Fail(std::move(f));
    m_aPending.clear();
    // The snapshot now reflects the present state, so the notes start afresh.
    m_setTouched.clear();
    m_setFlagged.clear();
    m_bSaved = false;
}

// The full pass. The snapshot is optional: with null, the structure is checked but changes without
// a mark go unreported.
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
