/*
 * Adds, renames, moves and deletes the cross-reference types of a document, together with the sets
 * that hold a label for each type, and checks that labels and references stay with the right type.
 * Types are addressed by index in the editing calls but stored by ID in references and label sets,
 * so the tests save an ID and follow it as indexes change. Two tests save and reopen the document
 * to compare what was written with what is in memory. The deletion tests share a small document of
 * entries referring to each other.
 */
#include "editor/structure/reftypes.h"

#include <gtest/gtest.h>

#include "Shared/editing/editgate.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/runtime/coreevents.h"
#include "structurefixture.h"

using namespace structuretest;

namespace {

/// Three entries; "a" refers to "b" and "c" with type `type`, "b" to "c" with type `type`, and
/// "c" to "a" with the first type.
std::unique_ptr<zcDocument> DocWithReferences(int type)
{
    auto doc = NewDictionary({L"a", L"b", L"c"});
    doc->CreateDefaultRefLabels();
    zcLanguage* lang = doc->GetSection(0);
    // Makes the element and attaches it as the last child of the entry before returning it, so
    // references are added to an element already in the document.
    auto refs = [&](int from) {
        auto* r = static_cast<zcReferences*>(doc->AllocateElementByID(ELEMID_REFERENCES));
        lang->GetEntry(from)->AddChildLast(r);
        return r;
    };
    zcReferences* a = refs(0);
    a->AddRefEntry(lang->GetEntry(1)->GetID(), type);
    a->AddRefEntry(lang->GetEntry(2)->GetID(), type);
    refs(1)->AddRefEntry(lang->GetEntry(2)->GetID(), type);
    // Uses the ID of the first type, which is not its index 0. With `type` 0, entry "c" is
    // therefore the only one that refers to the first type.
    refs(2)->AddRefEntry(lang->GetEntry(0)->GetID(), doc->GetDTD()->GetCrossRefTypeByIndex(0)->GetID());
    doc->ClearDirty();
    return doc;
}

std::vector<std::wstring> TypeNames(zcDocument* doc)
{
    std::vector<std::wstring> out;
    for (int i = 0; i < doc->GetDTD()->GetNumCrossRefTypes(); ++i)
        out.push_back(doc->GetDTD()->GetCrossRefTypeByIndex((unsigned)i)->GetName());
    return out;
}

// Finds the first references element of the entry afresh on each call, so it works just as well on
// a reopened document.
zcReferences* RefsOf(zcDocument* doc, int entry)
{
    return static_cast<zcReferences*>(
        doc->GetSection(0)->GetEntry(entry)->GetNthDescendantOfClassType(NODE_REFERENCES, 0));
}

// Keeps the entries themselves, one for each event, so an entry announced twice would appear
// twice. The object's address is the key of its handler, so it must not be copied.
struct EntryEvents
{
    std::vector<void*> entries;
    EntryEvents()
    {
        Evt_EntryChanged.AddHandler(this, [this](zcEvent*, void*, void* b) { entries.push_back(b); });
    }
    ~EntryEvents() { Evt_EntryChanged.RemoveHandler(this); }
};

}  // namespace

TEST(RefTypes, TypesAddedRenamedAndMovedKeepTheirLabelsAndSurviveSaveAndReopen)
{
    auto doc = NewDictionary();
    doc->CreateDefaultRefLabels();
    zcDTD* dtd = doc->GetDTD();
    ASSERT_GE(dtd->GetNumRefLabelSets(), 1);
    const int before = dtd->GetNumCrossRefTypes();
    const int id = zAddRefType(doc.get(), L"синоним", nullptr);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_TRUE(doc->m_bReferencesChanged);
    EXPECT_EQ(dtd->GetNumCrossRefTypes(), before + 1);
    EXPECT_EQ(zAddRefType(doc.get(), L"", nullptr), -1);
    // A new type has to get a label in every set, with its name as the first text.
    for (int s = 0; s < dtd->GetNumRefLabelSets(); ++s)
        EXPECT_STREQ(dtd->GetRefLabelSet(s)->GetLabelS(id), L"синоним");

    // The last type up, then down again, then up for good: labels follow their type.
    ASSERT_TRUE(zSetRefLabel(doc.get(), 0, before, true, L"синонимы", nullptr));
    // The new type stands at index `before`, the last one. The swaps take it to before - 1, back,
    // and to before - 1 again, where the following calls address it.
    ASSERT_TRUE(zSwapRefTypes(doc.get(), before, before - 1, nullptr));
    EXPECT_EQ(dtd->GetRefLabelSet(0)->GetID(before - 1), id);
    ASSERT_TRUE(zSwapRefTypes(doc.get(), before - 1, before, nullptr));
    // `before` is the last valid index, so there is nothing to swap with.
    EXPECT_FALSE(zSwapRefTypes(doc.get(), before, before + 1, nullptr));
    ASSERT_TRUE(zSwapRefTypes(doc.get(), before, before - 1, nullptr));
    ASSERT_TRUE(zRenameRefType(doc.get(), before - 1, L"Synonym", nullptr));
    EXPECT_FALSE(zRenameRefType(doc.get(), before - 1, L"", nullptr));

    const int cloned = zCloneRefLabelSet(doc.get(), 0, L"Kopie", nullptr);
    ASSERT_GE(cloned, 1);
    // The flag picks the label: true sets the one read by GetLabelP, false the one read by
    // GetLabelS. Only the latter changes in the copy, so the former must still be what set 0 had
    // when it was cloned.
    ASSERT_TRUE(zSetRefLabel(doc.get(), cloned, before - 1, false, L"Syn.", nullptr));
    const int added = zAddRefLabelSet(doc.get(), L"Neu", nullptr);
    ASSERT_GT(added, cloned);
    ASSERT_TRUE(zRenameRefLabelSet(doc.get(), added, L"Weg", nullptr));
    ASSERT_TRUE(zRemoveRefLabelSet(doc.get(), added, nullptr));
    // The set is gone, so the same index is now out of range.
    EXPECT_FALSE(zRemoveRefLabelSet(doc.get(), added, nullptr));

    auto reopened = SaveAndReopen(doc.get(), "zd_reftypes_reopen");
    ASSERT_TRUE(reopened);
    zcDTD* back = reopened->GetDTD();
    EXPECT_EQ(TypeNames(reopened.get()), TypeNames(doc.get()));
    EXPECT_EQ(back->GetCrossRefTypeByIndex((unsigned)before - 1)->GetID(), id);
    // The set "Neu" came after the copy and was removed, so the copy is the last one.
    ASSERT_EQ(back->GetNumRefLabelSets(), cloned + 1);
    EXPECT_STREQ(back->GetRefLabelSet(cloned)->GetName(), L"Kopie");
    EXPECT_STREQ(back->GetRefLabelSet(cloned)->GetLabelS(id), L"Syn.");
    EXPECT_STREQ(back->GetRefLabelSet(cloned)->GetLabelP(id), L"синонимы");
    EXPECT_STREQ(back->GetRefLabelSet(0)->GetLabelP(id), L"синонимы");
    EXPECT_STREQ(back->GetRefLabelSet(0)->GetLabelS(id), L"синоним");
}

