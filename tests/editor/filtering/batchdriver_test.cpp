// The batch driver over a real dictionary: the order of an action's steps, Cancel, passes, a
// refused load, progress text, the memory flush of a bounded data source, switches restored; and
// the scopes "ApplyActionToEntries" accepts.
#include "editor/filtering/batchdriver.h"

#include <gtest/gtest.h>

#include "quendle/filter/actionentries.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/utf.h"
#include "tests/Shared/editing/editing_fixture.h"

namespace
{
/// Records every step as a line.
struct RecordingAction : zcActionEntries
{
    std::vector<std::string> log;
    // The answer given to the driver before any entry is handled; false makes it skip the entries.
    bool preAll = true;
    unsigned passes = 1;
    std::wstring GetActionName() override { return L"Record"; }
    bool DoStuffPreAll(zcDocument*) override
    {
        log.push_back("preall");
        return preAll;
    }
    void DoStuffPreEntry(zcDocument*, zcEntry* e) override { log.push_back("pre " + Name(e)); }
    void DoStuffToEntry(zcDocument*, zcEntry* e, unsigned pass) override
    {
        log.push_back("to " + Name(e) + " " + std::to_string(pass));
        // Once the switch is found off during any step this stays false, so a single check at the
        // end covers all entries and passes.
        timestampsKept = timestampsKept && g_bAdminNoUpdateTimestamps;
    }
    void DoStuffPostEntry(zcDocument*, zcEntry* e) override { log.push_back("post " + Name(e)); }
    void DoStuffPostAll(zcDocument*) override { log.push_back("postall"); }
    unsigned GetNumPasses() override { return passes; }
    // Cuts each wide character down to one byte, which is enough for the plain ASCII lemmas used
    // here. A null lemma sign gives an empty name.
    static std::string Name(zcEntry* e)
    {
        std::string s;
        for (const wchar_t* p = e->GetLemmaSign(); p && *p; ++p)
            s += static_cast<char>(*p);
        return s;
    }
    bool timestampsKept = true;
};

/// Answers every update; cancels at the update whose position is `cancelAt`.
struct RecordingProgress : zcProgress
{
    // Positions count from 0, so -1 never matches and nothing is cancelled.
    int cancelAt = -1;
    // Stays at -1 until Init is called, which lets a test tell that no progress was ever started.
    int max = -1;
    std::vector<std::pair<int, std::wstring>> updates;
    std::wstring title, text;
    void Init(const std::wstring& t, const std::wstring& x, int m, int) override
    {
        title = t;
        text = x;
        max = m;
    }
    bool Update(int pos, const std::wstring& t) override
    {
        // The update is recorded before the answer is given, so a cancelled one appears in the
        // list as well.
        updates.emplace_back(pos, t);
        return pos != cancelAt;
    }
    // Never holds an update back, since the text test expects exactly one for each entry.
    bool ShouldUpdate() override { return true; }
};

/// A data source holding at most `limit` entries in memory: counts the flushes.
struct BoundedIO : zsLazyIO
{
    int limit = 0;
    int saves = 0;
    int GetMaximumEntriesAllowedInMemory() override { return limit; }
    bool IsNodeLoaded(uint32_t id) override
    {
        for (zcNode* n : loaded)
            if (n->GetID() == id)
                return true;
        return false;
    }
    // Stands for a flush: the driver is expected to pass no entries of its own, and everything
    // loaded is forgotten, so loading starts counting from zero again.
    int Save(std::vector<zcEntry*>& entries) override
    {
        EXPECT_TRUE(entries.empty());
        ++saves;
        loaded.clear();
        return 0;
    }
};

class BatchDriver : public EditingTest
{
protected:
    std::vector<zcEntry*> entries;
    void SetUp() override
    {
        // The base setup has to run first, because the entries are created in the section it
        // provides.
        EditingTest::SetUp();
        for (const wchar_t* w : {L"alpha", L"beta", L"gamma", L"delta"})
            entries.push_back(Entry(en, w));
    }
};

TEST_F(BatchDriver, RunsEveryStepInOrder)
{
    RecordingAction action;
    RecordingProgress progress;
    const std::vector<zcEntry*> list = {entries[0], nullptr, entries[1]};
    // The null in the list is skipped and not counted, so the result is 2, while the progress
    // range still covers all three places.
    EXPECT_EQ(zDoStuff_Generic(doc.get(), list, &action, nullptr, &progress), 2);
    EXPECT_EQ(action.log, (std::vector<std::string>{"preall", "pre alpha", "to alpha 0", "post alpha", "pre beta",
                                                    "to beta 0", "post beta", "postall"}));
    EXPECT_EQ(progress.max, 3);
    // The switch that keeps timestamps from being updated must be on during each entry's step and
    // back off afterwards, or later edits would keep their old dates.
    EXPECT_TRUE(action.timestampsKept);
    EXPECT_FALSE(g_bAdminNoUpdateTimestamps);
}

TEST_F(BatchDriver, EmptyListOrNoActionRunsNothing)
{
    RecordingAction action;
    RecordingProgress progress;
    EXPECT_EQ(zDoStuff_Generic(doc.get(), {}, &action, nullptr, &progress), 0);
    EXPECT_EQ(zDoStuff_Generic(nullptr, entries, &action, nullptr, &progress), 0);
    EXPECT_EQ(zDoStuff_Generic(doc.get(), entries, nullptr, nullptr, &progress), 0);
    EXPECT_TRUE(action.log.empty());
    EXPECT_EQ(progress.max, -1);  // no dialog either
}

TEST_F(BatchDriver, RefusedPreAllSkipsEntriesButEnds)
{
    RecordingAction action;
    action.preAll = false;
    // Refusing at the start does not cancel the closing step: an action that prepared something
    // still gets the chance to tidy up. The null progress shows that none is required.
    EXPECT_EQ(zDoStuff_Generic(doc.get(), entries, &action, nullptr, nullptr), 0);
    EXPECT_EQ(action.log, (std::vector<std::string>{"preall", "postall"}));
}

TEST_F(BatchDriver, CancelKeepsWhatWasDoneAndEnds)
{
    RecordingAction action;
    RecordingProgress progress;
    progress.cancelAt = 2;
    // Positions 0 and 1 let alpha and beta through, and position 2 is refused before gamma is
    // worked on. The result therefore counts two finished entries.
    EXPECT_EQ(zDoStuff_Generic(doc.get(), entries, &action, nullptr, &progress), 2);
    EXPECT_EQ(action.log.back(), "postall");
    EXPECT_EQ(std::count(action.log.begin(), action.log.end(), std::string("to gamma 0")), 0);
    EXPECT_EQ(std::count(action.log.begin(), action.log.end(), std::string("to beta 0")), 1);
    EXPECT_FALSE(g_bAdminNoUpdateTimestamps);
}

TEST_F(BatchDriver, PassesAndRefusedLoads)
{
    RecordingAction action;
    action.passes = 2;
    UseDriver(true);
    io.failFor.insert(entries[1]);
    zDoStuff_Generic(doc.get(), {entries[0], entries[1]}, &action, nullptr, nullptr);
    // Both passes run on one entry before its post step and before the next entry begins. Beta
    // cannot be loaded, so it gets no pass at all, yet its pre and post steps still come as a
    // pair.
    EXPECT_EQ(action.log, (std::vector<std::string>{"preall", "pre alpha", "to alpha 0", "to alpha 1", "post alpha",
                                                    "pre beta", "post beta", "postall"}));
}

TEST_F(BatchDriver, BoundedSourceIsFlushedAsEntriesLoad)
{
    BoundedIO bounded;
    bounded.limit = 2;
    bounded.AttachDoc(doc.get());
    zApp()->AppSetIO(&bounded);
    RecordingAction action;
    zDoStuff_Generic(doc.get(), entries, &action, nullptr, nullptr);
    // The data source is a local variable, so the application must let go of it before the test
    // returns.
    zApp()->AppSetIO(nullptr);
    EXPECT_EQ(bounded.saves, 3);  // after two, after four, and at the end
}

TEST_F(BatchDriver, ProgressText)
{
    // The time is in milliseconds: 250 entries in 2000 ms make 125.0 per second. The next case, at
    // 999 ms, shows no rate.
    EXPECT_EQ(zFormatBatchProgress(L"Tag", 250, 1000, 2000, L"word"), L"Tag: 250/1000 125.0/s [word]");
    EXPECT_EQ(zFormatBatchProgress(L"Tag", 3, 10, 999, L""), L"Tag: 3/10 []");
    RecordingAction action;
    RecordingProgress progress;
    zDoStuff_Generic(doc.get(), entries, &action, nullptr, &progress);
    ASSERT_EQ(progress.updates.size(), 4u);
    // The number tells how many entries came before, so the second update, for beta, reads 1/4.
    // Only the first 14 characters are compared, up to the lemma's first letter.
    EXPECT_EQ(progress.updates[1].second.substr(0, 14), L"Record: 1/4 [b");
    EXPECT_EQ(progress.text.substr(0, 11), L"Record: 0/4");
}

TEST(ActionScope, Table)
{
    // Words match in full and in lower case only. The "allsections:" prefix needs a valid scope
    // after it, and a text that fails leaves the all-sections flag false as well.
    const struct
    {
        const wchar_t* text;
        zeActionScope scope;
        bool all;
    } cases[] = {
        {L"selected", zeActionScope::Selected, false},
        {L"tagged", zeActionScope::Tagged, false},
        {L"filtered", zeActionScope::Filtered, false},
        {L"all", zeActionScope::All, false},
        {L"allsections:all", zeActionScope::All, true},
        {L"allsections:tagged", zeActionScope::Tagged, true},
        {L"other:tagged", zeActionScope::None, false},
        {L"Tag", zeActionScope::None, false},
        {L"", zeActionScope::None, false},
        {L"allsections:", zeActionScope::None, false},
        {L"ALL", zeActionScope::None, false},
    };
    for (const auto& c : cases) {
        const zsActionScope s = zParseActionScope(c.text);
        EXPECT_EQ(s.eScope, c.scope) << zToUTF8(c.text);
        EXPECT_EQ(s.bAllSections, c.all) << zToUTF8(c.text);
    }
}
} // namespace
