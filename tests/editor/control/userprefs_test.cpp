// The user-preference table on a real configuration store: defaults on a clean store, values
// kept over a restart, one registration per key, and the process-wide switches it sets.
#include "editor/control/userprefs.h"

#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "quendle/base/globals.h"
#include "quendle/text/strings.h"
#include "tests/Shared/settings_env.h"

#include <algorithm>
#include <cwctype>
#include <map>

namespace {

// Counts the registrations of each key.
class CountingProperties : public zcProperties
{
public:
    bool AddProperty(int type, const std::wstring& path, const std::wstring& key, const std::wstring& def,
                     const std::wstring& help, int metatype) override
    {
        ++m_Count[NormalisePath(path) + L"|" + key];
        ++m_nCalls;
        return zcProperties::AddProperty(type, path, key, def, help, metatype);
    }
    std::map<std::wstring, int> m_Count;
    int m_nCalls = 0;
};

std::vector<zsUserPreference> AllRows()
{
    std::vector<zsUserPreference> rows;
    for (zeUserPreferenceBlock b : {zPREFS_GENERAL, zPREFS_VIEWS, zPREFS_LATE})
        for (const zsUserPreference& r : zGetUserPreferenceRows(b))
            rows.push_back(r);
    return rows;
}

class UserPrefsTest : public SettingsEnvTest
{
protected:
    void SetUp() override
    {
        SettingsEnvTest::SetUp();
        zGetOptions()->Clear();
        g_Options = COptions();
    }
    void TearDown() override
    {
        zGetOptions()->Clear();
        SettingsEnvTest::TearDown();
    }
    // A new run of the program: the store is written and reopened, the options start empty.
    void NextStart()
    {
        Restart();
        zGetOptions()->Clear();
        zInitUserPreferenceProperties(zGetOptions(), false);
    }
};

TEST_F(UserPrefsTest, CleanConfigurationGivesEveryKeyItsDefault)
{
    zcOptions* o = zGetOptions();
    zInitUserPreferenceProperties(o, false);
    const auto rows = AllRows();
    ASSERT_EQ(rows.size(), 119u);  // the table without the AI lists and without repeated keys
    for (const zsUserPreference& r : rows) {
        SCOPED_TRACE(std::wstring(r.sGroup) + L"/" + r.sKey);
        ASSERT_TRUE(o->PropertyExists(r.sGroup, r.sKey));
        switch (r.nType) {
        case zTYPE_BOOL:
            EXPECT_EQ(o->GetBool(r.sGroup, r.sKey, !zStrIsTrueHelper(r.sDefault)), zStrIsTrueHelper(r.sDefault));
            break;
        case zTYPE_INTEGER:
            EXPECT_EQ(o->GetInt(r.sGroup, r.sKey, -99), zStringToInt(r.sDefault));
            break;
        case zTYPE_DOUBLE:
            EXPECT_DOUBLE_EQ(o->GetDouble(r.sGroup, r.sKey, -1), zStringToDouble(r.sDefault));
            break;
        default:
            EXPECT_EQ(o->GetString(r.sGroup, r.sKey, L"?"), r.sDefault);
        }
        EXPECT_EQ(o->GetPropertyVar(o->FindPropertyIndex(r.sGroup, r.sKey)).GetDescription(), r.sHelp);
    }
    // The spellings of the table: "1" is true, "OFF" false; remote text is not taken in unasked.
    EXPECT_TRUE(o->GetBool(L"/Exporters/HTML", L"GenerateIndex", false));
    EXPECT_FALSE(o->GetBool(L"/OpenAI", L"AutoSaveChanges", true));
    EXPECT_FALSE(o->GetBool(L"/OpenAI", L"AutoCreateEntries", true));
    EXPECT_EQ(o->GetString(L"/TermDisplay", L"ReferenceArrowString", L""), L" \u2192 ");
    EXPECT_EQ(o->GetPropertyVar(o->FindPropertyIndex(L"/Custom/XSLT", L"ScriptFolder")).GetMetatype(),
              zMETATYPE_FOLDER);
    // The services' own keys come along.
    EXPECT_TRUE(o->PropertyExists(L"/AI", L"Servers"));
    EXPECT_TRUE(o->PropertyExists(L"/OpenAI", L"CustomPrompts"));
    EXPECT_TRUE(o->PropertyExists(L"/OpenAI", L"BatchMultiLineQueries"));
    EXPECT_TRUE(o->GetBool(L"/Compare", L"AttrTypesStrict", false));
    EXPECT_FALSE(o->GetBool(L"/CompareMerge", L"EntryListCompareEntriesByNodeID", true));

    // The first start wrote every default into the store.
    Restart();
    const std::string file = ReadText(ConfigFile());
    EXPECT_NE(file.find("MaxDepth=3"), std::string::npos);
    EXPECT_NE(file.find("[AttrWindow]"), std::string::npos);
}

TEST_F(UserPrefsTest, SecondStartReadsBackWhatTheFirstWrote)
{
    zcOptions* o = zGetOptions();
    zInitUserPreferenceProperties(o, false);
    o->SetInt(L"/TreeView", L"MaxDepth", 7);
    o->SetBool(L"/AttrWindow", L"ShowNewBoxes", false);
    o->SetString(L"/TreeView", L"AttributeSeparator", L"; ");
    o->SetDouble(L"/UserInterface/Section", L"PreviewWidth", 0.4);
    o->SetBool(L"/OpenAI", L"AutoCreateEntries", true);  // the user's own choice is kept
    o->SetBool(L"/Preview", L"ShowWhitespace", true);

    NextStart();
    EXPECT_EQ(o->GetInt(L"/TreeView", L"MaxDepth", 0), 7);
    EXPECT_FALSE(o->GetBool(L"/AttrWindow", L"ShowNewBoxes", true));
    EXPECT_EQ(o->GetString(L"/TreeView", L"AttributeSeparator", L""), L"; ");
    EXPECT_DOUBLE_EQ(o->GetDouble(L"/UserInterface/Section", L"PreviewWidth", 0), 0.4);
    EXPECT_TRUE(o->GetBool(L"/OpenAI", L"AutoCreateEntries", false));
    EXPECT_TRUE(o->GetBool(L"/Preview", L"ShowWhitespace", false));
    // Untouched keys are still at their defaults.
    EXPECT_EQ(o->GetInt(L"/AttrWindow", L"TextLabelWidth", 0), 90);
}

TEST(UserPrefsTable, EveryKeyIsRegisteredOnce)
{
    for (bool reader : {false, true}) {
        SCOPED_TRACE(reader ? "reader" : "editor");
        CountingProperties p;
        zInitUserPreferenceProperties(&p, reader);
        for (const auto& [key, count] : p.m_Count)
            EXPECT_EQ(count, 1) << key;
        // The "/OpenAI" connection keys (5), the ollama model (1), the table (the reader's 37
        // rows; the editor's 121 after dropping two repeats) and, in the editor, the 35
        // online-publishing settings and the 7 comparison keys.
        EXPECT_EQ(p.m_nCalls, reader ? 5 + 1 + 37 : 5 + 1 + 121 + 35 + 7);
    }
}

TEST(UserPrefsTable, ReaderRegistersItsSubsetOnly)
{
    CountingProperties p;
    zInitUserPreferenceProperties(&p, true);
    for (const wchar_t* absent : {L"TreeView|MaxDepth", L"Preview|ShowWhitespace", L"Find|UseMasks",
                                  L"MSWordIntegration|EnableWordIntegration", L"UserInterface|TabbedMode",
                                  L"Compare|AttrTypesStrict", L"Importers/XML|AutoSort", L"Corpus|GrabExampleSource",
                                  L"Exporters/OnlinePublishing|TablePrefix"})
        EXPECT_EQ(p.m_Count.count(absent), 0u) << absent;
    for (const wchar_t* present : {L"Preview|MultipleStyleSetsColumnView", L"Find|UseFilters", L"Filter|TreeSelectionList",
                                   L"TermDisplay|SynonymsAsXRefs", L"UserInterface|Snapshots", L"AI|Servers",
                                   L"AI|OllamaModel"})
        EXPECT_EQ(p.m_Count.count(present), 1u) << present;
}

// A help text that names a default ("[Default: ON]", "(default: false)", "[Default is OFF]") names
// the one the key really has.
TEST(UserPrefsTable, HelpTextsNameTheRealDefault)
{
    CountingProperties p;
    zInitUserPreferenceProperties(&p, false);
    int named = 0;
    for (unsigned i = 0; i < p.GetNumProperties(); ++i) {
        const zcVar var = p.GetPropertyVar(i);
        if (var.GetType() != zTYPE_BOOL)
            continue;
        std::wstring help = var.GetDescription();
        std::transform(help.begin(), help.end(), help.begin(), [](wchar_t c) { return std::towlower(c); });
        for (const wchar_t* lead : {L"default: ", L"default is "}) {
            const size_t at = help.find(lead);
            if (at == std::wstring::npos)
                continue;
            const std::wstring rest = help.substr(at + std::wcslen(lead));
            bool said = false;
            if (!zParseSwitchText(rest.substr(0, rest.find_first_of(L"]). ")), said))
                continue;
            ++named;
            EXPECT_EQ(said, zStrIsTrueHelper(var.GetDefault())) << var.GetName();
        }
    }
    EXPECT_GT(named, 10);
}

TEST_F(UserPrefsTest, ProcessSwitchesFollowTheirKeys)
{
    zcOptions* o = zGetOptions();
    zInitUserPreferenceProperties(o, false);
    EXPECT_TRUE(g_bShowSenseNumbersIfAllSensesReferenced);
    EXPECT_TRUE(g_bUseNewEditController);
    EXPECT_FALSE(g_bDiffStripPunctation);
    EXPECT_TRUE(g_Options.m_bShowWordCount);
    EXPECT_FALSE(g_Options.m_bAutoCheckout);

    o->SetBool(L"/Output", L"ShowSenseNumbersIfAllSensesReferenced", false);
    o->SetBool(L"/App", L"UseNewerEditController", false);
    o->SetBool(L"/App", L"UseBetaSearchIndex", true);
    o->SetBool(L"/Snapshots", L"DiffStripPunctation", true);
    o->SetBool(L"/UserInterface", L"ShowWordCount", false);
    o->SetBool(L"/UserInterface", L"AutoCheckout", true);
    NextStart();
    EXPECT_FALSE(g_bShowSenseNumbersIfAllSensesReferenced);
    EXPECT_FALSE(g_bUseNewEditController);
    EXPECT_FALSE(g_bUseSearchIndex);  // asked for, but this version has no search indexes
    EXPECT_TRUE(g_bDiffStripPunctation);
    EXPECT_FALSE(g_Options.m_bShowWordCount);
    EXPECT_TRUE(g_Options.m_bAutoCheckout);
}

}  // namespace
