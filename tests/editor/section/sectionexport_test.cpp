// Exports take each section window's format settings: the text export of an entry reads as the
// window's preview text of it, and the index export follows each window's sort-by.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Shared/htmlview/entryhtml.h"
#include "editor/section/entrytext.h"
#include "editor/shell/exportcommands.h"
#include "editor/shell/formattedexports.h"
#include "quendle/io/exporter.h"
#include "quendle/export/exportrecords.h"
#include "quendle/export/textexport.h"
#include "quendle/io/exportoptions.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/text/utf.h"
#include "tests/editor/shell/docfixture.h"

namespace {

// Splits at line feeds only, so a carriage return before one would stay at the end of its line. A
// line feed at the end of the file adds no empty last line. A file that can't be opened gives an
// empty vector, not an error, so callers have to check the size before they index.
std::vector<std::wstring> Lines(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::vector<std::wstring> lines;
    std::string line;
    std::istringstream text(ss.str());
    while (std::getline(text, line))
        lines.push_back(zFromUTF8(line));
    return lines;
}

// Compares whole lines, not parts of them. Empty text counts as not found, so a preview that came
// out empty can't pass by matching a blank line in the export.
bool Holds(const std::vector<std::wstring>& lines, const std::wstring& text)
{
    if (text.empty())
        return false;
    for (const std::wstring& l : lines)
        if (l == text)
            return true;
    return false;
}

// The sample with a note (the etymology, declared the notes field of both sections) on one
// entry with references in each section, and three reference label sets, the third labelling
// type 1 "THIRD-SET".
class SectionExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zRegisterFormattedExporters();
        m_Folder = docstest::FreshFolder("sectionexport");
        m_pDoc = docstest::LoadNative(docstest::CopySample("sectionexport-doc"));
        ASSERT_NE(m_pDoc, nullptr);
        zcDictionary* dict = m_pDoc->GetDictionary();
        ASSERT_EQ(dict->GetNumLanguages(), 2);
        zcDTD* dtd = m_pDoc->GetDTD();
        // Label sets count from zero, so three of them are needed before section 0's window can
        // choose set 2 below. Sets the sample already has are kept, and the loop only fills up the
        // rest.
        while (dtd->GetNumRefLabelSets() < 3) {
            auto* set = new zcRefLabelSet;
            set->SetName(L"extra");
            set->AddLabel(1, L"THIRD-SET", L"THIRD-SETS");
            set->AddLabel(2, L"THIRD-CF", L"THIRD-CFS");
            dtd->AddRefLabelSet(set);
        }
        for (int s = 0; s < 2; ++s) {
            zcLanguage* section = dict->GetLanguage(s);
            section->m_aNotesDesc.push_back(zcAttributeDesc(ELEMID_ENTRY, ATTRID_ENTRY_ETYMOLOGY));
            // The search ends at the first entry that fits, because a filled m_apEntry[s] makes
            // the loop condition false. Only the first references element of an entry is looked
            // at, and it must hold at least one reference, or no label would show up in the text.
            for (int i = 0; i < section->GetNumEntries() && !m_apEntry[s]; ++i) {
                zcEntry* e = section->GetEntry(i);
                std::vector<zcNode*> refs;
                e->FindDescendantsOfElementType(ELEMID_REFERENCES, refs);
                if (!refs.empty() && static_cast<zcReferences*>(refs[0])->GetNumRefEntries() > 0)
                    m_apEntry[s] = e;
            }
            ASSERT_NE(m_apEntry[s], nullptr) << "section " << s << " has an entry with references";
            // The section number is part of the note, so a line of the export can be traced to its
            // section: "NOTE-0" or "NOTE-1".
            m_apEntry[s]->SetAttributeSByID(ATTRID_ENTRY_ETYMOLOGY, (L"NOTE-" + std::to_wstring(s)).c_str());
        }
        // Section 0: notes off, label set 2; section 1: notes on, the current label set.
        m_Windows.resize(2);
        m_Windows[0].nSection = 0;
        m_Windows[0].bNotes = false;
        m_Windows[0].nRefLabelSet = 2;
        m_Windows[1].nSection = 1;
        m_Windows[1].bNotes = true;
        m_Windows[1].nRefLabelSet = 0;
    }

    // The registry is global and SetUp registers the exporters for each test, so they are taken
    // out again here and don't pile up.
    void TearDown() override { g_FormattedExporterRegistry.UnregisterAll(); }

    // Reads the same m_Windows record that Options() hands to the export, so preview and export
    // are compared on one set of settings.
    zsFormatSettings Format(int s) const
    {
        zsFormatSettings f;
        f.exportOptions.bNotes = m_Windows[s].bNotes;
        f.nReferenceLabelSet = m_Windows[s].nRefLabelSet;
        return f;
    }

    // Reads m_Windows at the time of the call, so a test that changes a window has to do so before
    // it calls this.
    SExportOptions Options() const
    {
        SExportOptions o;
        zApplySectionWindowSettings(o, m_Windows);
        zPrepareExportOptions(o, m_pDoc.get(), false, 2);
        return o;
    }

    // Runs one export procedure into the test's folder and reads the result back. The record is
    // passed on through the request: null for the text export, the sort-by record for the index
    // export. A nonzero return is reported with EXPECT, as ASSERT can't be used in a function that
    // returns a value.
    std::vector<std::wstring> Export(int (*proc)(zcDocument*, const SExportOptions&, void*), const SExportOptions& o,
                                     void* record, const char* name)
    {
        const std::filesystem::path path = m_Folder / name;
        zsExportRequest request{path.wstring(), record};
        EXPECT_EQ(proc(m_pDoc.get(), o, &request), 0);
        return Lines(path);
    }

    std::filesystem::path m_Folder;
    std::unique_ptr<zcDocument> m_pDoc;
    zcEntry* m_apEntry[2] = {};
    std::vector<zsSectionWindowExportSettings> m_Windows;
};

