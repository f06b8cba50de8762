// The CSV import run through its driver: settings from the dialog, the counting pass and the
// confirmation before anything changes, the rows, Cancel between rows, and the one summary.
#include <gtest/gtest.h>

#include <fstream>

#include "csvfixture.h"
#include "editor/formats/csvimporter.h"
#include "quendle/model/structurebuild.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/utf.h"

namespace {

/// Answers the import's windows as a user would, and records what was shown.
struct Answers
{
    CSVImportSettings settings;
    std::wstring separator = L",";
    std::wstring qualifier = L"\"";
    bool ok = true;
    bool yes = true;
    // Counted from zero over the whole import, so 2 cancels at the third update.
    int cancelAtUpdate = -1;  ///< the progress update that answers Cancel (-1: none)
    std::vector<std::wstring> errors;
    std::vector<std::wstring> questions;
    std::vector<std::wstring> summaries;
    bool askedUnderLock = false;
    int updates = 0;
};

class Progress : public zcProgress
{
public:
    explicit Progress(Answers& a) : m_A(a) {}
    void Init(const std::wstring&, const std::wstring&, int, int) override {}
    // Returning false means Cancel. The counter starts at 0 and goes up, so the default of -1 is
    // never met and the run goes through.
    bool Update(int, const std::wstring&) override { return m_A.updates++ != m_A.cancelAtUpdate; }
    // Always true, so no update is left out for reasons of time and the cancel position stays
    // exact.
    bool ShouldUpdate() override { return true; }

private:
    Answers& m_A;
};

class FakeUI : public CSVImportUI
{
public:
    explicit FakeUI(Answers& a) : m_A(a) {}
    bool AskSettings(zcDocument* doc, CSVImportSettings& s, std::wstring& sep, std::wstring& qual) override
    {
        m_A.askedUnderLock = m_A.askedUnderLock || doc->IsWriteLockedByCurrentThread();
        // Leaves before the outputs are touched, as a dialog closed with Cancel would.
        if (!m_A.ok)
            return false;
        s = m_A.settings;
        sep = m_A.separator;
        qual = m_A.qualifier;
        return true;
    }
    bool Confirm(const std::wstring& text) override
    {
        // The question is recorded before the answer is given, so a test that says No can still
        // check that it was asked.
        m_A.questions.push_back(text);
        return m_A.yes;
    }
    void ShowError(const std::wstring& text) override { m_A.errors.push_back(text); }
    void ShowSummary(const std::wstring& text) override { m_A.summaries.push_back(text); }
    // Every progress window shares the same Answers, so the update count carries on if an import
    // opens more than one.
    std::unique_ptr<zcProgress> StartProgress(const std::wstring&) override { return std::make_unique<Progress>(m_A); }

private:
    Answers& m_A;
};

// Writes the bytes unchanged, since the tests depend on exact line ends and NUL characters, and
// returns the path in the wide form the driver takes.
std::wstring Write(const std::string& name, const std::string& bytes)
{
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return zFromUTF8(path);
}

/// Runs the driver as the merge does: open, prepare, load, finish. Returns PrepareLoad's answer.
int Import(CSVTestDoc& t, Answers& a, const std::wstring& path)
{
    CImporterCSV io;
    io.SetUI(std::make_unique<FakeUI>(a));
    io.SetTargetSection(0);
    EXPECT_EQ(io.OpenDatasource(path), 1);
    io.AttachDoc(&t.doc);
    // The answer decides what follows: a positive value means go on, 0 means the file was refused
    // or the user said no, and a negative one means the driver could not prepare at all. Loading
    // happens only in the first case.
    const int prepared = io.PrepareLoad(true);
    if (prepared > 0) {
        int progress = 0;
        std::wstring status;
        EXPECT_EQ(io.LoadMerge(progress, status), 0);
        io.FinishLoad();
    }
    // Done on both paths, so the driver lets go of the document before it is destroyed.
    io.DetachDoc();
    return prepared;
}

std::vector<CSVFieldSpec> Fields(std::initializer_list<const wchar_t*> names)
{
    std::vector<CSVFieldSpec> out;
    for (const wchar_t* n : names)
        out.push_back({n, 0});
    return out;
}

TEST(CSVImporter, ImportsAfterConfirmationAndSummarisesOnce)
{
    CSVTestDoc t;
    // The entry exists before the import, so the rows for "cat" must fill it in and not create a
    // second one.
    t.Add(L"cat");
    Answers a;
    a.settings.bColumnMode = true;
    a.settings.bMarkIncomplete = false;
    a.settings.bFirstRowIsHeader = true;
    a.settings.aFields = Fields({L"Lemma::LemmaSign", L"Lemma::Pronunciation"});
    // Adding "cat" may have marked the document as changed. Clearing that here makes the later
    // IsDirty check speak for the import alone.
    t.doc.ClearDirty();
    const std::wstring path =
        Write("run.csv", "hw,pron\r\ncat,\"k,at\"\r\ndog,\"d\r\no\"\r\n\r\ncat,kitty\r\nemu,e,extra\r\n");
    ASSERT_EQ(Import(t, a, path), 1);
    EXPECT_TRUE(a.errors.empty());
    ASSERT_EQ(a.questions.size(), 1u);
    // Five non-empty records (the header included), the empty line not counted.
    EXPECT_NE(a.questions[0].find(L"5"), std::wstring::npos) << zToUTF8(a.questions[0]);
    EXPECT_NE(a.questions[0].find(L"English"), std::wstring::npos);
    // The second "cat" row replaces "k,at" with "kitty" in the same entry. The line break inside
    // the value for "dog" arrives as "\n". The third value of "emu" has no field in the settings
    // and lands in an attribute named after its column, CSVValueColumn3_.
    EXPECT_EQ(t.Dump(), L"cat{Pronunciation=kitty} | dog{Pronunciation=d\no} | emu{Pronunciation=e,CSVValueColumn3_=extra}");
    EXPECT_TRUE(t.doc.IsDirty());
    ASSERT_EQ(a.summaries.size(), 1u);
    // The overwrite of "k,at" by "kitty" is the run's one warning, shown in the summary.
    EXPECT_NE(a.summaries[0].find(L"1 warning"), std::wstring::npos) << zToUTF8(a.summaries[0]);
    EXPECT_NE(a.summaries[0].find(L"[k,at]"), std::wstring::npos);
}

// Automatic numbers of the nodes an import makes are made as a reopened file makes them.
TEST(CSVImporter, SensesItMakesAreNumbered)
{
    CSVTestDoc t;
    zcElement* sense = t.doc.GetDTD()->GetElementByID(ELEMID_SENSE);
    ASSERT_TRUE(zCreateAttribute(&t.doc, sense, L"Number", ATTRDEF_AUTONUMBER, ATTR_NDATA));
    ASSERT_TRUE(zCreateAttribute(&t.doc, sense, L"Gloss", ATTRDEF_IMPLIED, ATTR_CDATA));
    Answers a;
    a.settings.bColumnMode = true;
    a.settings.bMarkIncomplete = false;
    // Two columns name the same field, and each makes a sense of its own: "feline" goes to the
    // first and "pet" to the second. The file has no Number column, so the 1 and 2 in the result
    // come from the automatic numbering.
    a.settings.aFields = {{L"Lemma::LemmaSign", 0}, {L"Lemma::Sense::Gloss", 1}, {L"Lemma::Sense::Gloss", 1}};
    ASSERT_EQ(Import(t, a, Write("senses.csv", "cat,feline,pet\r\n")), 1);
    EXPECT_EQ(t.Dump(), L"cat[Sense{Number=1,Gloss=feline},Sense{Number=2,Gloss=pet}]");
}

std::wstring Data(const char* name)
{
    return zFromUTF8(std::string(ZD_SOURCE_DIR) + "/tests/editor/formats/data/" + name);
}

// The files make_csv_fixtures.py writes with Python's csv module (quoted commas, doubled quotes,
// line breaks inside values, a byte-order mark, Cyrillic, Hebrew and Arabic, Japanese, a tab
// separator), imported with their header row: each value arrives in its field as written, line
// breaks as "\n", blanks around a value kept whether the file quotes it or not (Python quotes
// only what needs it, so a value with outer blanks arrives unquoted).
TEST(CSVImporter, FilesWrittenByPythonArriveValueByValue)
{
    struct File
    {
        const char* name;
        const wchar_t* separator;
    };
    for (const File& f :
         {File{"python_quoted.csv", L","}, File{"python_bom.csv", L","}, File{"python_tabs.tsv", L"\t"}}) {
        SCOPED_TRACE(f.name);
        CSVTestDoc t;
        Answers a;
        a.separator = f.separator;
        a.settings.bColumnMode = true;
        a.settings.bMarkIncomplete = false;
        a.settings.bFirstRowIsHeader = true;
        a.settings.aFields = Fields({L"Lemma::LemmaSign", L"Lemma::Pronunciation", L"Lemma::Etymology"});
        ASSERT_EQ(Import(t, a, Data(f.name)), 1);
        EXPECT_TRUE(a.errors.empty());
        // The expected values leave out the header. An empty string here stands for a field that
        // is either empty or not set at all.
        const std::vector<std::vector<std::wstring>> rows = {
            {L"cat", L"a small, furry animal", L"said \"meow\""},
            {L"dog", L"line one\nline two", L""},
            {L"  spaced  ", L"", L"trailing"},
            {L"Katze", L"\u0436\u0438\u0432\u043e\u0442\u043d\u043e\u0435", L"\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627"},
            {L"\u732b", L"\u3044\u306c", L"a\nb"},
        };
        // Five entries are expected; a header taken for data would make six.
        ASSERT_EQ(t.section->GetNumEntries(), (int)rows.size()) << zToUTF8(t.Dump());
        for (const auto& row : rows) {
            zcEntry* e = nullptr;
            // Searching by lemma keeps the check independent of the order in which the section
            // holds its entries. The loop stops at the first match.
            for (int i = 0; !e && i < t.section->GetNumEntries(); ++i)
                if (t.section->GetEntry(i)->GetLemmaSignL() == row[0])
                    e = t.section->GetEntry(i);
            ASSERT_TRUE(e) << "no entry [" << zToUTF8(row[0]) << "] in " << zToUTF8(t.Dump());
            const wchar_t* pron = e->GetAttributeSByName(L"Pronunciation");
            const wchar_t* etym = e->GetAttributeSByName(L"Etymology");
            // An unset attribute comes back as null, which must not be passed to a wstring, so it
            // is compared as empty text.
            EXPECT_EQ(std::wstring(pron ? pron : L""), row[1]) << zToUTF8(row[0]);
            EXPECT_EQ(std::wstring(etym ? etym : L""), row[2]) << zToUTF8(row[0]);
        }
    }
}

TEST(CSVImporter, RefusedFilesChangeNothing)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        const wchar_t* shown;
        bool written = false;  ///< the file make_csv_fixtures.py wrote with Python's csv module
    };
    const Case cases[] = {
        {"open.csv", "cat,a\ndog,\"b\nemu,c\n", L"at line 2"},
        {"open_quote.csv", "", L"line", true},
        {"empty.csv", "\n\n", L"IMPORTCSV_FILE_EMPTY"},
        {"nul.csv", std::string("cat,a\ndog,b\0\n", 13), L"NUL character at line 2"},
    };
    for (const Case& c : cases) {
        CSVTestDoc t;
        // An existing "cat" would take the first row's value, so a partly run import would show in
        // the dump.
        t.Add(L"cat");
        t.doc.ClearDirty();
        const std::wstring before = t.Dump();
        Answers a;
        a.settings.bColumnMode = true;
        a.settings.aFields = Fields({L"Lemma::LemmaSign", L"Lemma::Pronunciation"});
        // A refused file answers 0, the same as a user's No; what sets it apart is the one error
        // and the absence of a question.
        EXPECT_EQ(Import(t, a, c.written ? Data(c.name) : Write(c.name, c.bytes)), 0) << c.name;
        ASSERT_EQ(a.errors.size(), 1u) << c.name;
        EXPECT_NE(a.errors[0].find(c.shown), std::wstring::npos) << c.name << ": " << zToUTF8(a.errors[0]);
        EXPECT_TRUE(a.questions.empty()) << c.name;
        EXPECT_EQ(t.Dump(), before) << c.name;
        EXPECT_FALSE(t.doc.IsDirty()) << c.name;
    }
}

