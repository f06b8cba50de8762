// Feeds arbitrary sets of tree-table rows to the database driver's row reader (ProcessLoad) on the
// shipped sample, whose entries are emptied into shells. Entry, node and target IDs are drawn
// mostly from those of the document and a few new ones, so that rows meet real parents, owners and
// references; numbers and texts may also be any bytes. After each set: no crash, every node below
// an entry hangs in the entry's own tree of this document, and an entry the rows did not load is
// still an empty shell. Then every entry becomes a shell again for the next input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include "editor/database/odbc.h"
#include "editor/database/treerows.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"

namespace {

struct Target
{
    std::unique_ptr<zcDocument> doc;
    zcODBC odbc;
    std::vector<zcEntry*> entries;
    std::vector<std::wstring> entryIDs;
    std::vector<uint32_t> nodeIDs;
};

Target& TheTarget()
{
    static Target* target = [] {
        auto* t = new Target;
        char folder[] = "/tmp/treerows_fuzz.XXXXXX";
        if (!mkdtemp(folder))
            abort();
        const std::filesystem::path copy = std::filesystem::path(folder) / "sample.zddict";
        std::filesystem::copy_file(ZD_SOURCE_DIR "/data/samples/sample.zddict", copy);
        t->doc = std::make_unique<zcDocument>();
        zcZedraFile io;
        io.AttachDoc(t->doc.get());
        int progress = 0, rc = io.OpenDatasource(zFromUTF8(copy.string()));
        std::wstring status;
        while (rc >= 0 && (rc = io.LoadDictionary(progress, status)) > 0) {
        }
        io.DetachDoc();
        std::filesystem::remove_all(folder);
        zcDictionary* dict = t->doc->GetDictionary();
        if (rc < 0 || !dict) {
            fprintf(stderr, "treerows_fuzz: the sample could not be read\n");
            abort();
        }
        for (int s = 0; s < dict->GetNumSections(); ++s)
            for (int e = 0; e < dict->GetLanguage(s)->GetNumEntries(); ++e) {
                zcEntry* entry = dict->GetLanguage(s)->GetEntry(e);
                t->entries.push_back(entry);
                t->entryIDs.push_back(std::to_wstring(entry->GetID()));
                // Node IDs of the entries' trees, which the rows may reuse for new nodes.
                for (int c = 0; c < entry->GetNumChildren() && t->nodeIDs.size() < 200; ++c)
                    t->nodeIDs.push_back(entry->GetChild(c)->GetID());
            }
        t->odbc.AttachDoc(t->doc.get());
        for (zcEntry* entry : t->entries)
            t->odbc.ClearNode(entry);
        return t;
    }();
    return *target;
}

/// An ID as text: one of the document's entries, a node of it, a new one, or any text.
std::wstring IDText(FuzzedDataProvider& in, const Target& t)
{
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
    case 1:
        return t.entryIDs[in.ConsumeIntegralInRange<size_t>(0, t.entryIDs.size() - 1)];
    case 2:
        return std::to_wstring(t.nodeIDs.empty() ? 1u : t.nodeIDs[in.ConsumeIntegralInRange<size_t>(0, t.nodeIDs.size() - 1)]);
    case 3:
        return std::to_wstring(900000 + in.ConsumeIntegralInRange<int>(0, 15));
    default:
        return zFromUTF8(in.ConsumeRandomLengthString(24));
    }
}

int32_t NodeID(FuzzedDataProvider& in, const Target& t)
{
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        return static_cast<int32_t>(t.entries[in.ConsumeIntegralInRange<size_t>(0, t.entries.size() - 1)]->GetID());
    case 1:
        return 900000 + in.ConsumeIntegralInRange<int32_t>(0, 15);
    case 2:
        return t.nodeIDs.empty() ? 1 : static_cast<int32_t>(t.nodeIDs[in.ConsumeIntegralInRange<size_t>(0, t.nodeIDs.size() - 1)]);
    default:
        return in.ConsumeIntegral<int32_t>();
    }
}

/// Every node below `node` names it as its parent and belongs to `doc`.
void CheckTree(zcNode* node, zcDocument* doc)
{
    for (int i = 0; i < node->GetNumChildren(); ++i) {
        zcNode* child = node->GetChild(i);
        if (!child || child->GetParent() != node || zGetNodeDoc(child) != doc)
            abort();
        CheckTree(child, doc);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Target& t = TheTarget();
    FuzzedDataProvider in(data, size);
    const bool force = in.ConsumeBool();
    std::vector<zsTreeRow> rows;
    while (in.remaining_bytes() > 0 && rows.size() < 64) {
        zsTreeRow row;
        row.sEntryID = in.ConsumeBool() ? t.entryIDs[in.ConsumeIntegralInRange<size_t>(0, t.entryIDs.size() - 1)]
                                        : IDText(in, t);
        row.nNodeID = NodeID(in, t);
        static const int32_t kTypes[] = {zTREE_SENSE_REFERENCE, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                         zTREE_TEXT, zTREE_ERROR, zTREE_CDATA, 9999};
        row.nTypeID = in.ConsumeBool() ? kTypes[in.ConsumeIntegralInRange<size_t>(0, std::size(kTypes) - 1)]
                                       : in.ConsumeIntegral<int32_t>();
        row.nSortOrder = in.ConsumeIntegralInRange<int32_t>(-4, 4);
        row.sData = in.ConsumeBool() ? IDText(in, t) : zFromUTF8(in.ConsumeRandomLengthString(32));
        rows.push_back(std::move(row));
    }
    bool invalidated = false;
    t.odbc.ProcessLoad(invalidated, force, nullptr, rows);
    for (zcEntry* entry : t.entries) {
        if (entry->GetParent() == nullptr || entry->GetParent()->GetParent() != t.doc->GetDictionary())
            abort();
        CheckTree(entry, t.doc.get());
        // A refused or untouched entry stays an empty shell.
        if (!t.odbc.IsNodeLoaded(entry->GetID()) && entry->GetNumChildren() != 0)
            abort();
    }
    for (zcEntry* entry : t.entries)
        if (t.odbc.IsNodeLoaded(entry->GetID())) {
            t.odbc.MarkNodeAsNotLoaded(entry);
            t.odbc.ClearNode(entry);
        }
    return 0;
}
