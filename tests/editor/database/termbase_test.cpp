// A termbase shared on a database (a SQLite file, the run's PostgreSQL test server): a search hit
// in a language the termbase lacks, added with "add all lines", needs the document lock. Without
// it the user is told and nothing changes; with it the language is added to every entry, saved,
// and another program reading the termbase again finds the language's node in every entry.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "Shared/editing/editgate.h"
#include "editor/database/odbc.h"
#include "editor/search/multidocentries.h"
#include "editor/search/multidocmanager.h"
#include "editor/settings/termbasesetup.h"
#include "quendle/base/log.h"
#include "quendle/filter/multisearch.h"
#include "quendle/io/ioregistry.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/styles.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/guid.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/Shared/database/dbtestenv.h"

namespace
{
// Runs the same checks on a SQLite file and on PostgreSQL, the test parameter picking the backend.
// For each test the fixture writes a small termbase through one document and driver, which are
// then gone. The tests open it again through separate editors, so what those find has come out of
// the database. One editor is made the program's current one and tries to add a German hit, first
// without and then with the document lock. The term pairs below feed both the writing and the
// later count of kept French terms, so the two stay in step.
const std::vector<std::pair<const wchar_t*, const wchar_t*>> kTerms = {
    {L"house", L"maison"}, {L"tree", L"arbre"}, {L"river", L"rivière"}, {L"city", L"ville"}};

/// One editor of the shared termbase: its own document and driver.
struct TermEditor
{
    // Members are destroyed in reverse order, so the document outlives the driver and the gate,
    // which were both given its address.
    zcDocument doc;
    zcODBC odbc;
    std::unique_ptr<zcCheckoutControllerIO> gate;
    // A set gate means that MakeCurrent ran, and only then are the program-wide document, driver
    // and controller this editor's to clear. In the first test a second editor is opened and
    // destroyed while the admin's is still current; clearing without this check would take away
    // the admin's registration.
    ~TermEditor()
    {
        if (gate) {
            g_CheckoutControllers.Remove(&doc);
            zApp()->AppSetIO(nullptr);
            zApp()->AppSetDoc(nullptr);
        }
        odbc.DetachDoc();
    }
    // Section 0 is the one WriteTermbase fills, with the English terms as lemmas.
    zcLanguage* Section() { return doc.GetDictionary()->GetLanguage(0); }
    /// Makes this editor's document the program's current one, on its database driver.
    void MakeCurrent()
    {
        // The same GUID under which SetUp registers the driver factory.
        odbc.SetDatasourceType(zStringToGUID(ODBC_GUID_TEXT));
        zApp()->AppSetDoc(&doc);
        zApp()->AppSetIO(&odbc);
        gate = std::make_unique<zcCheckoutControllerIO>(&doc, &odbc);
        g_CheckoutControllers.Set(&doc, gate.get());
    }
    std::string XML()
    {
        // The whole document as text, so that comparing two snapshots shows a change anywhere in
        // it. The check is an EXPECT because a fatal gtest assertion cannot be used in a function
        // that returns a value.
        std::string xml;
        EXPECT_TRUE(zWriteNativeXML(&doc, xml));
        return xml;
    }
    /// The entries (by lemma) that lack a node of the element.
    std::vector<std::wstring> EntriesWithout(const wchar_t* element)
    {
        std::vector<std::wstring> out;
        // An element the DTD lacks puts every entry on the list, so an empty result proves both
        // that the element exists and that each entry has a node of it.
        zcElement* elem = doc.GetDTD()->FindElementByName(element);
        for (int i = 0; i < Section()->GetNumEntries(); ++i) {
            zcEntry* e = Section()->GetEntry(i);
            if (!elem || !e->GetNthChildOfElementType(elem->GetID(), 0))
                out.push_back(e->GetLemmaSignL());
        }
        return out;
    }
};

class SharedTermbase : public testing::TestWithParam<bool>
{
protected:
    // The English strings are loaded because the tests compare the warning's exact text. A skip
    // leaves this method before anything is registered, but gtest still calls TearDown, which
    // therefore has to cope with a half-finished set-up.
    void SetUp() override
    {
        ASSERT_TRUE(g_LocEngine.LoadLocStrings(zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/Catalogs/English.lang"),
                                               false, true));
        if (GetParam()) {
            std::string whyNot;
            std::map<std::string, std::string> env;
            if (!zdtest::PgServer(env, whyNot))
                GTEST_SKIP() << "PostgreSQL test server could not start: " << whyNot;
            // The process ID keeps the tables of runs sharing the server apart: process 4711 gets
            // the prefix "t4711_".
            m_sDatasource = L"zdpg|t" + std::to_wstring(getpid()) + L"_";
        } else {
            m_sDatasource = zFromUTF8((m_Dir.path / "terms.sqlite").string()) + L"|zd_";
        }
        zIORegistriesInit();
        // The result is kept so that TearDown unregisters the driver only if this registration
        // succeeded.
        m_bRegistered = g_pIORegistry->RegisterIO(zStringToGUID(ODBC_GUID_TEXT), ODBC_FLAGS, L"odbc", L"Database",
                                                  [] { return static_cast<zcIO*>(new zcODBC); });
        // The handler captures the fixture, so TearDown has to reset it before the fixture is
        // destroyed.
        zSetVisibleWarningHandler([this](const std::wstring& text) { m_aWarnings.push_back(text); });
        WriteTermbase();
    }
    void TearDown() override
    {
        zSetVisibleWarningHandler(nullptr);
        if (m_bRegistered)
            g_pIORegistry->Unregister(zStringToGUID(ODBC_GUID_TEXT));
    }

