// CCorpus and CText as scripts see them, over a corpus of two texts on disk: the results of
// each AddText variant, refusals and nils at the edges, and a kept text dying with its removal.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "Shared/corpus/corpus.h"
#include "quendle/lua/luastate.h"
#include "quendle/text/utf.h"
#include "scripting/runtime/binding.h"

// Declared at global scope by hand, outside the unnamed namespace, so that it refers to the
// external function and not to a new one local to this file.
int zLuaOpenPackageCore_Zedra(lua_State* L);

namespace {

namespace fs = std::filesystem;

// Three files lie on disk but two are in the corpus, so a test can add the third as new or offer
// the first one again. Scripts reach them through the globals `corpus`, `third` and `held`.
class CorpusBindings : public ::testing::Test
{
protected:
    fs::path folder;
    std::unique_ptr<CCorpus> corpus;

    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = fs::temp_directory_path() / ("zd-corpusbindings-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        for (const char* name : {"one.txt", "two.txt", "three.txt"})
            std::ofstream(folder / name) << "The sea is calm tonight.\n";
        corpus = std::make_unique<CCorpus>(nullptr, 0, L"test");
        ASSERT_NE(corpus->AddText(Path("one.txt"), L"One", L"", false), nullptr);
        ASSERT_NE(corpus->AddText(Path("two.txt"), L"Two", L"", false), nullptr);
        ASSERT_TRUE(zLuaInit());
        zcLuaLock lock;
        ASSERT_TRUE(zLuaRuntimeOpen(g_pLua));
        zLuaOpenPackageCore_Zedra(g_pLua);
        // Lua gets the bare pointer while the unique_ptr keeps ownership, so the corpus has to
        // outlive the Lua state.
        zLuaPushObject(g_pLua, corpus.get(), "CCorpus");
        lua_setglobal(g_pLua, "corpus");
        // Passing the path as a global avoids having to escape it inside the script's source.
        lua_pushstring(g_pLua, zToUTF8(Path("three.txt")).c_str());
        lua_setglobal(g_pLua, "third");
        lua_pushstring(g_pLua, zToUTF8(Path("one.txt")).c_str());
        lua_setglobal(g_pLua, "held");
    }
    void TearDown() override
    {
        // Lua is closed first, while the corpus its values point to still exists; the files go
        // last.
        zLuaDone();
        corpus.reset();
        fs::remove_all(folder);
    }

    std::wstring Path(const char* name) const { return (folder / name).wstring(); }

