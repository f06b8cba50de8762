/*
 * Checks the rendering of one dictionary entry to HTML, which is appended to a page string the
 * caller owns. The tests take the entry "always" from the sample document and render it through an
 * export walk, with settings and an optional style set. They cover styles, parallel use, the page
 * size limit, the change mark and the copying of settings into export options. Rendering must
 * leave the document alone, and threads may share the document but not a walk or an output string.
 */
#include "Shared/htmlview/entryhtml.h"

#include "Shared/htmlview/browserkind.h"

#include "quendle/export/exportformatted.h"
#include "quendle/model/styles.h"
#include "quendle/model/style.h"
#include "tests/quendle/export/export_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{
class Entry2HTMLTest : public ExportSampleTest
{
protected:
    zsFormatSettings m_Settings;
    // The caller's own walk (the programs register theirs with the exporter registry).
    zcExportFormatted m_Walk;

    // The page is taken by value, so the result is the given text followed by whatever Entry2HTML
    // appended. A null style set means the document's current one.
    std::string Render(zcEntry* entry, std::string page = std::string(), bool markChanged = false,
                       const zcStyles* styles = nullptr)
    {
        Entry2HTML(page, entry, m_Settings, nullptr, false, false, markChanged, &m_Walk, styles);
        return page;
    }
};

TEST_F(Entry2HTMLTest, AnEntryIsRenderedWithItsStyles)
{
    zcEntry* entry = FindEntry(L"always");
    ASSERT_NE(entry, nullptr);
    const std::string html = Render(entry);
    EXPECT_EQ(html.find("<!DOCTYPE"), std::string::npos) << "only the entry, no page of its own";
    EXPECT_NE(html.find("<div class=\"zEntry\">"), std::string::npos);
    EXPECT_EQ(html.find(" id=\"e" + std::to_string(entry->GetID()) + "\""), std::string::npos)
        << "no anchor: the program's pages may show an entry twice, element ids stay unique";
    EXPECT_NE(html.find("color:#000080"), std::string::npos) << "the headword's style, inline";
    EXPECT_NE(html.find(">always<"), std::string::npos);
    EXPECT_NE(html.find("torqua"), std::string::npos);
    EXPECT_NE(html.find("tharlinnor"), std::string::npos);
}

TEST_F(Entry2HTMLTest, TheStyleSetIsAParameterAndTheDocumentIsLeftAlone)
{
    zcEntry* entry = FindEntry(L"always");
    ASSERT_NE(entry, nullptr);
    // The colour is changed in a clone owned by the test, so the document's own set keeps #000080.
    std::unique_ptr<zcStyles> other(doc->GetCurrentStyles()->Clone(L"Other"));
    // Attribute 1 is the headword, the same id that the limit test below uses to replace the
    // lemma.
    zcStyle* headword = other->FindAttributeStyle(entry->GetElement(), entry->GetElement()->FindAttributeByID(1));
    ASSERT_NE(headword, nullptr);
    headword->sColourF = L"AA0000";
    const int before = doc->GetCurrentStyleSet();
    const std::string withOther = Render(entry, std::string(), false, other.get());
    EXPECT_NE(withOther.find("color:#AA0000"), std::string::npos);
    EXPECT_EQ(withOther.find("color:#000080"), std::string::npos);
    EXPECT_EQ(doc->GetCurrentStyleSet(), before);
    EXPECT_NE(Render(entry).find("color:#000080"), std::string::npos) << "the current set is unchanged";
}

TEST_F(Entry2HTMLTest, RenderingsOnSeveralThreadsNeedNoCommonLock)
{
    // The walk only reads the document; each thread has its own walk and output.
    zcEntry* entry = FindEntry(L"always");
    ASSERT_NE(entry, nullptr);
    // Rendered before any thread starts, as the single-threaded reference.
    const std::string expected = Render(entry);
    // One slot per thread, and the vector is not resized while they run, so no two threads write
    // the same string.
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            zcExportFormatted walk;
            for (int n = 0; n < 20; ++n)
            {
                // A fresh string each round, because Entry2HTML appends. The slot keeps only the
                // last of the 20 renderings.
                std::string page;
                Entry2HTML(page, entry, m_Settings, nullptr, false, false, false, &walk, nullptr);
                results[i] = page;
            }
        });
    // The threads use locals of this test by reference, so all must end before the results are
    // read or the test returns.
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r, expected);
}