    /// An English and French termbase of four entries with its accounts (Admin may edit the
    /// structure and lock; "editor1" too) written to the database.
    void WriteTermbase()
    {
        zcDocument doc;
        doc.CreateDoc(L"Terminology");
        doc.CreateDefaultZedraDTD();
        doc.SetupDefaultSorting();
        auto* styles = new zcStyles(L"Default");
        doc.AddStyleSet(styles);
        zCreateDefaultStyles(&doc, styles);
        auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
        doc.SetDictionary(dict);
        dict->Create(L"Terms", L"English", 0, L"French", 0, L"", L"");
        doc.FindSpecial(SPECIAL_TERM_LANGUAGE, true);
        doc.FindSpecial(SPECIAL_TERM_TERM, true);
        zcLanguage* section = dict->GetLanguage(0);
        // Kept in the order of kTerms, so that entries[i] belongs to kTerms[i] whatever order the
        // section holds them in.
        std::vector<zcEntry*> entries;
        for (const auto& term : kTerms) {
            auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
            e->SetLemmaSign(term.first);
            section->InsertEntry(e);
            entries.push_back(e);
        }
        zsTermbaseSetup setup;
        setup.m_aLanguages = {{L"English", L"en-GB"}, {L"French", L"fr"}};
        // Runs after the entries are in the section: the loop below expects to find a node of each
        // language already in every entry and creates none itself.
        ASSERT_EQ(SetupTermbaseLanguages(&doc, setup).eResult, zeTermbaseSetup::Done);
        // For i = 1 this sets the English node's Term to "tree" and the French node's to "arbre".
        for (size_t i = 0; i < entries.size(); ++i)
            for (auto [name, text] : {std::pair{L"English", kTerms[i].first}, std::pair{L"French", kTerms[i].second}}) {
                zcElement* language = doc.GetDTD()->FindElementByName(name);
                ASSERT_TRUE(language);
                zcNode* node = entries[i]->GetNthChildOfElementType(language->GetID(), 0);
                ASSERT_TRUE(node);
                node->SetAttributeDisplayByString(language->FindAttributeByName(L"Term"), text, false, L",");
            }
        zcUserManager* users = doc.GetUserManager();
        users->SetHashIterations(1000);
        ASSERT_TRUE(users->AddUser(L"Admin", L"Vortu", L"Admin", L"Admin"));
        ASSERT_TRUE(users->AddUser(L"editor1", L"pw", L"Editor", L""));
        ASSERT_TRUE(users->Logon(L"Admin", L"Vortu"));
        zcODBC writer;
        writer.SetDoc(&doc);
        ASSERT_EQ(writer.SaveAs(m_sDatasource), 1);
    }

