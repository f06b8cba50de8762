#include "Shared/sorts/luasort.h"

#include "quendle/sort/sortregistry.h"
#include "quendle/lua/luastate.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/text/serialise.h"
#include "quendle/text/stream.h"

#include "tests/quendle/xml/xml_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

int g_TrustedMarker = 0;
zcDocument* const kTrusted = reinterpret_cast<zcDocument*>(&g_TrustedMarker);
int g_UntrustedMarker = 0;
zcDocument* const kUntrusted = reinterpret_cast<zcDocument*>(&g_UntrustedMarker);

bool TrustOnlyMarked(zcDocument* doc) { return doc == kTrusted; }

class LuaSort : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        zLuaInit();
        zSetDocumentTrustCallback(&TrustOnlyMarked);
    }
    static void TearDownTestSuite()
    {
        zSetDocumentTrustCallback(nullptr);
        zLuaDone();
    }
    void SetUp() override { m_Sort.SetDocument(kTrusted); }

    std::vector<std::wstring> Sorted(std::vector<std::wstring> v)
    {
        std::stable_sort(v.begin(), v.end(), [&](const std::wstring& a, const std::wstring& b) {
            return m_Sort.Cmp(a.c_str(), b.c_str()) < 0;
        });
        return v;
    }
    zcSortLua m_Sort;
};

const wchar_t* const kByLength =
    L"function main(a, b)\n"
    L"  if #a < #b then return -1 elseif #a > #b then return 1 else return 0 end\n"
    L"end\n";

TEST_F(LuaSort, OrdersByTheScriptsComparison)
{
    m_Sort.SetScript(kByLength);
    EXPECT_EQ(Sorted({L"ccc", L"a", L"bb", L"dddd"}), (std::vector<std::wstring>{L"a", L"bb", L"ccc", L"dddd"}));
    EXPECT_EQ(m_Sort.Cmp(L"ab", L"xy"), 0);
    EXPECT_TRUE(m_Sort.GetLastError().empty());
}

TEST_F(LuaSort, ResultTextIsReadByItsLeadingInteger)
{
    struct {
        const wchar_t* ret;
        int expected;
    } cases[] = {{L"2.5", 2}, {L"-7", -7}, {L"'  +3 apples'", 3}, {L"'none'", 0}, {L"nil", 0}};
    for (const auto& c : cases) {
        m_Sort.SetScript(std::wstring(L"function main(a, b) return ") + c.ret + L" end");
        EXPECT_EQ(m_Sort.Cmp(L"a", L"b"), c.expected) << c.ret;
    }
    EXPECT_EQ(zLeadingInt(L"99999999999999"), 2147483647);
    EXPECT_EQ(zLeadingInt(L"-99999999999999"), -2147483647 - 1);
}

TEST_F(LuaSort, EmptyScriptComparesEverythingEqual)
{
    EXPECT_EQ(m_Sort.Cmp(L"a", L"b"), 0);
    EXPECT_TRUE(m_Sort.GetLastError().empty());
}

TEST_F(LuaSort, BrokenScriptsGiveAnErrorAndTheDefaultOrder)
{
    struct {
        const char* name;
        const wchar_t* script;
        zcDocument* doc;
    } cases[] = {
        {"syntax error", L"function main(a, b) return (( end", kTrusted},
        {"no main", L"function other(a, b) return 1 end", kTrusted},
        {"runtime error", L"function main(a, b) error('boom') end", kTrusted},
        {"untrusted document", kByLength, kUntrusted},
        {"no document", kByLength, nullptr},
    };
    for (const auto& c : cases) {
        zcSortLua sort;
        sort.SetDocument(c.doc);
        sort.SetScript(c.script);
        std::vector<std::wstring> v{L"ccc", L"a", L"bb", L"aaaa"};
        std::sort(v.begin(), v.end(), [&](const std::wstring& a, const std::wstring& b) {
            return sort.Cmp(a.c_str(), b.c_str()) < 0;
        });
        EXPECT_EQ(v, (std::vector<std::wstring>{L"a", L"aaaa", L"bb", L"ccc"})) << c.name;
        EXPECT_FALSE(sort.GetLastError().empty()) << c.name;
    }
}

TEST_F(LuaSort, ConfigurationBlockRoundTrip)
{
    m_Sort.SetScript(kByLength);
    zcMemoryOutStream out;
    m_Sort.SaveCfgBlock(&out);
    zcSortLua loaded;
    EXPECT_EQ(loaded.InitializeSort(out.GetData(), static_cast<unsigned>(out.GetSize())), 0);
    EXPECT_EQ(loaded.GetScript(), kByLength);

    EXPECT_EQ(loaded.InitializeSort("abc", 3), 1);  // too short: not read
    EXPECT_EQ(loaded.GetScript(), kByLength);

    zcMemoryOutStream other;
    Str_WriteInt32(other, 2);
    Str_WriteString(other, L"function main(a, b) return 1 end");
    zcMemoryInStream in(other.GetString());
    EXPECT_FALSE(loaded.ReadCfgBlock(&in));
    EXPECT_EQ(loaded.GetScript(), L"");
}