TEST_F(SectionExportTest, TheTextExportReadsAsEachWindowsPreviewText)
{
    const SExportOptions o = Options();
    EXPECT_TRUE(o.bNotes) << "the dialog's notes box opens checked: a section shows notes";
    const std::vector<std::wstring> lines = Export(Export_Text, o, nullptr, "text.txt");
    std::wstring preview[2] = {zGetEntryAsText(m_apEntry[0], Format(0), 2), zGetEntryAsText(m_apEntry[1], Format(1), 2)};
    // Taken by reference, so the stored previews themselves lose their trailing line ends. Lines()
    // has dropped them from the export too, and Holds() needs an exact match.
    for (std::wstring& p : preview)  // one line each, as the export writes it
        while (!p.empty() && (p.back() == L'\n' || p.back() == L'\r'))
            p.pop_back();
    // What each window's preview shows: section 0 without its note and with the third label set.
    EXPECT_EQ(preview[0].find(L"NOTE-0"), std::wstring::npos);
    // Together with its neighbours this proves that the two previews really differ in notes and
    // labels. Without that, an export that ignored the windows could still match both.
    EXPECT_NE(preview[0].find(L"THIRD-"), std::wstring::npos) << zToUTF8(preview[0]);
    EXPECT_NE(preview[1].find(L"NOTE-1"), std::wstring::npos) << zToUTF8(preview[1]);
    EXPECT_EQ(preview[1].find(L"THIRD-"), std::wstring::npos);
    for (int s = 0; s < 2; ++s)
        EXPECT_TRUE(Holds(lines, preview[s])) << "section " << s << ": " << zToUTF8(preview[s]) << "\nexport:\n"
                                              << zToUTF8(lines.size() > 3 ? lines[0] + L"\n" + lines[1] : L"");
}