    /// Opens the termbase as `user` and reads every entry.
    std::unique_ptr<TermEditor> Open(const std::wstring& user, const std::wstring& password)
    {
        // On the heap because the driver is attached to the document's address, which must stay
        // the same when the editor is handed to the caller.
        auto editor = std::make_unique<TermEditor>();
        editor->odbc.AttachDoc(&editor->doc);
        editor->odbc.SetAuthCredentials(user, password);
        EXPECT_GT(editor->odbc.OpenDatasource(m_sDatasource), 0);
        int progress = 0, rc;
        std::wstring status;
        // A positive result means there is more to load, zero ends the load and a negative one is
        // a failure, which the check after the loop catches.
        while ((rc = editor->odbc.LoadDictionary(progress, status)) > 0) {
        }
        EXPECT_EQ(rc, 0);
        for (int i = 0; i < editor->Section()->GetNumEntries(); ++i) {
            bool invalidated = false;
            EXPECT_TRUE(editor->odbc.LoadEntry(editor->Section()->GetEntry(i), invalidated, false));
        }
        return editor;
    }

    /// What an editor reading the termbase after the German hit was added finds.
    static std::string ReadBack(TermEditor& editor, uint32_t addedID)
    {
        std::string out = "entries " + std::to_string(editor.Section()->GetNumEntries()) + "; without de: ";
        for (const std::wstring& lemma : editor.EntriesWithout(L"de"))
            out += zToUTF8(lemma) + " ";
        out += "; without English: ";
        for (const std::wstring& lemma : editor.EntriesWithout(L"English"))
            out += zToUTF8(lemma) + " ";
        zcElement* german = editor.doc.GetDTD()->FindElementByName(L"de");
        zcAttribute* term = german ? german->FindAttributeByName(L"Term") : nullptr;
        out += std::string("; de-AT finds ") +
               (german && FindClosestMatchingTermLang(&editor.doc, L"de-AT") == german ? "de" : "nothing") +
               (term ? " with Term" : " without Term");
        auto* made = dynamic_cast<zcEntry*>(editor.doc.FindNodeByID(addedID));
        zcNode* node = made && german ? made->GetNthChildOfElementType(german->GetID(), 0) : nullptr;
        out += "; new entry's German: " + (node && term ? zToUTF8(node->GetAttributeDisplayAsString(term)) : "<none>");
        zcElement* french = editor.doc.GetDTD()->FindElementByName(L"French");
        int kept = 0;
        for (int i = 0; french && i < editor.Section()->GetNumEntries(); ++i) {
            zcEntry* e = editor.Section()->GetEntry(i);
            zcNode* f = e->GetNthChildOfElementType(french->GetID(), 0);
            // Adds one only where lemma and French term both belong to the same pair, so the order
            // of entries does not matter. The added "green house" matches no pair and leaves the
            // count at 4. The test of f comes first because it guards the call on it.
            for (const auto& [english, translation] : kTerms)
                kept += f && e->GetLemmaSignL() == english &&
                        f->GetAttributeDisplayAsString(french->FindAttributeByName(L"Term")) == translation;
        }
        return out + "; French terms kept: " + std::to_string(kept);
    }

    /// A hit of a side document: an English term and its German translation.
    static zsMatchInfo GermanHit()
    {
        // The termbase has English as en-GB, so the EN-US line has a language to go to; the German
        // line is the one that calls for a new language.
        zsMatchInfo match;
        match.aLines = {{L"green house", L"EN-US"}, {L"Gewächshaus", L"de"}};
        return match;
    }