TEST(CSVImporter, NoToTheConfirmationOrCancelInTheDialogChangesNothing)
{
    // The first pass cancels in the settings dialog, so no question follows. The second accepts
    // the settings and says No to the confirmation, which must have been asked exactly once.
    for (bool dialogOK : {false, true}) {
        CSVTestDoc t;
        Answers a;
        a.ok = dialogOK;
        a.yes = false;
        a.settings.bColumnMode = true;
        a.settings.aFields = Fields({L"Lemma::LemmaSign"});
        EXPECT_EQ(Import(t, a, Write("no.csv", "cat\ndog\n")), 0);
        EXPECT_EQ(t.section->GetNumEntries(), 0);
        EXPECT_EQ(a.questions.size(), dialogOK ? 1u : 0u);
        EXPECT_TRUE(a.summaries.empty());
    }
}

TEST(CSVImporter, CancelStopsBetweenRowsAndKeepsTheRowsDone)
{
    CSVTestDoc t;
    Answers a;
    a.settings.bColumnMode = true;
    a.settings.aFields = Fields({L"Lemma::LemmaSign"});
    // Updates 0 and 1 let the run go on and update 2 stops it, by which time a, b and c are in.
    // They stay, and the summary names row 3. The Incomplete mark appears because this test leaves
    // bMarkIncomplete at its default.
    a.cancelAtUpdate = 2;
    ASSERT_EQ(Import(t, a, Write("cancel.csv", "a\nb\nc\nd\ne\n")), 1);
    EXPECT_EQ(t.Dump(), L"a{Incomplete=1} | b{Incomplete=1} | c{Incomplete=1}");
    ASSERT_EQ(a.summaries.size(), 1u);
    EXPECT_NE(a.summaries[0].find(L"after row 3"), std::wstring::npos) << zToUTF8(a.summaries[0]);
    EXPECT_TRUE(t.doc.IsDirty());
}