bool AcceptEdit(void*, std::wstring& script)
{
    script = L"function main(a, b) return 1 end";
    return true;
}
bool CancelEdit(void*, std::wstring& script)
{
    script = L"changed but cancelled";
    return false;
}

TEST_F(LuaSort, ConfigureThroughTheScriptEditor)
{
    EXPECT_TRUE(m_Sort.CanConfigure());
    m_Sort.SetScript(kByLength);
    zSetLuaSortScriptEditor(&CancelEdit);
    EXPECT_FALSE(m_Sort.ConfigureSortMethod(nullptr));
    EXPECT_EQ(m_Sort.GetScript(), kByLength);
    zSetLuaSortScriptEditor(&AcceptEdit);
    EXPECT_TRUE(m_Sort.ConfigureSortMethod(nullptr));
    EXPECT_EQ(m_Sort.Cmp(L"zz", L"a"), 1);
    zSetLuaSortScriptEditor(nullptr);
    EXPECT_FALSE(m_Sort.ConfigureSortMethod(nullptr));
}

TEST(LuaSortRegistry, RegistersUnderItsGuid)
{
    zcSortRegistry registry;
    zcSortRegistry* saved = g_pSortRegistry;
    g_pSortRegistry = &registry;
    EXPECT_TRUE(zRegisterLuaSort());
    SSortPlugin info;
    ASSERT_TRUE(registry.FindSortPlugin(zStringToGUID(L"{9D93CFE2-D41D-4BEF-AED6-F2499EE3A7B3}"), info));
    EXPECT_EQ(info.sName, L"Lua Script Sort");
    EXPECT_EQ(info.sDescription, L"Lua script sorting");
    std::unique_ptr<zcSort> sort(registry.AllocateSort(zLUA_SORT_GUID));
    ASSERT_TRUE(sort);
    EXPECT_TRUE(sort->CanConfigure());
    EXPECT_TRUE(zUnregisterLuaSort());
    g_pSortRegistry = saved;
}

zcDocument* g_pTrustedDocument = nullptr;
bool TrustOnlyThatDocument(zcDocument* doc) { return doc && doc == g_pTrustedDocument; }

std::vector<std::wstring> Lemmas(zcLanguage* section)
{
    std::vector<std::wstring> v;
    for (int i = 0; i < section->GetNumEntries(); ++i)
        v.push_back(section->GetEntry(i)->GetLemmaSign());
    return v;
}

// A section whose sort method is the Lua sort is ordered by the script when its document is
// trusted: the method added to the document hands the sort that document. An untrusted document
// keeps code-point order.
TEST(LuaSortInADocument, SortsItsDocumentsSectionsWhenThatDocumentIsTrusted)
{
    zcSortRegistry registry;
    zcSortRegistry* saved = g_pSortRegistry;
    g_pSortRegistry = &registry;
    ASSERT_TRUE(zRegisterLuaSort());
    zLuaInit();
    zSetDocumentTrustCallback(&TrustOnlyThatDocument);

    zcMemoryOutStream block;
    Str_WriteInt32(block, 1);
    Str_WriteString(block, std::wstring(L"function main(a, b)\n"
                                        L"  if a > b then return -1 elseif a < b then return 1 else return 0 end\n"
                                        L"end\n"));
    auto build = [&](zsXMLDoc& d) {
        auto* method = new zcSortMethod;
        method->Init(zLUA_SORT_GUID);
        method->InitUsingCfgData(block.GetData(), unsigned(block.GetSize()));
        d.doc->AddSortMethod(method);
        d.en->SetSortMethod(method);
        for (const wchar_t* lemma : {L"beta", L"alpha", L"gamma"})
            d.Entry(d.en, lemma, L"te");
        d.en->ResortEntries(false, false, false);
        auto* lua = dynamic_cast<zcSortLua*>(method->GetSort());
        EXPECT_TRUE(lua);
        return lua;
    };
    {
        zsXMLDoc trusted;
        g_pTrustedDocument = trusted.doc.get();
        zcSortLua* lua = build(trusted);
        EXPECT_EQ(Lemmas(trusted.en), (std::vector<std::wstring>{L"gamma", L"beta", L"alpha"}))
            << (lua ? std::string(lua->GetLastError().begin(), lua->GetLastError().end()) : "");
        zsXMLDoc untrusted;
        build(untrusted);
        EXPECT_EQ(Lemmas(untrusted.en), (std::vector<std::wstring>{L"alpha", L"beta", L"gamma"}));
    }
    g_pTrustedDocument = nullptr;
    zSetDocumentTrustCallback(nullptr);
    zLuaDone();
    EXPECT_TRUE(zUnregisterLuaSort());
    g_pSortRegistry = saved;
}

}  // namespace
