// The corpus program's script package as its scripts see it: the controller, the corpus document
// and the corpus of a real controller over texts on disk, the wrappers' error texts, the close
// without a frame, the editor's names left out, and kept values dying with their objects.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Shared/corpus/corpus.h"
#include "corpus/base/corpusdocument.h"
#include "corpus/base/corpushost.h"
#include "corpus/shell/controller.h"
#include "quendle/lua/luastate.h"
#include "scripting/runtime/binding.h"

// Declared by hand because the fixture opens the package itself; SetUp calls it on the live state
// and expects 1, the count of values a Lua C function leaves on the stack.
int zLuaOpenPackageCore_zdCorpus(lua_State* L);

namespace {

namespace fs = std::filesystem;

// Every test gets its own folder, controller and Lua state, built in SetUp and taken down again in
// TearDown. The scripts and the C++ checks work on the same objects, so a test can change
// something from Lua and verify it from C++, or the other way round.
class CorpusScriptPackage : public ::testing::Test
{
protected:
    // The process id in the name keeps test processes that run side by side out of each other's
    // texts.
    fs::path folder;
    // Null once EndController has run, which is how a second call knows that there is nothing left
    // to do.
    std::unique_ptr<CController> controller;

    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("zd-corpuspackage-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        controller = std::make_unique<CController>();
        // The host is set before InitModel and cleared after DoneModel, so it is in place through
        // the whole life of the model.
        zSetCorpusHost(controller.get());
        controller->InitModel();
        // The document is reached through a global function and has to be handed this controller's
        // corpus; EndController takes it away again before the model goes.
        zGetCorpusDocument()->SetCorpus(controller->GetCurrentCorpus());
        // Three texts with the same words under different names. The count of 3 and the index 2
        // used by the tests below depend on this list. A failed ASSERT here skips the test body,
        // but TearDown still runs.
        for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
            std::ofstream(folder / name) << "The sea is calm tonight. The tide is full.\n";
            ASSERT_NE(controller->GetCurrentCorpus()->AddText((folder / name).wstring(), L"", L"", false), nullptr);
        }
        zGetCorpusDocument()->SetDirty(false);  // as after a save
        ASSERT_TRUE(zLuaInit());
        // Held to the end of SetUp, because the opener works on the raw g_pLua; it is released
        // before the first script runs.
        zcLuaLock lock;
        ASSERT_EQ(zLuaOpenPackageCore_zdCorpus(g_pLua), 1);
    }
    void TearDown() override
    {
        // Lua ends while the controller still exists. AKeptControllerDiesWithIt gets the reverse
        // order by calling EndController from its body.
        zLuaDone();
        EndController();
        fs::remove_all(folder);
    }

    // Undoes SetUp's model steps in reverse. It may be called twice: a test can end the controller
    // early, and TearDown's later call returns at once.
    void EndController()
    {
        if (!controller)
            return;
        // The document lets go first, so that it holds no corpus that DoneModel has already ended.
        zGetCorpusDocument()->SetCorpus(nullptr);
        controller->DoneModel();
        zSetCorpusHost(nullptr);
        controller.reset();
    }

    // Wraps the body in a main function, runs that and gives back its result as text. Any code but
    // zLUA_OK puts "error: " before the text, so callers tell a failure by that prefix. As " end"
    // follows the body, a return must be its last statement.
    static std::wstring Run(const std::wstring& body)
    {
        std::wstring out;
        const int rc = zLuaExecuteScriptFromString(L"function main() " + body + L" end", out, "main");
        return rc == zLUA_OK ? out : L"error: " + out;
    }
};

