/*
 * Answers repeated fan-out searches from lists kept per entry. Document stamp, change count and
 * data source together decide whether the lists still hold; if one differs, all are dropped before
 * the lookup, so their entry pointers are not used after a change.
 */
#include "editor/preview/fanoutcache.h"

#include "Shared/editing/entryanalysis.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"

bool zcFanoutCache::Find(zcDocument* doc, zcIO* io, zcEntry* entry, std::vector<zcEntry*>& out)
{
    // Without a document or entry there is nothing to key a list on, so the search answers
    // directly.
    if (!doc || !entry)
        return FindFanouts(doc, io, entry, out);
    const uint64_t before = doc->GetChangeCount();
    if (doc->GetStamp() != m_nDocStamp || before != m_nChangeCount || io != m_pIO) {
        m_mapKept.clear();
        m_nDocStamp = doc->GetStamp();
        m_nChangeCount = before;
        m_pIO = io;
    }
    if (auto kept = m_mapKept.find(entry); kept != m_mapKept.end()) {
        out.insert(out.end(), kept->second.begin(), kept->second.end());
        return true;
    }
    std::vector<zcEntry*> found;
    if (!FindFanouts(doc, io, entry, found)) {
        out.insert(out.end(), found.begin(), found.end());
        return false;
    }
    out.insert(out.end(), found.begin(), found.end());
    // The search itself changed the document: its result is passed on but not kept.
    if (doc->GetChangeCount() != before)
        return true;
    if (m_mapKept.size() >= kMaxKept)
        m_mapKept.clear();
    m_mapKept.emplace(entry, std::move(found));
    return true;
}

void zcFanoutCache::Clear()
{
    m_mapKept.clear();
    m_nDocStamp = 0;
    m_nChangeCount = 0;
    m_pIO = nullptr;
}