    zdtest::TempDir m_Dir;
    std::wstring m_sDatasource;
    bool m_bRegistered = false;
    std::vector<std::wstring> m_aWarnings;
};

TEST_P(SharedTermbase, AHitInANewLanguageWithoutTheDocumentLockIsRefusedAndChangesNothing)
{
    auto admin = Open(L"Admin", L"Vortu");
    admin->MakeCurrent();
    ASSERT_TRUE(zIsNetworkIO(&admin->odbc));
    ASSERT_FALSE(admin->odbc.CheckDocLock());
    // Clears what opening may have marked, so that the later dirty check speaks only for the
    // refused add.
    admin->doc.ClearDirty();
    const std::string before = admin->XML();
    const int entries = admin->Section()->GetNumEntries();

    EXPECT_EQ(zAddAllLines(&admin->doc, GermanHit(), 0), nullptr);
    EXPECT_EQ(m_aWarnings, std::vector<std::wstring>{L"You must first lock the database before you can use this functionality."});
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not two whole
    // documents.
    EXPECT_TRUE(admin->XML() == before) << "the termbase changed";
    EXPECT_EQ(admin->Section()->GetNumEntries(), entries);
    EXPECT_FALSE(admin->doc.IsDirty());
    EXPECT_EQ(admin->odbc.GetNumCheckouts(), 0) << "no entry is held by a refused run";

    // Every unit of a side translation memory at once is refused the same way.
    m_aWarnings.clear();
    const std::filesystem::path tmx = m_Dir.path / "memory.tmx";
    std::ofstream(tmx) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\"><header srclang=\"en\"/>"
                          "<body><tu><tuv xml:lang=\"en\"><seg>window</seg></tuv><tuv xml:lang=\"de\"><seg>Fenster</seg>"
                          "</tuv></tu></body></tmx>\n";
    ASSERT_TRUE(CMultiDocumentController::LoadDocument(zFromUTF8(tmx.string())));
    zcDocument* memory = zGetMultiDocumentManager().FindDocumentByPath(zFromUTF8(tmx.string()));
    ASSERT_TRUE(memory);
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int made = -1;
    EXPECT_EQ(zAutoAddAllEntriesFromDocument(&admin->doc, memory, 0, &made), nullptr);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(m_aWarnings, std::vector<std::wstring>{L"You must first lock the database before you can use this functionality."});
    EXPECT_TRUE(admin->XML() == before) << "the termbase changed";

    // Another editor reading the termbase finds it as it was.
    auto other = Open(L"editor1", L"pw");
    EXPECT_EQ(other->doc.GetDTD()->FindElementByName(L"de"), nullptr);
    EXPECT_EQ(other->Section()->GetNumEntries(), entries);
}

TEST_P(SharedTermbase, WithTheDocumentLockTheNewLanguageReachesEveryEntryForTheNextEditor)
{
    auto admin = Open(L"Admin", L"Vortu");
    admin->MakeCurrent();
    ASSERT_TRUE(admin->odbc.RequestDocLock());
    zcEntry* added = zAddAllLines(&admin->doc, GermanHit(), 0);
    ASSERT_TRUE(added);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(m_aWarnings.empty()) << zToUTF8(m_aWarnings.front());
    ASSERT_NE(admin->doc.GetDTD()->FindElementByName(L"de"), nullptr);
    EXPECT_EQ(admin->EntriesWithout(L"de"), std::vector<std::wstring>{});
    std::vector<zcEntry*> saved;
    // Saved while the lock is still held; the lock is given back only afterwards.
    ASSERT_EQ(admin->odbc.Save(saved), 0);
    EXPECT_TRUE(admin->odbc.RequestDocUnlock());

    // A second program opening the termbase (a process of its own): the language with its term
    // field, a node in every entry, the new entry's German term, the old terms kept.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // The ID is taken rather than the pointer, as the child looks the entry up in a document of
    // its own.
    const uint32_t addedID = added->GetID();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        std::string summary;
        {
            // The inner block destroys this editor, and so detaches its driver, before _exit,
            // which runs no destructors.
            auto other = Open(L"editor1", L"pw");
            summary = ReadBack(*other, addedID);
        }
        const bool written = write(pipeEnds[1], summary.data(), summary.size()) == ssize_t(summary.size());
        // _exit ends the child without running the destructors of the admin editor and fixture
        // copied by fork, or the rest of the test program.
        _exit(written ? 0 : 1);
    }
    // The parent's copy of the write end must be closed, or the read loop would never see the end
    // of the data.
    close(pipeEnds[1]);
    std::string summary;
    char buffer[512];
    // Drains the pipe before waiting for the child, so a summary larger than the pipe's buffer
    // could not leave both processes waiting on each other.
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof(buffer))) > 0;)
        summary.append(buffer, size_t(n));
    close(pipeEnds[0]);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Five entries are the four written by the fixture plus the added one. Nothing follows either
    // "without" label because no entry lacks a German or English node.
    EXPECT_EQ(summary, "entries 5; without de: ; without English: ; de-AT finds de with Term; "
                       "new entry's German: Gewächshaus; French terms kept: 4");
}

// Becomes the suffix of each test's name, where gtest allows only letters, digits and underscores.
std::string BackendName(const testing::TestParamInfo<bool>& info)
{
    return info.param ? "PostgreSQL" : "SQLite";
}
INSTANTIATE_TEST_SUITE_P(Systems, SharedTermbase, testing::Values(false, true), BackendName);
} // namespace
