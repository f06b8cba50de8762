// The generated package's tagged wrappers on the open fixture dictionary go through the scripts'
// edit gate: refused where the gate refuses, recorded and announced once where it lets them run,
// and free on what the script made itself.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "Shared/editing/scriptruns.h"
#include "Shared/testdata/fixture.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "scripting/core/scriptgate.h"
#include "scripting/core/scriptrun.h"
#include "scripting/runtime/binding.h"

int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

class GeneratedGate : public ::testing::Test
{
protected:
    zcDocument doc;

    void SetUp() override
    {
        zBuildFixtureDictionary(doc, 12, 3, zeFixtureShape::Short);
        zApp()->AppSetDoc(&doc);
        ASSERT_TRUE(zLuaInit());
        {
            zcLuaLock lock;
            ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
            zLuaOpenPackageCore_Zedra(g_pLua);
            zLuaPushObject(g_pLua, &doc, "zcDocument");
            lua_setglobal(g_pLua, "doc");
            zLuaPushObject(g_pLua, doc.GetSection(0), "zcLanguage");
            lua_setglobal(g_pLua, "section");
        }
        zInstallScriptRuns();
        zSetScriptFailureReporter([](const std::wstring&) {});
    }
    void TearDown() override
    {
        zSetScriptFailureReporter(nullptr);
        zSetScriptRunSequence(nullptr);
        zSetLuaEffectGate(nullptr, nullptr);
        zLuaDone();
        zApp()->AppDeleteDoc();
    }

    std::wstring Run(const std::wstring& body, zeScriptRunKind kind)
    {
        zsScriptRun run;
        run.eKind = kind;
        run.sName = L"test.lua";
        run.sOperation = "a sort";
        std::wstring out;
        const int rc = zRunScriptText(run, L"function main() " + body + L" end", out);
        return rc == zLUA_OK ? L"ok" : L"error: " + out;
    }
};

TEST_F(GeneratedGate, TaggedWrappersAskTheGate)
{
    const struct
    {
        const wchar_t* script;
        zeScriptRunKind kind;
        const wchar_t* expected;  // "ok", or a part of the refusal
    } cases[] = {
        // What a save has still to write stays, by the member's name, also through its vector.
        {L"doc.m_bDTDChanged = false", zeScriptRunKind::Action,
         L"m_bDTDChanged: only saving the document clears what it has still to write"},
        {L"doc.m_apDeleted:clear()", zeScriptRunKind::Action,
         L"m_apDeleted: only saving the document clears what it has still to write"},
        // A read-only run changes nothing of the open document.
        {L"section.m_bRebuildRefCache = true", zeScriptRunKind::ReadOnly,
         L"m_bRebuildRefCache: documents cannot be changed while a sort runs"},
        {L"section.m_apRefCache:clear()", zeScriptRunKind::ReadOnly,
         L"m_apRefCache: documents cannot be changed while a sort runs"},
        // What the script made itself is its own, even there.
        {L"local l = zcLanguage() l.m_bRebuildRefCache = true l.m_apRefCache:clear() l:delete()",
         zeScriptRunKind::ReadOnly, L"ok"},
        {L"local c = zcChildRelation() c.nFlags = 3", zeScriptRunKind::ReadOnly, L"ok"},
    };
    doc.m_bDTDChanged = true;
    doc.GetSection(0)->m_bRebuildRefCache = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.script, c.script + wcslen(c.script)));
        const std::wstring out = Run(c.script, c.kind);
        if (std::wstring(c.expected) == L"ok")
            EXPECT_EQ(out, L"ok");
        else
            EXPECT_NE(out.find(c.expected), std::wstring::npos) << std::string(out.begin(), out.end());
    }
    EXPECT_TRUE(doc.m_bDTDChanged);
    EXPECT_FALSE(doc.GetSection(0)->m_bRebuildRefCache);
}

TEST_F(GeneratedGate, ATaggedStructureChangeOnTheOpenDocumentIsAnnouncedOnceWhenTheRunEnds)
{
    const long long before = zGetScriptGateCounts().nStructureAnnounced;
    EXPECT_EQ(Run(L"section.m_bRebuildRefCache = true section.m_bRebuildRefCache = false "
                  L"section.m_bRebuildRefCache = true",
                  zeScriptRunKind::Action),
              L"ok");
    EXPECT_TRUE(doc.GetSection(0)->m_bRebuildRefCache);
    EXPECT_EQ(zGetScriptGateCounts().nStructureAnnounced, before + 1);
    // Nothing changed, nothing announced.
    EXPECT_EQ(Run(L"local n = section.m_bRebuildRefCache", zeScriptRunKind::Action), L"ok");
    EXPECT_EQ(zGetScriptGateCounts().nStructureAnnounced, before + 1);
}

