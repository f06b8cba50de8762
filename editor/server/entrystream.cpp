/*
 * Decodes one entry's node stream and either hands back a new entry or refills one already in the
 * document. Both paths start in Decode, which yields a detached entry only if its class and ID are
 * right. A new entry then goes through the codec's AttachEntry; a replacement uses the decoded
 * copy just to check node IDs, frees it, and reads the same bytes again into the existing entry.
 * The last two functions locate top-level entries and their sections.
 */
#include "editor/server/entrystream.h"

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/storage/nodestream.h"
#include "quendle/text/hex.h"
#include "quendle/text/stream.h"
#include "quendle/text/format.h"
#include "quendle/text/strings.h"

bool zEntryBytesFromHex(const std::wstring& hex, std::vector<uint8_t>& bytes)
{
    return zHexToBin(std::wstring_view(hex), bytes, zMAX_ENTRY_STREAM_BYTES);
}

namespace {

// A non-null result belongs to the caller; a tree with the wrong ID or class is freed here.
zcEntry* Decode(zcDocument* doc, moID id, const std::vector<uint8_t>& bytes, std::wstring& error)
{
    zcMemoryInStream in(bytes);
    zcNodeStreamCodec codec(doc);
    int32_t section = -1;
    zcNode* node = codec.DecodeEntry(in, section);
    if (!node) {
        error = codec.GetLastError().empty() ? std::wstring(L"Unreadable entry data") : codec.GetLastError();
        return nullptr;
    }
    if (node->GetID() != id || !node->IsClass(NODE_ENTRY)) {
        error = zStrFormat(L"The entry data hold entry %u, not %u", node->GetID(), id);
        doc->DeleteTreeFromMem(node);
        return nullptr;
    }
    return static_cast<zcEntry*>(node);
}

}  // namespace

zcEntry* zEntryFromStream(zcDocument* doc, moID id, const std::vector<uint8_t>& bytes, std::wstring& error)
{
    if (!doc || id == 0 || bytes.empty()) {
        error = L"No entry data";
        return nullptr;
    }
    zcEntry* entry = Decode(doc, id, bytes, error);
    if (!entry)
        return nullptr;
    zcNodeStreamCodec codec(doc);
    zcNode* attached = codec.AttachEntry(entry, -1);  // frees the entry when refused
    if (!attached) {
        error = codec.GetLastError();
        return nullptr;
    }
    return static_cast<zcEntry*>(attached);
}

bool zReplaceEntryFromStream(zcDocument* doc, zcEntry* entry, const std::vector<uint8_t>& bytes, std::wstring& error)
{
    if (!doc || !entry || bytes.empty()) {
        error = L"No entry data";
        return false;
    }
    zcEntry* fresh = Decode(doc, entry->GetID(), bytes, error);
    if (!fresh)
        return false;
    // Node IDs of the record may be the entry's own (it is saved again), never another node's.
    std::vector<zcNode*> stack(fresh->GetChildren().begin(), fresh->GetChildren().end());
    // The walk is depth first with an explicit stack, and begins at the children because Decode
    // has already matched the root's ID to the entry's.
    bool clash = false;
    while (!stack.empty() && !clash) {
        zcNode* n = stack.back();
        stack.pop_back();
        if (n->GetElement()) {
            zcNode* holder = doc->FindNodeByID(n->GetID());
            // An ID held by the entry or by a node below it passes, since those nodes are being
            // replaced: ID 7 inside this entry is accepted, ID 7 in another entry is a clash.
            if (holder && holder != entry && !holder->IsDescendantOf(entry)) {
                error = zStrFormat(L"Node ID %u is already used in the document", n->GetID());
                clash = true;
            }
        }
        stack.insert(stack.end(), n->GetChildren().begin(), n->GetChildren().end());
    }
    doc->DeleteTreeFromMem(fresh);
    if (clash)
        return false;
    // Both values must be taken before the old content goes, or the test for a changed sort place
    // would have nothing to compare with.
    const std::wstring oldLemma = entry->GetLemmaSignL();
    const int oldHom = entry->GetHomNum();
    entry->DeleteAllChildren();
    zcMemoryInStream in(bytes);
    zcNodeStreamCodec codec(doc);
    if (!codec.ReadNode(in, entry)) {
        error = codec.GetLastError();
        return false;
    }
    zcLanguage* section = entry->GetLanguage();
    if (section && (entry->GetLemmaSignL() != oldLemma || entry->GetHomNum() != oldHom)) {
        std::vector<zcEntry*> affected;
        section->OnLemmaSignChanged(entry, affected, false);
    }
    doc->MarkReferencesStale();
    return true;
}

zcEntry* zFindSectionEntry(zcDocument* doc, moID id)
{
    zcNode* node = doc && id ? doc->FindNodeByID(id) : nullptr;
    // The parent itself must be a section, so an entry nested deeper gives null.
    if (!node || !node->IsClass(NODE_ENTRY) || !node->GetParent() || !node->GetParent()->IsClass(NODE_SECTION))
        return nullptr;
    return static_cast<zcEntry*>(node);
}

// Compares the direct parent only, so a nested entry gives -1.
int zEntrySectionIndex(zcDocument* doc, const zcEntry* entry)
{
    if (!doc || !entry)
        return -1;
    const zcNode* parent = entry->GetParent();
    const int n = doc->GetNumSections();
    for (int i = 0; i < n; ++i)
        if (doc->GetSection(static_cast<unsigned>(i)) == parent)
            return i;
    return -1;
}
