// The gate around a whole program command a script runs, and the refusal of commands that close
// the section windows, by the kind of run and whether a window's handler started it.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "Shared/editing/scriptruns.h"
#include "Shared/testdata/fixture.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "scripting/core/commandgate.h"
#include "scripting/core/scriptrun.h"

namespace {

class CommandGate : public ::testing::Test
{
protected:
    zcDocument doc;

    void SetUp() override
    {
        zBuildFixtureDictionary(doc, 5, 2, zeFixtureShape::Short);
        zApp()->AppSetDoc(&doc);
        ASSERT_TRUE(zLuaInit());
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

    /// "ok", or the refusal `what` threw.
    static std::string Outcome(const std::function<void()>& what)
    {
        try {
            what();
            return "ok";
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    /// The outcomes of closing the windows and of a command on the document inside a run.
    std::pair<std::string, std::string> InRun(zeScriptRunKind kind, bool fromWindow, bool nestedPlainRun = false)
    {
        std::pair<std::string, std::string> out;
        zsScriptRun run;
        run.eKind = kind;
        run.sName = L"Entry.lua";
        run.sOperation = "a sort";
        run.bFromWindow = fromWindow;
        run.bInteractive = false;
        const auto body = [&](std::wstring&) {
            out.first = Outcome([] { zRefuseClosingWindowsNow(); });
            out.second = Outcome([&] { const zcCommandGate gate("EntryNew", zLUA_EFFECT_COMMAND, &doc); });
            return 0;
        };
        std::wstring error;
        if (!nestedPlainRun) {
            zRunScript(run, body, error);
            return out;
        }
        zRunScript(run, [&](std::wstring& e) {
            zsScriptRun inner;
            inner.sName = L"inner.lua";
            inner.bInteractive = false;
            return zRunScript(inner, body, e);
        }, error);
        return out;
    }
};

TEST_F(CommandGate, ClosingTheWindowsAndCommandsByTheKindOfRun)
{
    const std::string closing = "the section windows cannot be closed or rebuilt while ";
    const struct
    {
        zeScriptRunKind kind;
        bool fromWindow;
        bool nested;
        std::string close;
        std::string command;
    } cases[] = {
        // The command line, a Tools menu script: both run.
        {zeScriptRunKind::Action, false, false, "ok", "ok"},
        // Entry.lua from its window: the window must outlive it; its commands still run.
        {zeScriptRunKind::Action, true, false, closing + "Entry.lua runs from one of them; nothing was changed", "ok"},
        // A run inside one a window started is still inside that window's handler.
        {zeScriptRunKind::Action, true, true, closing + "Entry.lua runs from one of them; nothing was changed", "ok"},
        // A read-only run neither closes windows nor changes entries.
        {zeScriptRunKind::ReadOnly, false, false, closing + "a sort runs; nothing was changed",
         "documents cannot be changed while a sort runs"},
    };
    for (const auto& c : cases) {
        const auto [close, command] = InRun(c.kind, c.fromWindow, c.nested);
        EXPECT_EQ(close, c.close) << static_cast<int>(c.kind) << c.fromWindow << c.nested;
        EXPECT_EQ(command, c.command) << static_cast<int>(c.kind) << c.fromWindow << c.nested;
    }
}

TEST_F(CommandGate, OutsideTheProgramsRunsACommandOnTheDocumentIsRefused)
{
    EXPECT_EQ(Outcome([&] { const zcCommandGate gate("Save", zLUA_EFFECT_DOCUMENT_LIFE, &doc); }),
              "documents cannot be changed while a script the program started runs");
    // No document open: nothing to refuse.
    EXPECT_EQ(Outcome([] { const zcCommandGate gate("OpenDocument", zLUA_EFFECT_DOCUMENT_LIFE, nullptr); }), "ok");
}

}  // namespace
