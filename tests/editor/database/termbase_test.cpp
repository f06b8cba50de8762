// A termbase shared on a database (a SQLite file, the run's PostgreSQL test server): a search hit
// in a language the termbase lacks, added with "add all lines", needs the document lock. Without
// it the user is told and nothing changes; with it the language is added to every entry, saved,
// and another editor reading the termbase again finds the language's node in every entry.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>

#include "Shared/editing/editgate.h"
#include "editor/database/odbc.h"
#include "editor/search/multidocentries.h"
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
const std::vector<std::pair<const wchar_t*, const wchar_t*>> kTerms = {
    {L"house", L"maison"}, {L"tree", L"arbre"}, {L"river", L"rivière"}, {L"city", L"ville"}};

/// One editor of the shared termbase: its own document and driver.
struct TermEditor
{
    zcDocument doc;
    zcODBC odbc;
    std::unique_ptr<zcCheckoutControllerIO> gate;
    ~TermEditor()
    {
        if (gate) {
            g_CheckoutControllers.Remove(&doc);
            zApp()->AppSetIO(nullptr);
            zApp()->AppSetDoc(nullptr);
        }
        odbc.DetachDoc();
    }
    zcLanguage* Section() { return doc.GetDictionary()->GetLanguage(0); }
    /// Makes this editor's document the program's current one, on its database driver.
    void MakeCurrent()
    {
        odbc.SetDatasourceType(zStringToGUID(ODBC_GUID_TEXT));
        zApp()->AppSetDoc(&doc);
        zApp()->AppSetIO(&odbc);
        gate = std::make_unique<zcCheckoutControllerIO>(&doc, &odbc);
        g_CheckoutControllers.Set(&doc, gate.get());
    }
    std::string XML()
    {
        std::string xml;
        EXPECT_TRUE(zWriteNativeXML(&doc, xml));
        return xml;
    }
    /// The entries (by lemma) that lack a node of the element.
    std::vector<std::wstring> EntriesWithout(const wchar_t* element)
    {
        std::vector<std::wstring> out;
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
    void SetUp() override
    {
        ASSERT_TRUE(g_LocEngine.LoadLocStrings(zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/Catalogs/English.lang"),
                                               false, true));
        if (GetParam()) {
            std::string whyNot;
            std::map<std::string, std::string> env;
            if (!zdtest::PgServer(env, whyNot))
                GTEST_SKIP() << "PostgreSQL test server could not start: " << whyNot;
            m_sDatasource = L"zdpg|t" + std::to_wstring(getpid()) + L"_";
        } else {
            m_sDatasource = zFromUTF8((m_Dir.path / "terms.sqlite").string()) + L"|zd_";
        }
        zIORegistriesInit();
        m_bRegistered = g_pIORegistry->RegisterIO(zStringToGUID(ODBC_GUID_TEXT), ODBC_FLAGS, L"odbc", L"Database",
                                                  [] { return static_cast<zcIO*>(new zcODBC); });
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
        std::vector<zcEntry*> entries;
        for (const auto& term : kTerms) {
            auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
            e->SetLemmaSign(term.first);
            section->InsertEntry(e);
            entries.push_back(e);
        }
        zsTermbaseSetup setup;
        setup.m_aLanguages = {{L"English", L"en-GB"}, {L"French", L"fr"}};
        ASSERT_EQ(SetupTermbaseLanguages(&doc, setup).eResult, zeTermbaseSetup::Done);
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
        auto editor = std::make_unique<TermEditor>();
        editor->odbc.AttachDoc(&editor->doc);
        editor->odbc.SetAuthCredentials(user, password);
        EXPECT_GT(editor->odbc.OpenDatasource(m_sDatasource), 0);
        int progress = 0, rc;
        std::wstring status;
        while ((rc = editor->odbc.LoadDictionary(progress, status)) > 0) {
        }
        EXPECT_EQ(rc, 0);
        for (int i = 0; i < editor->Section()->GetNumEntries(); ++i) {
            bool invalidated = false;
            EXPECT_TRUE(editor->odbc.LoadEntry(editor->Section()->GetEntry(i), invalidated, false));
        }
        return editor;
    }

    /// A hit of a side document: an English term and its German translation.
    static zsMatchInfo GermanHit()
    {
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
    admin->doc.ClearDirty();
    const std::string before = admin->XML();
    const int entries = admin->Section()->GetNumEntries();

    EXPECT_EQ(zAddAllLines(&admin->doc, GermanHit(), 0), nullptr);
    EXPECT_EQ(m_aWarnings, std::vector<std::wstring>{L"You must first lock the database before you can use this functionality."});
    EXPECT_TRUE(admin->XML() == before) << "the termbase changed";
    EXPECT_EQ(admin->Section()->GetNumEntries(), entries);
    EXPECT_FALSE(admin->doc.IsDirty());
    EXPECT_EQ(admin->odbc.GetNumCheckouts(), 0) << "no entry is held by a refused run";

    // The languages of several hits at once are refused the same way.
    m_aWarnings.clear();
    std::vector<zsMatchInfo> hits = {GermanHit()};
    EXPECT_EQ(zAddTermLanguagesOfLines(&admin->doc, hits).eResult, zeTermbaseSetup::NeedsLock);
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
    EXPECT_TRUE(m_aWarnings.empty()) << zToUTF8(m_aWarnings.front());
    ASSERT_NE(admin->doc.GetDTD()->FindElementByName(L"de"), nullptr);
    EXPECT_EQ(admin->EntriesWithout(L"de"), std::vector<std::wstring>{});
    std::vector<zcEntry*> saved;
    ASSERT_EQ(admin->odbc.Save(saved), 0);
    EXPECT_TRUE(admin->odbc.RequestDocUnlock());

    // A second editor opening the termbase: the language with its fields, a node in every entry,
    // the new entry's German term, the old terms kept.
    auto other = Open(L"editor1", L"pw");
    zcElement* german = other->doc.GetDTD()->FindElementByName(L"de");
    ASSERT_TRUE(german);
    EXPECT_NE(german->FindAttributeByName(L"Term"), nullptr);
    EXPECT_EQ(FindClosestMatchingTermLang(&other->doc, L"de-AT"), german);
    EXPECT_EQ(other->Section()->GetNumEntries(), int(kTerms.size()) + 1);
    EXPECT_EQ(other->EntriesWithout(L"de"), std::vector<std::wstring>{});
    EXPECT_EQ(other->EntriesWithout(L"English"), std::vector<std::wstring>{});
    zcEntry* again = dynamic_cast<zcEntry*>(other->doc.FindNodeByID(added->GetID()));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetNthChildOfElementType(german->GetID(), 0)
                  ->GetAttributeDisplayAsString(german->FindAttributeByName(L"Term")),
              L"Gewächshaus");
    zcElement* french = other->doc.GetDTD()->FindElementByName(L"French");
    for (int i = 0; i < other->Section()->GetNumEntries(); ++i) {
        zcEntry* e = other->Section()->GetEntry(i);
        for (const auto& term : kTerms)
            if (e->GetLemmaSignL() == term.first)
                EXPECT_EQ(e->GetNthChildOfElementType(french->GetID(), 0)
                              ->GetAttributeDisplayAsString(french->FindAttributeByName(L"Term")),
                          term.second);
    }
}

std::string BackendName(const testing::TestParamInfo<bool>& info)
{
    return info.param ? "PostgreSQL" : "SQLite";
}
INSTANTIATE_TEST_SUITE_P(Systems, SharedTermbase, testing::Values(false, true), BackendName);
} // namespace
