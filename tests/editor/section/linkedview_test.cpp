// The linked view: the other section's entries the selected entry's equivalents name, exact
// before inexact and each once; the entries whose own equivalents name the selected entry; the
// page with its texts escaped.
#include "editor/section/linkedview.h"

#include <gtest/gtest.h>

#include "Shared/htmlview/entryhtml.h"
#include "tests/quendle/model/model_fixture.h"

namespace
{
// Checks how entries of two sections are matched through their equivalents, and the page built for
// a selected entry. Each test fills the two sections of a bilingual document, asks for matches in
// one direction and compares the entries found. SetUp gives both sections a descriptor naming the
// field that holds equivalents, and the matching depends on it: with the source section's
// descriptors cleared, nothing is found.
struct LinkedView : ::testing::Test
{
    zsBilingual b;
    void SetUp() override
    {
        b.en->m_aTEDesc = {zcAttributeDesc(ELEMID_TE, 0)};
        b.af->m_aTEDesc = {zcAttributeDesc(ELEMID_TE, 0)};
    }
    zcEntry* WithTEs(zcLanguage* lang, const wchar_t* lemma, std::vector<const wchar_t*> tes)
    {
        // The first equivalent goes in with the entry and the others join it in the same sense, so
        // the list must not be empty.
        zcEntry* e = b.Add(lang, lemma, tes.front());
        zcNode* sense = e->GetNthChildOfElementType(ELEMID_SENSE, 0);
        for (size_t i = 1; i < tes.size(); ++i) {
            zcNode* te = b.doc->AllocateElementByID(ELEMID_TE);
            te->AddChildLast(b.doc->AllocateTextNodeWithValue(tes[i]));
            sense->AddChildLast(te);
        }
        return e;
    }
};

TEST_F(LinkedView, ExactBeforeInexactEachOnce)
{
    zcEntry* norlin = b.Add(b.af, L"norlin");
    zcEntry* norlinva = b.Add(b.af, L"norlinva");
    zcEntry* edo = b.Add(b.af, L"edo");
    // "norl" finds both inexactly first; "norlin" later finds norlin exactly, which stays inexact;
    // "edo" twice gives one row.
    zcEntry* bank = WithTEs(b.en, L"bank", {L"norl", L"norlin", L"edo", L"edo"});
    const zsLinkedViewMatches m = zFindLinkedViewMatches(b.doc.get(), b.en, b.af, bank);
    EXPECT_EQ(m.apExact, std::vector<zcEntry*>{edo});
    // "norl" begins both "norlin" and "norlinva", so each counts as inexact.
    EXPECT_EQ(m.apInexact, (std::vector<zcEntry*>{norlin, norlinva}));
}

TEST_F(LinkedView, NothingWithoutDescriptorsOrSelection)
{
    b.Add(b.af, L"hond");
    zcEntry* dog = b.Add(b.en, L"dog", L"hond");
    EXPECT_EQ(zFindLinkedViewMatches(b.doc.get(), b.en, b.af, dog).apExact.size(), 1u);
    EXPECT_TRUE(zFindLinkedViewMatches(b.doc.get(), b.en, b.af, nullptr).apExact.empty());
    // Only the selected entry's section loses its descriptors. The other keeps its own, which
    // shows that the source side decides here.
    b.en->m_aTEDesc.clear();
    const zsLinkedViewMatches m = zFindLinkedViewMatches(b.doc.get(), b.en, b.af, dog);
    EXPECT_TRUE(m.apExact.empty() && m.apInexact.empty());
}

TEST_F(LinkedView, OtherSectionOnlyInTwoSectionDocuments)
{
    EXPECT_EQ(zGetLinkedViewOtherSection(b.doc.get(), b.en), b.af);
    EXPECT_EQ(zGetLinkedViewOtherSection(b.doc.get(), b.af), b.en);
    // With three sections there is no single other one, so the answer turns to null.
    b.dict->AddLanguage(L"Third", 0);
    EXPECT_EQ(zGetLinkedViewOtherSection(b.doc.get(), b.en), nullptr);
}

TEST_F(LinkedView, TEMatchesCountEachEntryOnce)
{
    zcEntry* dog = b.Add(b.en, L"dog", L"hond");
    zcEntry* hond = WithTEs(b.af, L"hond", {L"dog", L"dog"});
    b.Add(b.af, L"kat", L"cat");
    // "hond" names "dog" twice but is listed once, and "kat" names only "cat" and stays out.
    EXPECT_EQ(zFindTELinkedMatches(b.doc.get(), b.en, b.af, dog), std::vector<zcEntry*>{hond});
}

TEST_F(LinkedView, PageEscapesTheHeadwordAndNamesItsParts)
{
    zcEntry* odd = b.Add(b.en, L"<script>\"x\"", L"none");
    zsLinkedViewPage parts;
    parts.bTEView = true;
    parts.bTECancelled = true;
    std::string page = zBuildLinkedViewPage(b.doc.get(), odd, {}, parts, zsFormatSettings());
    EXPECT_EQ(page.find("<script>\"x\""), std::string::npos);
    // The bracket directly before the escaped text shows that the headword itself was written, not
    // merely dropped.
    EXPECT_NE(page.find("[&lt;script&gt;"), std::string::npos);
    EXPECT_NE(page.find("TE-Linked-View: Cancelled"), std::string::npos);
    parts.bTECancelled = false;
    page = zBuildLinkedViewPage(b.doc.get(), odd, {}, parts, zsFormatSettings());
    EXPECT_NE(page.find("TE-Linked-View matches:"), std::string::npos);
    // The match lists passed in are empty, so the heading for inexact matches must not appear.
    EXPECT_EQ(page.find("Inexact matches:"), std::string::npos);
}
} // namespace
