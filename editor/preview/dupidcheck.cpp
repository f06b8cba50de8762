/*
 * Gives fresh IDs to nodes of one entry that share an ID, if the document's dictionary name is on
 * the given title list. The name test comes first, so other documents never pay for the search.
 * Replacements and change marks are made under the document's write lock, while the warnings are
 * collected and logged only after its release.
 */
#include "editor/preview/dupidcheck.h"

#include <algorithm>

#include "Shared/editing/duplicateids.h"
#include "quendle/base/assert.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"

const std::vector<std::wstring>& zRealTimeDuplicateIDTitles()
{
    static const std::vector<std::wstring> titles;
    return titles;
}

int zDoEntryRealTimeDuplicateIDCheck(zcDocument* doc, zcEntry* entry, const char* context,
                                     const std::vector<std::wstring>& titles)
{
    if (!doc || !entry)
        return 0;
    if (ZASSERT(context != nullptr))
        return 0;
    zcDictionary* dictionary = doc->GetDictionary();
    const wchar_t* name = dictionary ? dictionary->GetAttributeSByID(1) : nullptr;
    // A dictionary without a name counts as not listed, and so does a document without a
    // dictionary.
    if (!name || std::find(titles.begin(), titles.end(), std::wstring(name)) == titles.end())
        return 0;
    std::vector<zcNode*> nodes;
    zFindDuplicateIDsWithinEntry(entry, nodes);
    if (nodes.empty())
        return 0;
    zcIDAssigner* assigner = doc->GetIDAssigner();
    std::vector<std::string> messages;
    int changed = 0;
    zcDocumentWriteLock lock(doc);
    for (zcNode* node : nodes) {
        const moID oldID = node->GetID();
        const moID newID = assigner ? assigner->AssignID() : 0;
        // Without an assigner, or when it hands out 0, the node keeps its shared ID and is not
        // counted.
        if (!newID)
            continue;
        node->SetID(newID);
        ++changed;
        // A long context is cut to fit the buffer, not written past it.
        char line[400];
        std::snprintf(line, sizeof line,
                      "[%s]Auto-correcting duplicate ID %u -> %u within entry (please inform Brenlow Support if this "
                      "is happening, and what you were doing just before this happened)",
                      context, static_cast<unsigned>(oldID), static_cast<unsigned>(newID));
        messages.push_back(line);
    }
    // Nothing was replaced, so the entry and document must not be marked as edited.
    if (!changed)
        return 0;
    for (int i = 0; i < doc->GetNumSections(); ++i)
        if (zcLanguage* section = doc->GetSection(static_cast<unsigned>(i)))
            section->m_bRebuildRefCache = true;
    // The repaired IDs are an edit like any other: kept by the next save.
    entry->SetChanged(true, false);
    doc->SetDirty();
    lock.Release();
    ZSOFTASSERT(changed == 0, "nAutoRepairingDupIDInEntry!=0");
    for (const std::string& m : messages)
        moLogVisibleWarning("%s", m.c_str());
    return changed;
}