TEST_F(SectionExportTest, TheDialogsNotesBoxChangedHoldsForEverySection)
{
    struct Case
    {
        bool openedWith, chosen;
        bool note0, note1;
    };
    // Left as it opened each section follows its window; changed, the choice holds for all.
    const Case cases[] = {{true, true, false, true}, {true, false, false, false}, {false, true, true, true}};
    for (const Case& k : cases) {
        SExportOptions o = Options();
        // The choice goes into the options first, then the value the box opened with is passed
        // along, so that the two can be compared. With true and false, section 1 loses its note
        // although its window shows notes; with false and true, section 0 gains one although its
        // window hides them.
        o.bNotes = k.chosen;
        zApplyExportDialogNotes(o, k.openedWith);
        const std::vector<std::wstring> lines = Export(Export_Text, o, nullptr, "notes.txt");
        bool seen[2] = {};
        for (const std::wstring& l : lines)
            for (int s = 0; s < 2; ++s)
                seen[s] = seen[s] || l.find(L"NOTE-" + std::to_wstring(s)) != std::wstring::npos;
        EXPECT_EQ(seen[0], k.note0) << k.openedWith << k.chosen;
        EXPECT_EQ(seen[1], k.note1) << k.openedWith << k.chosen;
    }
}

TEST_F(SectionExportTest, TheIndexExportFollowsEachWindowsSortBy)
{
    zcElement* sense = m_pDoc->GetDTD()->GetElementByID(ELEMID_SENSE);
    ASSERT_NE(sense, nullptr);
    zcAttribute* pos = sense->FindAttributeByName(L"POS");
    ASSERT_NE(pos, nullptr);
    // Set before the record and the options are built, since both are made from m_Windows.
    m_Windows[0].pSortBy = pos;
    zsIndexExportOptions record = zIndexExportRecord(2, m_Windows);
    // Has to come before the lookup below, because operator[] would itself add a missing key with
    // a null value. Section 1 must have its own entry, holding null for no sort-by.
    ASSERT_EQ(record.mapSortBy.size(), 2u);
    EXPECT_EQ(record.mapSortBy[1], nullptr);
    const std::vector<std::wstring> lines = Export(Export_Index, Options(), &record, "index.txt");
    zcLanguage* first = m_pDoc->GetDictionary()->GetLanguage(0);
    zcLanguage* second = m_pDoc->GetDictionary()->GetLanguage(1);
    // Section 0's rows: "<part of speech>\t<headword>", in the order of the section's sort.
    size_t row = 0;
    std::wstring previous;
    // Stops at the first line without a tab, so afterwards row is both the number of section 0's
    // rows and the index of section 1's first row.
    for (; row < lines.size() && lines[row].find(L'\t') != std::wstring::npos; ++row) {
        const std::wstring value = lines[row].substr(0, lines[row].find(L'\t'));
        // Uses the section's own comparison, not plain string order. Equal neighbours are allowed,
        // as many senses share a part of speech, and the empty start value goes before the first
        // row.
        EXPECT_LE(first->CmpLemmaSignsSS(previous.c_str(), value.c_str()), 0) << zToUTF8(lines[row]);
        previous = value;
    }
    EXPECT_GE(row, static_cast<size_t>(first->GetNumEntries())) << "a row per sense with a part of speech";
    // Section 1's rows: its headwords, as its list without a sort-by shows them.
    ASSERT_EQ(lines.size() - row, static_cast<size_t>(second->GetNumEntries()));
    // This index is in range: the count was just asserted, and SetUp found at least one entry in
    // section 1.
    EXPECT_EQ(lines[row], second->GetEntry(0)->GetLemmaSignL());

    // A window closed while the dialog was open gives nothing: section 0 by headword again.
    SExportOptions o = Options();
    // The list names the sections whose windows are still open, here only section 1. Both the
    // options and the record are changed in place, so the same record goes into the second export.
    zDropClosedSectionWindows(o, &record, {1});
    EXPECT_EQ(record.mapSortBy[0], nullptr);
    EXPECT_EQ(o.mapSections.count(0), 0u);
    EXPECT_EQ(o.mapSections.count(1), 1u);
    const std::vector<std::wstring> closed = Export(Export_Index, o, &record, "closed.txt");
    ASSERT_FALSE(closed.empty());
    EXPECT_EQ(closed[0], first->GetEntry(0)->GetLemmaSignL());
}

}  // namespace