// The table compares strings, so each script passes its value through tostring or builds a string.
// The script that removes a text comes after the loop because it lowers the count the first row
// expects from 3 to 2.
TEST_F(CorpusScriptPackage, ScriptsReachTheCorpusThroughTheControllerAndTheDocument)
{
    const struct
    {
        const wchar_t* body;
        const wchar_t* expected;
    } cases[] = {
        {L"return tostring(zController():GetCurrentCorpus():GetNumTexts())", L"3"},
        {L"return tolua.type(zController()) .. ' ' .. tolua.type(zGetCorpusDocument())", L"CController CCorpusDocument"},
        // One corpus, one document, however they are reached.
        {L"return tostring(zGetCorpusDocument():GetCorpus() == zController():GetCurrentCorpus())", L"true"},
        {L"return tostring(zController():GetModel() == zGetCorpusDocument())", L"true"},
        {L"return tostring(zController():GetCurrentCorpus():GetText(2) ~= nil)", L"true"},
        {L"return tostring(zGetCorpusDocument():IsDirty())", L"false"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.body), c.expected) << c.body;
    // A script's change of the corpus is the program's.
    EXPECT_EQ(Run(L"local c = zController():GetCurrentCorpus() c:RemoveTextByIndex(0)"
                  L" return tostring(c:GetNumTexts())"),
              L"2");
    // Asked from C++ as well: a script working on a copy would also have answered 2.
    EXPECT_EQ(controller->GetCurrentCorpus()->GetNumTexts(), 2u);
}

// The flag is set through zGetCorpusDocument and cleared through GetModel, with a C++ check after
// each, so both routes have to lead to the one document.
TEST_F(CorpusScriptPackage, SetDirtyMarksTheProgramsDocument)
{
    EXPECT_EQ(Run(L"zGetCorpusDocument():SetDirty(true) return tostring(zGetCorpusDocument():IsDirty())"), L"true");
    EXPECT_TRUE(zGetCorpusDocument()->IsDirty());
    EXPECT_EQ(Run(L"zController():GetModel():SetDirty(false) return tostring(zGetCorpusDocument():IsDirty())"),
              L"false");
    EXPECT_FALSE(zGetCorpusDocument()->IsDirty());
}

// The argument numbers in the messages count self. In a colon call self is #1, so the first
// written argument is #2: SetDirty(1) complains of #2 and SetDirty(true, 1) of #3. The free
// functions have no self and start at #1.
TEST_F(CorpusScriptPackage, WrongArgumentsRaiseTheWrappersErrorsAndChangeNothing)
{
    const struct
    {
        const wchar_t* call;
        const wchar_t* expected;  // the error after the chunk's position
    } cases[] = {
        // A number is no boolean.
        {L"zGetCorpusDocument():SetDirty(1)",
         L"error in function 'SetDirty'.\n     argument #2 is 'number'; 'boolean' expected.\n"},
        {L"zGetCorpusDocument():SetDirty(true, 1)",
         L"error in function 'SetDirty'.\n     argument #3 is 'number'; '[no object]' expected.\n"},
        // A dot instead of a colon: self is the boolean.
        {L"zGetCorpusDocument().SetDirty(true)",
         L"error in function 'SetDirty'.\n     argument #1 is 'boolean'; 'CCorpusDocument' expected.\n"},
        {L"zController():GetCurrentCorpus(1)",
         L"error in function 'GetCurrentCorpus'.\n     argument #2 is 'number'; '[no object]' expected.\n"},
        {L"zController(1)", L"error in function 'zController'.\n     argument #1 is 'number'; '[no object]' expected.\n"},
        {L"zGetCorpusDocument('x')",
         L"error in function 'zGetCorpusDocument'.\n     argument #1 is 'string'; '[no object]' expected.\n"},
        {L"zController().CloseApplication()",
         L"error in function 'CloseApplication'.\n     argument #1 is '[no object]'; 'CController' expected.\n"},
    };
    for (const auto& c : cases) {
        const std::wstring out = Run(std::wstring(c.call));
        // rfind with position 0 matches at the start or not at all, so this asks whether the
        // result begins with the error prefix.
        ASSERT_EQ(out.rfind(L"error: ", 0), 0u) << c.call << ": " << out;
        // The position of the chunk stands before this phrase; cutting there lets the rest be
        // compared exactly, line breaks included.
        const size_t at = out.find(L"error in function");
        ASSERT_NE(at, std::wstring::npos) << out;
        EXPECT_EQ(out.substr(at), c.expected) << c.call;
    }
    // Three of the calls tried to set the flag. It is still as SetUp left it, so the arguments are
    // checked before the method acts.
    EXPECT_FALSE(zGetCorpusDocument()->IsDirty());
}