// The run end re-sorts an entry whose lemma sign the script changed, however the change came after
// changes of its other values in the same run.
TEST_F(GeneratedGate, ALemmaSignChangedAfterOtherValuesOfItsEntryIsResortedAtTheRunEnd)
{
    zcLanguage* sec = doc.GetSection(0);
    ASSERT_GE(sec->GetNumEntries(), 2);
    const struct
    {
        const char* how;
        const wchar_t* script;  // changes the first entry's lemma sign to "zzzz-<letter>"
        const wchar_t* lemma;
    } cases[] = {
        {"by ID after another attribute",
         L"local e = section:GetEntry(0) e:SetAttributeSByID(2, '/a/') "
         L"e:SetAttributeSByID(1, 'zzzz-a')",
         L"zzzz-a"},
        {"by descriptor after another attribute",
         L"local e = section:GetEntry(0) e:SetAttributeSByID(2, '/b/') "
         L"e:SetAttributeS(e:GetAttributeDescriptor(0), 'zzzz-b')",
         L"zzzz-b"},
        {"by its own call after another attribute",
         L"local e = section:GetEntry(0) e:SetAttributeSByID(2, '/c/') "
         L"e:SetLemmaSign('zzzz-c')",
         L"zzzz-c"},
        {"below the entry first, then the entry",
         L"local e = section:GetEntry(0) local c = e:GetChild(0) "
         L"local a = c:GetAttributeDescriptor(0):GetID() c:SetAttributeSByID(a, c:GetAttributeSByID(a) .. 'd') "
         L"e:SetAttributeSByID(1, 'zzzz-d')",
         L"zzzz-d"},
    };
    ASSERT_EQ(sec->GetEntry(0)->GetAttributeDescriptor(0)->GetID(), static_cast<moID>(ATTRID_ENTRY_LEMMASIGN));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_EQ(Run(c.script, zeScriptRunKind::Action), L"ok");
        const std::vector<zcEntry*> found = sec->FindEntries(c.lemma);
        ASSERT_EQ(found.size(), 1u);
        for (int i = 0; i + 1 < sec->GetNumEntries(); ++i)
            EXPECT_LE(sec->CmpLemmaSignsAndHomNum(sec->GetEntry(i), sec->GetEntry(i + 1)), 0) << i;
    }
}

TEST_F(GeneratedGate, WritesIntoTheApplicationsContextAreChecked)
{
    zcZedraAppContext* app = zZedraApp();
    ASSERT_NE(app, nullptr);
    {
        zcLuaLock lock;
        zLuaPushObject(g_pLua, app, "zcZedraAppContext");
        lua_setglobal(g_pLua, "app");
    }
    zcSection record;
    record.pLanguage = doc.GetSection(0);
    app->aSections = {record};
    app->nSelectedSection = -1;
    const struct
    {
        const wchar_t* script;
        const wchar_t* expected;  // "ok", or a part of the refusal
    } cases[] = {
        {L"app.aSections:push_back(app.aSections[0])", L"ok"},
        {L"app.nSelectedSection = 1.9", L"ok"},
        {L"app.nSelectedSection = 2", L"nSelectedSection: nSelectedSection must be -1 or an index of aSections"},
        {L"local s = app.aSections[0] s.pLanguage = zcLanguage() app.aSections:push_back(s)", L"aSections: "},
        {L"local s = app.aSections[0] s.pLanguage = zcLanguage() app.aSections[0] = s", L"aSections: "},
        // A context the script made is its own.
        {L"local c = zcZedraAppContext() local s = app.aSections[0] s.pLanguage = zcLanguage() "
         L"c.aSections:push_back(s) c.nSelectedSection = 5",
         L"ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.script, c.script + wcslen(c.script)));
        const std::wstring out = Run(c.script, zeScriptRunKind::Action);
        if (std::wstring(c.expected) == L"ok")
            EXPECT_EQ(out, L"ok") << std::string(out.begin(), out.end());
        else
            EXPECT_NE(out.find(c.expected), std::wstring::npos) << std::string(out.begin(), out.end());
    }
    ASSERT_EQ(app->aSections.size(), 2u);
    EXPECT_EQ(app->aSections[0].pLanguage, doc.GetSection(0));
    EXPECT_EQ(app->aSections[1].pLanguage, doc.GetSection(0));
    EXPECT_EQ(app->nSelectedSection, 1);
    app->aSections.clear();
    app->nSelectedSection = -1;
}

bool TrustAll(zcDocument*)
{
    return true;
}

TEST_F(GeneratedGate, AScriptStoredInADocumentMayNotReplaceAnEventAUsersScriptMay)
{
    zSetDocumentTrustCallback(&TrustAll);
    const std::wstring script = L"function main() Evt_NodeModified = Evt_NodeModified return 'done' end";
    for (const bool documentScript : {true, false}) {
        SCOPED_TRACE(documentScript ? "a document script" : "a user's script");
        std::wstring out;
        zsScriptRun run;
        run.bInteractive = false;
        const int rc = zRunScript(run, [&](std::wstring& e) {
            return documentScript ? zLuaRunDocumentScript(&doc, script, e, "main", {})
                                  : zLuaExecuteScriptFromString(script, e, "main", 0);
        }, out);
        if (documentScript) {
            EXPECT_NE(rc, zLUA_OK);
            EXPECT_NE(out.find(L"Evt_NodeModified: not available to scripts stored in a document"), std::wstring::npos)
                << std::string(out.begin(), out.end());
        } else {
            EXPECT_EQ(rc, zLUA_OK) << std::string(out.begin(), out.end());
        }
    }
    zSetDocumentTrustCallback(nullptr);
}

}  // namespace