    static std::wstring Run(const std::wstring& body)
    {
        std::wstring out;
        const int rc = zLuaExecuteScriptFromString(L"function main() " + body + L" end", out, "main");
        // An error is marked by the prefix, as result and error text share one string.
        return rc == zLUA_OK ? out : L"error: " + out;
    }
};

TEST_F(CorpusBindings, AddTextReturnsTheTextThenEachStringAsPassed)
{
    // The flag is not handed back. The first call returns the text, path, name, the empty string,
    // 'en' and 'utf-8', which makes 6; one more string makes 7 and three more make 9.
    const struct
    {
        const wchar_t* call;
        const wchar_t* expected;
    } cases[] = {
        // Five strings and a flag: the text, then the five strings.
        {L"corpus:AddText(third, 'Three', '', true, 'en', 'utf-8')", L"6 CText Three en utf-8"},
        // Each further text adds one value.
        {L"corpus:AddText(third, 'Three', '', true, 'en', 'utf-8', '2026-01-02')", L"7 CText Three en utf-8 2026-01-02"},
        {L"corpus:AddText(third, 'Three', '', true, 'en', 'utf-8', 'd', 'added', 'https://example.org/t')",
         L"9 CText Three en utf-8 d added https://example.org/t"},
    };
    for (const auto& c : cases) {
        // Prints the number of values, the type of the first, the name and then the values from
        // the fifth on. The path in r[2] is compared inside the script because it differs from run
        // to run, and the empty r[4] is skipped. The added text is removed again by its index 2,
        // so that the next case can add the same path.
        const std::wstring body = L"local r = table.pack(" + std::wstring(c.call) +
                                  L") local out = tostring(r.n) .. ' ' .. tolua.type(r[1]) .. ' ' .. r[3]"
                                  L" for i = 5, r.n do out = out .. ' ' .. r[i] end"
                                  L" assert(r[2] == third) corpus:RemoveTextByIndex(2) return out";
        EXPECT_EQ(Run(body), c.expected) << c.call;
        EXPECT_EQ(corpus->GetNumTexts(), 2u) << c.call;
    }
    // The values reached the corpus.
    ASSERT_EQ(Run(L"corpus:AddText(third, 'Three', '', true, 'en', 'utf-8', 'd', 'added', 'u') return ''"), L"");
    // Has to stop the test on failure, since the pointer fetched next is dereferenced.
    ASSERT_EQ(corpus->GetNumTexts(), 3u);
    const CText* added = corpus->GetText(2);
    EXPECT_TRUE(added->IsRTL());
    EXPECT_EQ(added->GetLanguage(), L"en");
    EXPECT_EQ(added->GetDateAdded(), L"added");
    EXPECT_EQ(added->GetSourceURL(), L"u");
}

TEST_F(CorpusBindings, AHeldPathGivesNilAndTheStringsAndAddsNothing)
{
    // The path alone decides: a new name does not make a text already held count as new. The first
    // value is nil, but the strings still follow it in their places.
    EXPECT_EQ(Run(L"local t, p, n = corpus:AddText(held, 'Again', '', false, '', '')"
                  L" return tostring(t) .. ' ' .. tostring(p == held) .. ' ' .. n"),
              L"nil true Again");
    EXPECT_EQ(corpus->GetNumTexts(), 2u);
}

TEST_F(CorpusBindings, IndexesAtTheEdgesChangeNothing)
{
    // With two texts the valid indexes are 0 and 1, so 2 is the first one past the end and -1 lies
    // just below the start.
    const struct
    {
        const wchar_t* body;
        const wchar_t* expected;
    } cases[] = {
        {L"return tostring(corpus:GetNumTexts())", L"2"},
        {L"return tostring(corpus:GetText(2))", L"nil"},
        {L"return tolua.type(corpus:GetText(1))", L"CText"},
        {L"corpus:RemoveTextByIndex(-1) corpus:RemoveTextByIndex(2) return tostring(corpus:GetNumTexts())", L"2"},
        {L"corpus:RemoveTextByText(nil) return tostring(corpus:GetNumTexts())", L"2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.body), c.expected) << c.body;
    EXPECT_EQ(corpus->GetNumTexts(), 2u);
}

TEST_F(CorpusBindings, AHandleNoBindingMakesIsRefusedAsNil)
{
    // The call raises an error instead of returning nil, and the message names the function that
    // refused.
    const std::wstring out = Run(L"return tostring(corpus:GetTextByTextHandle(nil))");
    EXPECT_NE(out.find(L"GetTextByTextHandle"), std::wstring::npos) << out;
    EXPECT_EQ(out.rfind(L"error: ", 0), 0u) << out;
}

TEST_F(CorpusBindings, AKeptTextDiesWhenItIsRemoved)
{
    // `kept` is a global, so it is still there in the next script, after the text it stood for is
    // gone.
    ASSERT_EQ(Run(L"kept = corpus:GetText(0) corpus:RemoveTextByText(kept) return ''"), L"");
    EXPECT_EQ(corpus->GetNumTexts(), 1u);
    EXPECT_EQ(corpus->GetText(0)->GetName(), L"Two");
    // Handing the dead value back is refused, and the other text stays.
    const std::wstring out = Run(L"corpus:RemoveTextByText(kept) return 'reached'");
    // Had the call gone through, the result would be 'reached' without the prefix.
    EXPECT_EQ(out.rfind(L"error: ", 0), 0u) << out;
    EXPECT_EQ(corpus->GetNumTexts(), 1u);
    // Removed by index: the same.
    ASSERT_EQ(Run(L"kept = corpus:GetText(0) corpus:RemoveTextByIndex(0) return ''"), L"");
    EXPECT_EQ(Run(L"return tostring(corpus:GetNumTexts())"), L"0");
    // The corpus is empty by now, so the refusal does not depend on another text being present.
    EXPECT_EQ(Run(L"corpus:RemoveTextByText(kept) return 'reached'").rfind(L"error: ", 0), 0u);
}

}  // namespace