TEST(CSVImporter, TheRowNumberCanBeTheFirstColumn)
{
    CSVTestDoc t;
    Answers a;
    a.settings.bColumnMode = true;
    a.settings.bMarkIncomplete = false;
    // The file has one column but two fields are listed: the row number fills the first, and the
    // file's value moves on to the second.
    a.settings.aFields = Fields({L"Lemma::Etymology", L"Lemma::LemmaSign"});
    a.settings.Properties.SetBool(L"", CSVPROP_ROW_NUMBER_COLUMN, true);
    // The offset is added to the row number, so "cat" in row 1 gets 1001 and "dog" in row 3 gets
    // 1003.
    a.settings.Properties.SetInt(L"", CSVPROP_ROW_NUMBER_OFFSET, 1000);
    ASSERT_EQ(Import(t, a, Write("rownum.csv", "cat\n\ndog\n")), 1);
    // The empty line becomes a row of its own number.
    EXPECT_EQ(t.Dump(), L"{Etymology=1002} | cat{Etymology=1001} | dog{Etymology=1003}");
}

TEST(CSVImporter, WithoutItsWindowsTheDriverRefusesAndWithoutPreparationItDoesNotLoad)
{
    CSVTestDoc t;
    CImporterCSV io;
    io.SetUI(nullptr);
    io.OpenDatasource(Write("x.csv", "cat\n"));
    io.AttachDoc(&t.doc);
    // Without windows nobody can be asked, so this is a failure below zero and not the 0 of a user
    // who declined. It is also recorded as a load error.
    EXPECT_LT(io.PrepareLoad(true), 0);
    EXPECT_GT(io.GetNumLoadErrors(), 0);
    int progress = 0;
    std::wstring status;
    // Loading depends on a successful preparation: called after the failed one it returns a
    // negative value and adds no entry.
    EXPECT_LT(io.LoadMerge(progress, status), 0);
    EXPECT_EQ(t.section->GetNumEntries(), 0);
    io.DetachDoc();
}

}  // namespace
