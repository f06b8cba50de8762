// Feeds arbitrary JSON to both ends of the multi-user protocol. The first byte picks the reader:
// the server's reading of "io.SaveEntries" items (then each item read into the served document
// as a new or a replaced entry), or the client's reading of a reply: construction data and entry
// lists into an empty document, "Updates" of a poll, or a batch of "io.LoadEntries". Nothing may
// crash or leak, and a refused entry leaves the document as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "editor/server/clientio.h"
#include "editor/server/entrystream.h"
#include "editor/server/rpctree.h"
#include "editor/server/serverrpc.h"
#include "editor/server/zedraserver.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/storage/nodestream.h"

namespace {

/// Answers every call with one prepared reply.
class FixedReply : public zcClientInterface
{
public:
    bool Call(const std::wstring&, const zcRPCTree&, zcRPCTree& reply) override
    {
        zcRPCTree tree;
        if (!tree.FromJSON(m_sReply, true))
            return false;
        reply = std::move(tree);
        return true;
    }
    std::string m_sReply;
};

struct Served
{
    std::unique_ptr<zcDocument> doc{new zcDocument};
    zcEntry* entry = nullptr;
    Served()
    {
        doc->CreateDoc(L"Zedra");
        doc->CreateDefaultZedraDTD();
        doc->CreatePOSAndLabelLists();
        doc->CreateDefaultRefLabels();
        auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
        doc->SetDictionary(dict);
        dict->Create(L"Fuzz", L"English", 0, L"French", 0, L"", L"");
        for (const wchar_t* lemma : {L"a", L"b", L"c"}) {
            entry = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
            entry->SetLemmaSign(lemma);
            dict->GetLanguage(0)->InsertEntry(entry);
            entry->AddChildLast(doc->AllocateElementByID(ELEMID_SENSE));
        }
    }
};

/// The reply of a call as the server would wrap it.
std::string Wrapped(const zcRPCTree& result)
{
    zcRPCTree reply;
    reply.PutMember(L"result", result);
    return reply.ToJSON();
}

/// A client document opened from the served one, with its transport.
struct ClientSide
{
    std::unique_ptr<zcDocument> doc{new zcDocument};
    zcClientIO io;
    FixedReply* reply = nullptr;
    ~ClientSide() { io.DetachDoc(); }
    bool Open(Served& served)
    {
        auto t = std::make_unique<FixedReply>();
        reply = t.get();
        io.SetInterface(std::move(t));
        io.SetWarningSink([](const std::wstring&) {});
        io.AttachDoc(doc.get());
        zApp()->AppSetDoc(served.doc.get());
        zcZedraServer server;
        zcRPCTree status;
        status.Put(L"databases", L"1");
        reply->m_sReply = Wrapped(status);
        if (io.OpenDatasource(L"http://127.0.0.1:1/jsonrpc/") <= 0)
            return false;
        zStringMap data;
        server.GetDocumentConstructionData(data);
        zcRPCTree construction;
        for (const auto& [k, v] : data)
            construction.Put(k, v);
        reply->m_sReply = Wrapped(construction);
        zcRPCTree lists;
        for (int k = 0; k < served.doc->GetNumSections(); ++k) {
            zcRPCTree list;
            for (const zsEntryListItem& item : server.EntryList(static_cast<unsigned>(k)))
                list.Add(std::to_wstring(item.id), item.label);
            lists.PutMember(k == 0 ? std::wstring(L"entries") : L"entries" + std::to_wstring(k), list);
        }
        // Construction data first, then the entry lists: one reply holding both serves both.
        construction.Merge(lists);
        reply->m_sReply = Wrapped(construction);
        zApp()->AppSetDoc(nullptr);
        int progress = 0;
        std::wstring text;
        return io.LoadDictionary(progress, text) >= 0;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static Served served;
    const std::string json(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0: {
        zcRPCTree list;
        if (!list.FromJSON(json))
            return 0;
        std::vector<zsServerSaveItem> items;
        zParseServerSaveItems(list, (data[0] & 4) != 0, items);
        for (zsServerSaveItem& item : items) {
            if (!item.sError.empty())
                continue;
            std::wstring error;
            if (item.bNew) {
                if (zcEntry* fresh = zEntryFromStream(served.doc.get(), item.id, item.data, error))
                    served.doc->DeleteTreeFromMem(fresh);
            } else if (zcEntry* target = zFindSectionEntry(served.doc.get(), item.id)) {
                const std::string before = zNodeToHex(served.doc.get(), target, true);
                if (!zReplaceEntryFromStream(served.doc.get(), target, item.data, error) &&
                    zNodeToHex(served.doc.get(), target, true) != before)
                    std::abort();
            }
        }
        break;
    }
    case 1: {
        // A reply of construction data and entry lists into an empty document.
        ClientSide client;
        auto t = std::make_unique<FixedReply>();
        t->m_sReply = json;
        client.io.SetInterface(std::move(t));
        client.io.SetWarningSink([](const std::wstring&) {});
        client.io.AttachDoc(client.doc.get());
        int progress = 0;
        std::wstring text;
        client.io.LoadDictionary(progress, text);
        break;
    }
    default: {
        static ClientSide client;
        static const bool opened = client.Open(served);
        if (!opened)
            std::abort();
        client.reply->m_sReply = json;
        if (data[0] % 4 == 2) {
            client.io.PollForUpdates();
        } else {
            bool cancelled = false, invalidated = false;
            client.io.LoadAll(nullptr, false, nullptr, cancelled, invalidated);
        }
        break;
    }
    }
    return 0;
}
