// Node references and document handles in text: only the exact form of a live document's handle
// and an ID its index holds resolve; anything else (addresses, numbers, stale handles) is refused.
#include <gtest/gtest.h>

#include "model_fixture.h"
#include "quendle/model/documentwork.h"
#include "quendle/model/noderef.h"
#include "quendle/runtime/handles.h"
#include "quendle/runtime/work.h"

TEST(NodeReference, ANodeRoundTripsThroughItsText)
{
    zsBilingual b;
    zcEntry* entry = b.Add(b.en, L"apple", L"appel");
    const std::wstring ref = zNodeToReference(entry);
    ASSERT_FALSE(ref.empty());
    EXPECT_EQ(ref, zDocumentToHandleText(b.doc.get()) + L":" + std::to_wstring(entry->GetID()));
    EXPECT_EQ(zNodeFromReference(ref), entry);
    EXPECT_EQ(zDocumentFromHandleText(zDocumentToHandleText(b.doc.get())), b.doc.get());
}

TEST(NodeReference, ForgedAndMalformedTextIsRefused)
{
    zsBilingual b;
    zcEntry* entry = b.Add(b.en, L"apple", L"appel");
    const std::wstring doc = zDocumentToHandleText(b.doc.get());
    const std::wstring id = std::to_wstring(entry->GetID());
    const std::wstring address = std::to_wstring(reinterpret_cast<uintptr_t>(entry));
    const std::wstring docAddress = std::to_wstring(reinterpret_cast<uintptr_t>(b.doc.get()));
    for (const std::wstring& text : {
             address,                        // an address where a reference belongs
             docAddress + L":" + id,         // the document by its address
             id,                             // the ID alone
             doc,                            // the document alone
             doc + L":",                     // no ID
             doc + L": " + id,               // blank
             doc + L":+" + id,               // sign
             doc + L":" + id + L"x",         // trailing text
             doc + L":0",                    // no node has ID 0
             doc + L":99999999999",          // beyond 32 bits
             doc + L":4294967295",           // a valid number no node has
             L"h" + doc + L":" + id,         // not the handle form
             std::wstring(),
         })
        EXPECT_EQ(zNodeFromReference(text), nullptr) << std::string(text.begin(), text.end());
    EXPECT_EQ(zDocumentFromHandleText(docAddress), nullptr);
    // A handle of another type is not a document.
    zcHandleMap& map = zGetHandleMap();
    int other = 0;
    const zHANDLE h = map.Add(&other, "int");
    EXPECT_EQ(zDocumentFromHandleText(zHandleToString(h)), nullptr);
    map.Remove(h);
}

TEST(NodeReference, ADestroyedDocumentNoLongerResolves)
{
    std::wstring ref;
    std::wstring docText;
    {
        zsBilingual b;
        ref = zNodeToReference(b.Add(b.en, L"apple", L"appel"));
        docText = zDocumentToHandleText(b.doc.get());
        ASSERT_NE(zNodeFromReference(ref), nullptr);
    }
    EXPECT_EQ(zNodeFromReference(ref), nullptr);
    EXPECT_EQ(zDocumentFromHandleText(docText), nullptr);
    // A new document never takes over the old handle.
    zsBilingual again;
    EXPECT_NE(zDocumentToHandleText(again.doc.get()), docText);
}

TEST(NodeReference, NodesOutsideADocumentHaveNoReference)
{
    EXPECT_EQ(zNodeToReference(nullptr), L"");
    zsBilingual b;
    zcNode* loose = b.doc->AllocateElementByID(ELEMID_SENSE, false);
    EXPECT_EQ(zNodeToReference(loose), L"");
    b.doc->DeleteTreeFromMem(loose);
}

namespace {
struct SIdleWork : zcWork
{
    bool DoWork() override { return true; }
};
}  // namespace

TEST(DocumentWork, CancelAsksEveryItemAndRefusesNewOnes)
{
    zsBilingual b;
    SIdleWork first, second, late;
    EXPECT_TRUE(zAddDocumentWork(b.doc.get(), &first));
    EXPECT_TRUE(zAddDocumentWork(b.doc.get(), &second));
    zRemoveDocumentWork(b.doc.get(), &second);
    EXPECT_EQ(zCountDocumentWork(b.doc.get()), 1u);
    EXPECT_EQ(zCancelDocumentWork(b.doc.get()), 1u);
    EXPECT_TRUE(first.IsCancelRequested());
    EXPECT_FALSE(second.IsCancelRequested());
    EXPECT_FALSE(zAddDocumentWork(b.doc.get(), &late));
    zForgetDocumentWork(b.doc.get());
    EXPECT_TRUE(zAddDocumentWork(b.doc.get(), &late));
    zRemoveDocumentWork(b.doc.get(), &late);
    EXPECT_FALSE(zAddDocumentWork(nullptr, &late));
    EXPECT_FALSE(zAddDocumentWork(b.doc.get(), nullptr));
}
