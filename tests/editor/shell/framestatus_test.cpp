/*
 * Checks the texts that the frame shows in its status bar and title. The functions under test
 * build strings from values passed in, so the expected results fix the exact wording, spacing and
 * separators. The cache kind found from a database type and its flags selects the wording of the
 * database part, which in turn is one of the pieces joined into field 2.
 */
#include "editor/shell/framestatus.h"

#include <gtest/gtest.h>

#include "quendle/text/guid.h"

namespace {

// The first two ids are database types that the cache check tells apart; the third matches neither
// of them.
const zGUID kCached = zStringToGUID(L"{58459134-0213-4978-8AF3-B9D06BAEF904}");
const zGUID kUncached = zStringToGUID(L"{015DBB34-D35A-4399-BBDC-093294D3FE2D}");
const zGUID kNativeFile = zStringToGUID(L"{11111111-2222-3333-4444-555555555555}");

} // namespace

TEST(FrameStatus, UserFieldNamesTheUserWithItsId)
{
    // The trailing space belongs to the text, and an empty name still leaves the space before the
    // bracket.
    EXPECT_EQ(zStatusUserText(true, L"anna", 7), L"anna [7] ");
    EXPECT_EQ(zStatusUserText(true, L"", 3), L" [3] ");
    EXPECT_EQ(zStatusUserText(false, L"anna", 7), L"");
}

TEST(FrameStatus, OnlyMultiUserDatabaseTypesHaveACacheState)
{
    // A known id is not enough: bit 0x100 must be set too. 0x1FF contains it among others, 0x817
    // does not.
    EXPECT_EQ(zCacheStatusKindOf(kCached, 0x100), zeCacheStatusKind::Cached);
    EXPECT_EQ(zCacheStatusKindOf(kUncached, 0x1FF), zeCacheStatusKind::NoCache);
    EXPECT_EQ(zCacheStatusKindOf(kCached, 0x817 & ~0x100), zeCacheStatusKind::None);
    EXPECT_EQ(zCacheStatusKindOf(kNativeFile, 0x100), zeCacheStatusKind::None);
}

TEST(FrameStatus, DatabasePartShowsLoadedShareAndCheckouts)
{
    // The percentage is cut, not rounded: 2 of 3 gives 66. A missing or non-numeric loaded count
    // is shown as it stands and counts as 0%. A total of 0 gives no text, so there is no share to
    // work out.
    const std::map<std::wstring, std::wstring> info{{L"numloaded", L"250"}, {L"numcheckouts", L"3"}};
    struct Case
    {
        zeCacheStatusKind kind;
        long total;
        std::map<std::wstring, std::wstring> info;
        std::wstring expected;
    } cases[] = {
        {zeCacheStatusKind::Cached, 1000, info, L"DBCache: 25% (250/1000) Checkouts:3"},
        {zeCacheStatusKind::NoCache, 1000, info, L"NO CACHE. 25% (250/1000) Checkouts:3"},
        {zeCacheStatusKind::Cached, 3, {{L"numloaded", L"2"}}, L"DBCache: 66% (2/3) Checkouts:"},
        {zeCacheStatusKind::Cached, 10, {}, L"DBCache: 0% (/10) Checkouts:"},
        {zeCacheStatusKind::Cached, 10, {{L"numloaded", L"many"}}, L"DBCache: 0% (many/10) Checkouts:"},
        {zeCacheStatusKind::Cached, 0, info, L""},
        {zeCacheStatusKind::None, 5000, info, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zStatusDatabaseText(c.kind, c.total, c.info), c.expected);
}

TEST(FrameStatus, Field2JoinsWordCountServerAndDatabase)
{
    // The order is words, server, database, with a separator only between parts that have text. A
    // word count of "0" is shown; an empty one is left out even when showing is on.
    const std::wstring server = L"Server Running (Port 81)";
    struct Case
    {
        std::wstring server, database;
        bool show;
        std::wstring words, expected;
    } cases[] = {
        {server, L"", true, L"12", L"Words: 12 | Server Running (Port 81)"},
        {L"", L"", true, L"12", L"Words: 12"},
        {L"", L"", false, L"12", L""},
        {L"", L"", true, L"", L""},
        {server, L"DB", false, L"", L"Server Running (Port 81) | DB"},
        {L"", L"DB", true, L"0", L"Words: 0 | DB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zStatusField2Text(c.server, c.database, c.show, c.words), c.expected);
}

TEST(FrameStatus, TitleNamesTheDocumentItsStateAndTheNotice)
{
    // The same inputs are carried through the whole test, so each expected title also depends on
    // the fields set before it.
    zsTitleInputs in;
    in.appName = L"Zedra";
    in.untitledText = L"Untitled";
    in.unsavedText = L"unsaved changes";
    EXPECT_EQ(zBuildFrameTitle(in), L"Zedra");

    in.documentOpen = true;
    EXPECT_EQ(zBuildFrameTitle(in), L"Zedra - <Untitled>");
    in.dirty = true;
    EXPECT_EQ(zBuildFrameTitle(in), L"Zedra - <Untitled> (*unsaved changes)");
    // A named document appears in square brackets, in place of the angle brackets around the
    // untitled text.
    in.datasourceName = L"/home/a/sample.zddict";
    in.notice = L"Backup in 12 s";
    EXPECT_EQ(zBuildFrameTitle(in), L"Zedra - [/home/a/sample.zddict] (*unsaved changes) [Backup in 12 s]");

    // The name and the dirty flag are still set but vanish from the title once no document is
    // open. The notice does not depend on a document and stays.
    in.documentOpen = false;
    in.stressTestText = L" STRESS 4";
    EXPECT_EQ(zBuildFrameTitle(in), L"Zedra STRESS 4 [Backup in 12 s]");
}

TEST(FrameStatus, TitleShowsPowerStateAndDebugLine)
{
    zsTitleInputs in;
    in.appName = L"Zedra";
    in.onBattery = true;
    in.lowBattery = true;
    in.lowPowerMode = true;
    EXPECT_EQ(zBuildFrameTitle(in), L"Zedra [battery]\U0001F50B [low battery]\U0001FAAB [low power mode]");

    // Fresh inputs keep the battery flags set above out of the debug title.
    zsTitleInputs debug;
    debug.appName = L"Zedra";
    debug.debugInfo = true;
    debug.timerPeriod = 1;
    EXPECT_EQ(zBuildFrameTitle(debug), L"Zedra timerRes=1");
    debug.powerStatusKnown = true;
    debug.acLineStatus = 1;
    EXPECT_EQ(zBuildFrameTitle(debug), L"ZedraPowerStatus:AC=1 timerRes=1");
}
