/*
 * Exercises the per-thread record of what the program is doing, made of context texts and function
 * scopes, and the one-line description built from it. Guard objects add an entry when constructed
 * and remove it when destroyed, while contexts can also be entered and left by text. The tests
 * share the main thread's record, so each must leave it empty for the next.
 */
#include "quendle/base/debug.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(BaseDebugContext, DescribesOpenContextsAndScopesOutermostFirst)
{
    EXPECT_EQ(zDebugContextString(), L"Contexts: -; Scopes: -");
    zcDebugInfo outer("CFrameWindow::Save");
    zcDebugContext saving(L"Saving \u00e9l\u00e8ve.zddict");
    {
        zcDebugInfo inner("zcZedraFile::Write");
        zDebugContextEnter(L"Writing entries");
        EXPECT_EQ(zDebugContextString(),
                  L"Contexts: Saving \u00e9l\u00e8ve.zddict > Writing entries; Scopes: CFrameWindow::Save > "
                  L"zcZedraFile::Write");
        // Contexts entered by text have no guard object, so they need this matching call; the
        // inner scope ends by itself at the brace.
        zDebugContextLeave(L"Writing entries");
    }
    EXPECT_EQ(zDebugContextString(), L"Contexts: Saving \u00e9l\u00e8ve.zddict; Scopes: CFrameWindow::Save");
}

TEST(BaseDebugContext, IsPerThread)
{
    zcDebugContext mine(L"main work");
    std::wstring seen;
    std::thread([&] {
        zcDebugContext theirs(L"worker");
        seen = zDebugContextString();
    }).join();
    // The worker sees its own entry but not "main work", and the depth of 1 below shows that
    // nothing leaked the other way.
    EXPECT_EQ(seen, L"Contexts: worker; Scopes: -");
    EXPECT_EQ(zDebugContextDepth(), 1u);
}

TEST(BaseDebugContext, LeaveAndScopeEndRemoveOnlyTheirOwnEntry)
{
    {
        zcDebugContext scoped(L"scoped");
        // Entered after the guarded context, so the guard's end must take out an entry that is no
        // longer the newest. Simply dropping the last one would remove this text instead.
        zDebugContextEnter(L"entered inside, never left");
        zDebugContextLeave(L"not open");  // changes nothing
        EXPECT_EQ(zDebugContextDepth(), 2u);
    }
    EXPECT_EQ(zDebugContextString(), L"Contexts: entered inside, never left; Scopes: -");
    zDebugContextEnter(L"same");
    zDebugContextEnter(L"other");
    zDebugContextEnter(L"same");
    zDebugContextLeave(L"same");  // the most recent one
    EXPECT_EQ(zDebugContextString(), L"Contexts: entered inside, never left > same > other; Scopes: -");
    // Empties the record by hand, since no guard object stands behind these three entries.
    for (const wchar_t* text : {L"other", L"same", L"entered inside, never left"})
        zDebugContextLeave(text);
    EXPECT_EQ(zDebugContextDepth(), 0u);
}

TEST(BaseDebugContext, PausedContextsAreNotRecorded)
{
    // The pause is a counter, raised and lowered in pairs. The guard below is both made and
    // destroyed while it is raised, so its end must cope with never having been recorded.
    ++g_uPauseDebugContexts;
    {
        zcDebugContext hidden(L"hidden");
        EXPECT_EQ(zDebugContextDepth(), 0u);
    }
    --g_uPauseDebugContexts;
    zcDebugContext shown(L"shown");
    EXPECT_EQ(zDebugContextDepth(), 1u);
}

void Recurse(int depth, std::wstring& out)
{
    // Every level adds one scope, and the text is taken at the deepest level while all of them are
    // still open.
    zcDebugInfo scope("Recurse");
    if (depth > 0)
        Recurse(depth - 1, out);
    else
        out = zDebugContextString();
}

TEST(BaseDebugContext, VeryDeepScopesAreCutShortSafely)
{
    std::wstring text;
    // Depths 300 down to 0 open 301 scopes, more than the description will list, so it ends in an
    // ellipsis. The last check then shows that unwinding the unlisted ones still brings the record
    // back to empty.
    Recurse(300, text);
    EXPECT_NE(text.find(L"Recurse > Recurse"), std::wstring::npos);
    EXPECT_EQ(text.substr(text.size() - 6), L" > ...");
    EXPECT_EQ(zDebugContextString(), L"Contexts: -; Scopes: -");
}

} // namespace