TEST_F(Entry2HTMLTest, PageSizeGuardAndChangeMark)
{
    zcEntry* entry = FindEntry(L"always");
    ASSERT_NE(entry, nullptr);
    // The guard looks at the size of the page before the entry is added. A page of exactly the
    // limit still gets the full entry; one character more gives only the short notice.
    const std::string atLimit(zENTRY_HTML_PAGE_LIMIT, 'x');
    const std::string full = Render(entry, atLimit);
    // The search starts at the limit, so it sees only the appended part.
    EXPECT_NE(full.find("torqua", zENTRY_HTML_PAGE_LIMIT), std::string::npos) << "exactly at the limit still renders";
    const std::string over = Render(entry, atLimit + "y");
    // Skips the filler and the extra "y", which leaves exactly what was appended.
    EXPECT_EQ(over.substr(zENTRY_HTML_PAGE_LIMIT + 1), "<b>always</b> (Memory limit reached)<br>");

    entry->SetChanged(true, false);
    // rfind with position 0 matches only at the start, so the mark has to come before the entry's
    // div.
    EXPECT_EQ(Render(entry, "", true).rfind("* <div", 0), 0u) << "a changed entry is marked";
    EXPECT_EQ(Render(entry, "", false).find("* "), std::string::npos) << "only when asked";
    EXPECT_EQ(Render(entry, atLimit + "y", true).substr(zENTRY_HTML_PAGE_LIMIT + 1),
              "* <b>always</b> (Memory limit reached)<br>");
}

TEST_F(Entry2HTMLTest, LongAndHostileHeadwordsOnTheLimitPath)
{
    zcEntry* entry = FindEntry(L"always");
    ASSERT_NE(entry, nullptr);
    // The lemma has 2 + 248 = 250 characters and the notice shows the first 200: "<", "&" and 198
    // times "w". The cut is made before escaping, so a reference such as "&lt;" counts as one
    // character and cannot be split.
    std::wstring lemma = L"<&";
    lemma += std::wstring(248, L'w');
    ASSERT_TRUE(entry->SetAttributeSByID(1, lemma.c_str()));
    const std::string over = Render(entry, std::string(zENTRY_HTML_PAGE_LIMIT + 1, 'x'));
    EXPECT_EQ(over.substr(zENTRY_HTML_PAGE_LIMIT + 1),
              "<b>&lt;&amp;" + std::string(198, 'w') + "</b> (Memory limit reached)<br>");
}

TEST_F(Entry2HTMLTest, NoEntryNothingAppended)
{
    std::string page = "kept";
    // Change marking is on, yet a null entry must not leave even the "* " behind.
    Entry2HTML(page, nullptr, m_Settings, nullptr, false, false, true, &m_Walk);
    EXPECT_EQ(page, "kept");
}

TEST_F(Entry2HTMLTest, OptionsCopyTheSettings)
{
    zcEntry* entry = FindEntry(L"always");
    ASSERT_NE(entry, nullptr);
    zsFormatSettings s;
    // Mixes true and false, so that an option that is not copied shows up.
    s.bFrequency = true;
    s.bTimestamps = true;
    s.bUsernames = false;
    s.bIncompleteMarker = false;
    s.bHyperlink = false;
    s.bExpandTildes = true;
    s.bEntities = true;
    s.bNoTransforms = true;
    s.nReferenceLabelSet = 3;
    s.exportOptions.bNotes = true;
    s.exportOptions.bTimestamps = false;  // only the notes flag of the embedded record is read
    // The HTML provider is taken from this global rather than from the settings, so it is set for
    // the call and restored right after it.
    const int oldKind = zSelectedBrowserComponent;
    zSelectedBrowserComponent = zHTMLVIEW_SIMPLE;
    const SExportOptions o = zMakeEntryExportOptions(entry, s, true, true);
    zSelectedBrowserComponent = oldKind;
    EXPECT_TRUE(o.bNotes && o.bFrequency && o.bTimestamps && o.bExpandTildes && o.bEntities && o.bNoTransforms);
    EXPECT_FALSE(o.bUsernames || o.bIncompleteMarker || o.bHyperlink);
    EXPECT_TRUE(o.bClickToSelect && o.bShowAll);
    EXPECT_EQ(o.nHTMLProvider, zHTMLVIEW_SIMPLE);
    // The reference label set is stored per section, under the index of the section that holds the
    // entry.
    const int sectionIndex = zGetNodeSection(entry)->FindOurIndex();
    ASSERT_EQ(o.mapSections.count(sectionIndex), 1u);
    EXPECT_EQ(o.mapSections.at(sectionIndex).nRefLabelSet, 3);

    // The two records start with opposite notes flags, and only the target has timestamps set, so
    // both a missing copy and an excess one would be noticed.
    SExportOptions notes;
    zsFormatSettings off;
    off.exportOptions.bNotes = false;
    notes.bNotes = true;
    notes.bTimestamps = true;
    FillInSettingsFromFormatSettings(notes, off);
    EXPECT_FALSE(notes.bNotes);
    EXPECT_TRUE(notes.bTimestamps) << "nothing but the notes flag is copied";
}
} // namespace
