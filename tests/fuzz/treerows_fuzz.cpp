// Feeds arbitrary sets of tree-table rows to the database driver's row reader (ProcessLoad) on the
// shipped sample's structure, with 60 of its entries as shells. Entry, node and target IDs are drawn
// mostly from those of the document and a few new ones, so that rows meet real parents, owners and
// references; numbers and texts may also be any bytes. After each set: no crash, every node below
// an entry hangs in the entry's own tree of this document, and an entry the rows did not load is
// still an empty shell.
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
#include "quendle/xml/nativexml.h"

namespace {

/// The sample's structure and entry list, read once. Every input gets a new document made from
/// them: its nodes live in the node pool's pages, which LeakSanitizer does not scan, so nothing of
/// a document may outlive an input.
struct Target
{
    std::string structure;
    struct Shell
    {
        int section;
        uint32_t id;
        std::wstring lemma;
    };
    std::vector<Shell> shells;
    std::vector<std::wstring> entryIDs;
    std::vector<uint32_t> nodeIDs;
};

std::vector<zcEntry*> Entries(zcDocument* doc)
{
    std::vector<zcEntry*> out;
    zcDictionary* dict = doc->GetDictionary();
    for (int s = 0; s < dict->GetNumSections(); ++s)
        for (int e = 0; e < dict->GetLanguage(s)->GetNumEntries(); ++e)
            out.push_back(dict->GetLanguage(s)->GetEntry(e));
    return out;
}

const Target& TheTarget()
{
    static const Target* target = [] {
        auto* t = new Target;
        char folder[] = "/tmp/treerows_fuzz.XXXXXX";
        if (!mkdtemp(folder))
            abort();
        const std::string file = std::string(folder) + "/sample.zddict";
        std::filesystem::copy_file(ZD_SOURCE_DIR "/data/samples/sample.zddict", file);
        auto doc = std::make_unique<zcDocument>();
        zcZedraFile io;
        io.AttachDoc(doc.get());
        int progress = 0, rc = io.OpenDatasource(zFromUTF8(file));
        std::wstring status;
        while (rc >= 0 && (rc = io.LoadDictionary(progress, status)) > 0) {
        }
        io.DetachDoc();
        std::filesystem::remove_all(folder);
        if (rc < 0 || !doc->GetDictionary() || doc->GetDictionary()->GetNumSections() < 2) {
            fprintf(stderr, "treerows_fuzz: the sample could not be read\n");
            abort();
        }
        t->structure = zWriteStructureXML(doc.get());
        // Up to 30 entries of each of the first two sections, with the IDs of their top nodes.
        zcDictionary* dict = doc->GetDictionary();
        for (int s = 0; s < 2; ++s)
            for (int e = 0; e < dict->GetLanguage(s)->GetNumEntries() && e < 30; ++e) {
                zcEntry* entry = dict->GetLanguage(s)->GetEntry(e);
                t->shells.push_back({s, entry->GetID(), entry->GetLemmaSign() ? entry->GetLemmaSign() : L""});
                t->entryIDs.push_back(std::to_wstring(entry->GetID()));
                for (int c = 0; c < entry->GetNumChildren(); ++c)
                    t->nodeIDs.push_back(entry->GetChild(c)->GetID());
            }
        return t;
    }();
    return *target;
}

/// The sample's structure with its entries as shells.
std::unique_ptr<zcDocument> NewDocument(const Target& t)
{
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    if (!zReadStructureXML(doc.get(), t.structure, &errors))
        abort();
    doc->SetupDefaultSorting();
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->Create(L"Fuzz target", L"English", 0, L"Lorvan", 0, L"", L"");
    for (const Target::Shell& shell : t.shells) {
        auto* entry = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        entry->SetID(shell.id);
        entry->SetLemmaSign(shell.lemma.c_str());
        dict->GetLanguage(shell.section)->InsertEntry(entry);
        if (doc->FindNodeByID(shell.id) != entry)
            abort();
    }
    return doc;
}

/// An ID as text: one of the document's entries, a node of it, a new one, or any text.
std::wstring IDText(FuzzedDataProvider& in, const Target& t)
{
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
    case 1:
        return t.entryIDs[in.ConsumeIntegralInRange<size_t>(0, t.entryIDs.size() - 1)];
    case 2:
        return std::to_wstring(
            t.nodeIDs.empty() ? 1u : t.nodeIDs[in.ConsumeIntegralInRange<size_t>(0, t.nodeIDs.size() - 1)]);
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
        return static_cast<int32_t>(
            std::stoul(t.entryIDs[in.ConsumeIntegralInRange<size_t>(0, t.entryIDs.size() - 1)]));
    case 1:
        return 900000 + in.ConsumeIntegralInRange<int32_t>(0, 15);
    case 2:
        return t.nodeIDs.empty()
                   ? 1
                   : static_cast<int32_t>(t.nodeIDs[in.ConsumeIntegralInRange<size_t>(0, t.nodeIDs.size() - 1)]);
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

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TheTarget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Target& t = TheTarget();
    FuzzedDataProvider in(data, size);
    const bool force = in.ConsumeBool();
    std::vector<zsTreeRow> rows;
    while (in.remaining_bytes() > 0 && rows.size() < 64) {
        zsTreeRow row;
        row.sEntryID =
            in.ConsumeBool() ? t.entryIDs[in.ConsumeIntegralInRange<size_t>(0, t.entryIDs.size() - 1)] : IDText(in, t);
        row.nNodeID = NodeID(in, t);
        static const int32_t kTypes[] = {
            zTREE_SENSE_REFERENCE, 0,           1,   2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, zTREE_TEXT,
            zTREE_ERROR,           zTREE_CDATA, 9999};
        row.nTypeID = in.ConsumeBool() ? kTypes[in.ConsumeIntegralInRange<size_t>(0, std::size(kTypes) - 1)]
                                       : in.ConsumeIntegral<int32_t>();
        row.nSortOrder = in.ConsumeIntegralInRange<int32_t>(-4, 4);
        row.sData = in.ConsumeBool() ? IDText(in, t) : zFromUTF8(in.ConsumeRandomLengthString(32));
        rows.push_back(std::move(row));
    }

    std::unique_ptr<zcDocument> doc = NewDocument(t);
    const std::vector<zcEntry*> entries = Entries(doc.get());
    zcODBC odbc;
    odbc.AttachDoc(doc.get());
    bool invalidated = false;
    odbc.ProcessLoad(invalidated, force, nullptr, rows);
    for (zcEntry* entry : entries) {
        if (entry->GetParent() == nullptr || entry->GetParent()->GetParent() != doc->GetDictionary())
            abort();
        CheckTree(entry, doc.get());
        // A refused or untouched entry stays an empty shell.
        if (!odbc.IsNodeLoaded(entry->GetID()) && entry->GetNumChildren() != 0)
            abort();
    }
    odbc.DetachDoc();
    return 0;
}