TEST(RefTypes, DeletingAUsedTypeMovesItsReferencesToTypeZeroAndMarksEachEntryOnce)
{
    auto doc = DocWithReferences(0);
    zcDTD* dtd = doc->GetDTD();
    const int id = zAddRefType(doc.get(), L"variant", nullptr);
    const int index = dtd->GetNumCrossRefTypes() - 1;
    // Gives the new type to both references of "a" and the one of "b": three references in two
    // entries. Entry "c" keeps the first type and must come through untouched.
    for (int e = 0; e < 2; ++e)
        for (int k = 0; k < RefsOf(doc.get(), e)->GetNumRefEntries(); ++k)
            RefsOf(doc.get(), e)->SetRefTypeByIndex(k, id);
    const int kept = (int)RefsOf(doc.get(), 2)->GetRefType(0);
    // Clears the marks left by the set-up, so that any mark found later comes from the deletion.
    for (int e = 0; e < 3; ++e)
        doc->GetSection(0)->GetEntry(e)->SetChanged(false, false);
    doc->ClearDirty();
    EXPECT_EQ(zEntriesUsingRefType(doc.get(), id).size(), 2u);

    EntryEvents events;
    const zsRefTypeDeletion result = zDeleteRefType(doc.get(), index, nullptr);
    EXPECT_TRUE(result.bDeleted);
    EXPECT_EQ(result.aChanged.size(), 2u);
    EXPECT_EQ(events.entries.size(), 2u);  // once per entry, though "a" had two references
    EXPECT_EQ(dtd->GetCrossRefTypeByID((unsigned)id), nullptr);
    // No label of the deleted ID may stay behind in a set, or it would belong to a type that no
    // longer exists.
    for (int s = 0; s < dtd->GetNumRefLabelSets(); ++s)
        for (int l = 0; l < dtd->GetRefLabelSet(s)->GetNumLabels(); ++l)
            EXPECT_NE(dtd->GetRefLabelSet(s)->GetID(l), id);
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_TRUE(doc->GetSection(0)->GetEntry(0)->HasChanged());
    EXPECT_TRUE(doc->GetSection(0)->GetEntry(1)->HasChanged());
    EXPECT_FALSE(doc->GetSection(0)->GetEntry(2)->HasChanged());

    auto reopened = SaveAndReopen(doc.get(), "zd_reftypes_delete");
    ASSERT_TRUE(reopened);
    EXPECT_EQ(RefsOf(reopened.get(), 0)->GetRefType(0), 0u);
    EXPECT_EQ(RefsOf(reopened.get(), 0)->GetRefType(1), 0u);
    EXPECT_EQ(RefsOf(reopened.get(), 1)->GetRefType(0), 0u);
    EXPECT_EQ((int)RefsOf(reopened.get(), 2)->GetRefType(0), kept);
    EXPECT_EQ(reopened->GetDTD()->GetCrossRefTypeByID((unsigned)id), nullptr);
}

TEST(RefTypes, WhenAnEntryCannotBeCheckedOutNothingIsDeleted)
{
    auto doc = DocWithReferences(0);
    zcDTD* dtd = doc->GetDTD();
    // The deletion below takes index 0, while references hold this ID; "a" and "b" hold type 0 and
    // so are not among its users.
    const int id = dtd->GetCrossRefTypeByIndex(0)->GetID();  // used by "c"
    const int types = dtd->GetNumCrossRefTypes();
    // With the gate closed no entry can be changed. The gate is opened again right after the call
    // and before the checks, so a failing ASSERT cannot leave it closed.
    zSetEditGateClosed(true);
    const zsRefTypeDeletion result = zDeleteRefType(doc.get(), 0, nullptr);
    zSetEditGateClosed(false);
    EXPECT_FALSE(result.bDeleted);
    // The refused entry is named in the result, and since its reference could not be moved, the
    // type has to stay too.
    ASSERT_EQ(result.aRefused.size(), 1u);
    EXPECT_EQ(result.aRefused[0], doc->GetSection(0)->GetEntry(2));
    EXPECT_EQ(dtd->GetNumCrossRefTypes(), types);
    EXPECT_EQ((int)RefsOf(doc.get(), 2)->GetRefType(0), id);
    EXPECT_FALSE(doc->IsDirty());
}
