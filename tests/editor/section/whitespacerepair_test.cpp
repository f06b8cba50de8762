// The error report's whitespace repair over a section: headwords that change join their homonym
// group numbered, and mixed content keeps the spaces between its words, in memory and in the file.
#include "editor/section/whitespacerepair.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "quendle/model/dtd.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace {

// Adds a file path to the editing fixture, so that a repair can be checked in the document and
// again in what a save has written.
class WhitespaceRepair : public EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        path = testing::TempDir() + "zdwhitespace-" + std::to_string(getpid()) + ".zddict";
        // Clears what an aborted run with the same process ID may have left behind.
        std::remove(path.c_str());
    }
    void TearDown() override
    {
        std::remove(path.c_str());
        EditingTest::TearDown();
    }
    // Collects the pointers before the repair starts, so the list handed over does not depend on
    // the section while headwords change.
    std::vector<zcEntry*> All() const
    {
        std::vector<zcEntry*> out;
        for (int i = 0; i < en->GetNumEntries(); ++i)
            out.push_back(en->GetEntry(i));
        return out;
    }
    // The homonym numbers of the entries whose headword is `lemma`, in section order.
    static std::vector<int> Numbers(zcLanguage* section, const std::wstring& lemma)
    {
        std::vector<int> out;
        for (int i = 0; i < section->GetNumEntries(); ++i)
            if (section->GetEntry(i)->GetLemmaSign() == lemma)
                out.push_back(section->GetEntry(i)->GetHomNum());
        return out;
    }
    // Saves the document and reads it into a new one, so that later checks see the file and not
    // memory. Gives null when reading fails; callers must test for that before using it.
    std::unique_ptr<zcDocument> SavedAndRead()
    {
        zcZedraFile out;
        out.SetDoc(doc.get());
        EXPECT_GE(out.SaveAs(zFromUTF8(path)), 0);
        out.Close();
        // Takes the document off the writer before the writer is destroyed, since the fixture goes
        // on using it.
        out.SetDoc(nullptr);
        auto back = std::make_unique<zcDocument>();
        zcZedraFile in;
        in.AttachDoc(back.get());
        // Here 0 counts as failure too, not just a negative result.
        if (in.OpenDatasource(zFromUTF8(path)) < 1)
            return nullptr;
        int progress = 0;
        std::wstring status;
        if (in.LoadDictionary(progress, status) < 0)
            return nullptr;
        // The reader ends with this function while the document is returned, so the two must be
        // parted first.
        in.DetachDoc();
        return back;
    }
    std::string path;
};

TEST_F(WhitespaceRepair, AHeadwordThatLosesItsSpaceIsNumberedInItsNewGroup)
{
    std::vector<zcEntry*> changed;
    // Each call numbers the group after its entry is added, so the two entries of "bank" get 1 and
    // 2.
    en->FixHomonymNumbers(Entry(en, L"bank"), changed);
    en->FixHomonymNumbers(Entry(en, L"bank"), changed);
    // With its trailing space this is another headword, outside the group. It can join "bank" only
    // when the repair removes the space.
    zcEntry* spaced = Entry(en, L"bank ");
    Entry(en, L"river");
    ASSERT_EQ(Numbers(en, L"bank"), (std::vector<int>{1, 2}));

    // The headword becomes "bank", which already has numbers 1 and 2. Without renumbering, the
    // group would hold an entry that has no number of its own.
    const zsWhitespaceRepair result = zRepairRedundantWhitespace(doc.get(), All(), true);
    EXPECT_EQ(result.nFixed, 1);
    EXPECT_EQ(result.nRefused, 0);
    EXPECT_EQ(std::wstring(spaced->GetLemmaSign()), L"bank");
    EXPECT_EQ(Numbers(en, L"bank"), (std::vector<int>{1, 2, 3}));
    // The other two keep their numbers, so references to them by number still hold.
    EXPECT_EQ(spaced->GetHomNum(), 3) << "the repaired entry joins its group last";

    std::unique_ptr<zcDocument> back = SavedAndRead();
    ASSERT_TRUE(back);
    EXPECT_EQ(Numbers(back->GetDictionary()->GetLanguage(0), L"bank"), (std::vector<int>{1, 2, 3}));
}

TEST_F(WhitespaceRepair, MixedContentKeepsTheSpacesBetweenItsWords)
{
    zcElement* italic = NewElem(L"i", ELEMENTFLAG_PCDATA);
    // TE must allow the new element as a child, or it could not hold text and an element side by
    // side.
    Elem(L"TE")->AddChildElement(italic, CHILD_ZEROORMORE, 0);
    zcEntry* dog = Entry(en, L"dog");
    zcNode* te = Child(Child(dog, ELEMID_SENSE), ELEMID_TE);
    // The text is in three pieces, "the ", "big" and " dog". The space at the end of the first and
    // at the start of the last separate words; trimming each piece alone would give "thebigdog".
    Text(te, L"the ");
    Text(Child(te, italic->GetID()), L"big");
    Text(te, L" dog");
    // This text has all three kinds of redundant space: one in front, two between the words and
    // one at the end. It must become "the cat".
    zcEntry* spaced = EntryWithTEs(en, L"cat", {L" the  cat "});

    const zsWhitespaceRepair result = zRepairRedundantWhitespace(doc.get(), All(), true);
    EXPECT_EQ(result.nFixed, 1) << "only the padded translation";

    std::unique_ptr<zcDocument> back = SavedAndRead();
    ASSERT_TRUE(back);
    zcLanguage* section = back->GetDictionary()->GetLanguage(0);
    // Joins the text nodes below the entry's first TE in document order, so spaces at the borders
    // of the pieces count. The two bracketed results tell a missing entry from a missing TE when a
    // check fails.
    const auto text = [&](const wchar_t* lemma) {
        for (int i = 0; i < section->GetNumEntries(); ++i)
            if (section->GetEntry(i)->GetLemmaSign() == std::wstring(lemma)) {
                std::vector<zcNode*> tes;
                section->GetEntry(i)->FindDescendantsOfElementType(ELEMID_TE, tes);
                if (tes.empty())
                    return std::wstring(L"(no TE)");
                std::vector<zcNode*> nodes;
                tes[0]->GetAllDescendants(nodes);
                std::wstring all;
                for (zcNode* n : nodes)
                    if (n->GetClassType() == NODE_TEXTNODE)
                        all += static_cast<zcText*>(n)->GetText();
                return all;
            }
        return std::wstring(L"(no entry)");
    };
    EXPECT_EQ(text(L"dog"), L"the big dog");
    EXPECT_EQ(text(L"cat"), L"the cat");
    (void)spaced;
}

}  // namespace