TEST_F(CorpusScriptPackage, CloseApplicationClosesTheFrameOnlyWhenThereIsOne)
{
    // No window side connected: nothing to close.
    EXPECT_EQ(Run(L"return tostring(zController():CloseApplication())"), L"false");
    // Raised by the window callback through a reference. It tells a real close from a mere return
    // value, and must still be 1 after the view has gone.
    int closes = 0;
    zsControllerWindows windows;
    windows.closeApplication = [&closes] {
        ++closes;
        return true;
    };
    // From here until DoneView the controller has a close callback, and what the callback returns
    // is what the script gets.
    controller->InitView(std::move(windows));
    EXPECT_EQ(Run(L"return tostring(zController():CloseApplication())"), L"true");
    EXPECT_EQ(closes, 1);
    controller->DoneView();
    EXPECT_EQ(Run(L"return tostring(zController():CloseApplication())"), L"false");
    EXPECT_EQ(closes, 1);
}

// Lua's type gives 'nil' for a global that was never set, so no name has to be called or indexed
// to learn whether it is bound.
TEST_F(CorpusScriptPackage, TheEditorsOwnNamesAreNotThere)
{
    // The editor's windows, its network rows and its commands are not bound in the corpus
    // program; the shared rows and the corpus program's own are.
    for (const char* name : {"CFrameWindow", "CSection", "zFrameWindow", "zGetURL", "zCURLInit", "zCURLDone",
                             "zNoUserInteraction", "zDoCommand", "zStressTestsStart", "zFindField"}) {
        // The wide string is built from the narrow one character by character, which is enough
        // because the names are plain ASCII.
        EXPECT_EQ(Run(L"return type(" + std::wstring(name, name + std::char_traits<char>::length(name)) + L")"),
                  L"nil")
            << name;
    }
    for (const char* name : {"CCorpus", "CText", "CCorpusDocument", "CController", "zController",
                             "zGetCorpusDocument", "zMakeLower", "zcDocument"}) {
        EXPECT_NE(Run(L"return type(" + std::wstring(name, name + std::char_traits<char>::length(name)) + L")"),
                  L"nil")
            << name;
    }
}

TEST_F(CorpusScriptPackage, TheEditorsDocumentRowsSayTheyAreNotAvailable)
{
    // No dictionary is open in the corpus program; the editor's entry deletion and structure
    // helpers are refused with their reason, never passed over as if they had run.
    EXPECT_EQ(Run(L"return tostring(g_pDoc)"), L"nil");
    const struct
    {
        const wchar_t* call;
        const wchar_t* expected;
    } cases[] = {
        {L"zDeleteEntry(nil, nil, true)", L"zDeleteEntry: not available in this version"},
        {L"DeleteAttributeHelper(nil, 1, 2)", L"DeleteAttributeHelper: not available in this version"},
        {L"DeleteElementHelper(nil, 1)", L"DeleteElementHelper: not available in this version"},
    };
    for (const auto& c : cases) {
        // If the call came back without an error, the result would be 'reached' and the prefix
        // check would fail. The reason is searched for inside the text, so whatever surrounds it
        // does not matter.
        const std::wstring out = Run(std::wstring(c.call) + L" return 'reached'");
        EXPECT_EQ(out.rfind(L"error: ", 0), 0u) << c.call << ": " << out;
        EXPECT_NE(out.find(c.expected), std::wstring::npos) << c.call << ": " << out;
    }
}

// kept is a Lua global, so it outlives the Run that set it, while EndController ends the C++
// object behind it with the Lua state still open. A fresh zController() then gives nil.
TEST_F(CorpusScriptPackage, AKeptControllerDiesWithIt)
{
    ASSERT_EQ(Run(L"kept = zController() return ''"), L"");
    EndController();
    EXPECT_EQ(Run(L"return tostring(zController())"), L"nil");
    // The kept value is not turned into nil; the error comes when a method is called on it, and
    // names that method.
    const std::wstring out = Run(L"kept:GetCurrentCorpus() return 'reached'");
    EXPECT_EQ(out.rfind(L"error: ", 0), 0u) << out;
    EXPECT_NE(out.find(L"invalid 'self' in function 'GetCurrentCorpus' (the object was deleted)"), std::wstring::npos)
        << out;
}

}  // namespace
