/*
 * Checks how COptions fills, merges, stores and exports its list of keyboard shortcuts. The list
 * can come from the built-in defaults, the configuration store, a preset in the program folder or
 * a .zdkeys file, and the tests follow it along these paths. The fixture builds .zdkeys images in
 * memory, writes them to a temporary folder and boils a loaded list down to its texts, so that one
 * comparison covers number, order and content. Where a test rewrites the store's file by hand, it
 * closes the store first and opens it again afterwards.
 */
#include "Shared/options/appoptions.h"

#include "quendle/text/serialise.h"
#include "quendle/text/stream.h"
#include "tests/Shared/settings_env.h"

namespace {

constexpr int32_t F8 = 347;
constexpr int32_t F9 = 348;

class ShortcutsTest : public SettingsEnvTest
{
protected:
    // A ".zdkeys" image built field by field, so that damaged files can be made on purpose.
    struct Record {
        int32_t key;
        std::wstring text;
        int32_t flags;
    };
    // The header is magic, version and count, 12 bytes together, followed by key, text and flags
    // for each record. A negative declared stands for the true number of records, so Zdkeys(three,
    // 5) overstates the count, while a negative count has to be patched into the finished bytes.
    // In the first record the key sits at offset 12 and the text length at 16; a one-unit text
    // follows at 20 and the flags at 22.
    static std::string Zdkeys(const std::vector<Record>& records, int32_t declared = -1,
                              uint32_t magic = 0xFAFBFCFD, int32_t version = 1)
    {
        zcMemoryOutStream out;
        Str_WriteInt32(out, static_cast<int32_t>(magic));
        Str_WriteInt32(out, version);
        Str_WriteInt32(out, declared >= 0 ? declared : static_cast<int32_t>(records.size()));
        for (const Record& r : records) {
            Str_WriteInt32(out, r.key);
            Str_WriteString(out, r.text);
            Str_WriteInt32(out, r.flags);
        }
        return out.GetString();
    }
    std::wstring File(const std::string& name, const std::string& bytes)
    {
        WriteText(m_tmp.Path() / name, bytes);
        return W(m_tmp.Path() / name);
    }
    static std::vector<std::wstring> Texts(const COptions& o)
    {
        std::vector<std::wstring> t;
        for (const SKeyboardShortcut& s : o.m_aKeyboardShortcuts)
            t.push_back(s.sText);
        return t;
    }
};

} // namespace

TEST_F(ShortcutsTest, DefaultsInTableOrder)
{
    COptions o;
    // With neither stored shortcuts nor a preset present, the load falls through to the 16
    // built-in ones.
    ASSERT_TRUE(o.LoadKeyboardSettingsFromConfig());
    ASSERT_EQ(o.m_aKeyboardShortcuts.size(), 16u);
    const SKeyboardShortcut& first = o.m_aKeyboardShortcuts[0];
    EXPECT_EQ(first.nKeyCode, F9);
    EXPECT_EQ(first.sText, L"\u0161");
    EXPECT_FALSE(first.bCtrl || first.bAlt || first.bShift);
    const SKeyboardShortcut& ctrlShiftO = o.m_aKeyboardShortcuts[3];
    EXPECT_EQ(ctrlShiftO.nKeyCode, 'O');
    EXPECT_TRUE(ctrlShiftO.bCtrl && ctrlShiftO.bShift && !ctrlShiftO.bAlt);
    EXPECT_EQ(ctrlShiftO.sText, L"\u00d4");
    EXPECT_EQ(o.m_aKeyboardShortcuts[6].nKeyCode, F8);
    EXPECT_EQ(o.m_aKeyboardShortcuts[15].sText, L"\u1e70");
}

TEST_F(ShortcutsTest, AddReplacesOnlyTheSameKeyAndModifiers)
{
    COptions o;
    // A shortcut is identified by its key together with its modifiers. The second call matches the
    // first in both, so b takes the place of a; c adds Shift and d uses another modifier, so each
    // becomes an entry of its own.
    o.AddShortcut('O', L"a", true, false, false);
    o.AddShortcut('O', L"b", true, false, false);
    o.AddShortcut('O', L"c", true, false, true);
    o.AddShortcut('O', L"d", false, true, false);
    EXPECT_EQ(Texts(o), (std::vector<std::wstring>{L"b", L"c", L"d"}));
}

TEST_F(ShortcutsTest, StoreRoundTripAndWhatTheStoreCanHold)
{
    COptions o;
    // U+1F600 does not fit in 16 bits, so this text shows that the store keeps such characters.
    // The next shortcut has an empty text, which must not cause it to be dropped.
    o.AddShortcut('A', L"\U0001F600 x", true, true, true);
    o.AddShortcut(F8, L"", false, false, true);
    o.SaveKeyboardSettingsToConfig();
    Restart();
    COptions back;
    back.LoadKeyboardSettingsFromConfig();
    ASSERT_EQ(back.m_aKeyboardShortcuts.size(), 2u);
    EXPECT_EQ(back.m_aKeyboardShortcuts[0].sText, L"\U0001F600 x");
    EXPECT_TRUE(back.m_aKeyboardShortcuts[0].bCtrl && back.m_aKeyboardShortcuts[0].bAlt
                && back.m_aKeyboardShortcuts[0].bShift);
    EXPECT_TRUE(back.m_aKeyboardShortcuts[1].bShift);

    struct Case {
        const char* name;
        const char* group;
        size_t expect; // 16 = the defaults
    };
    // Entries gives the number of positions to read, not of valid shortcuts. In the second case
    // positions 0 and 1 are dropped and key 65 at position 2 remains, giving 1. In the third,
    // position 0 is absent and position 1 gives the single shortcut. A list shortened this way is
    // not topped up with defaults.
    const Case cases[] = {
        {"zero entries fall back to the defaults", "Entries=0\n", 16},
        {"codes 0 and -1 are dropped", "Entries=3\nEntry0KeyCode=0\nEntry1KeyCode=-1\nEntry2KeyCode=65\nEntry2Text=x\n", 1},
        {"missing positions are dropped", "Entries=2\nEntry1KeyCode=66\nEntry1Text=y\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is closed while its file is replaced and opened again afterwards, so that the
        // load below sees the new [Keyboard] group and not values still held in memory.
        zConfigDone();
        WriteText(ConfigFile(), std::string("[Keyboard]\n") + c.group);
        zConfigInit(L"Brenlow", L"Zedra");
        COptions fromStore;
        fromStore.LoadKeyboardSettingsFromConfig();
        EXPECT_EQ(fromStore.m_aKeyboardShortcuts.size(), c.expect);
    }
}

TEST_F(ShortcutsTest, ProgramFolderPresetReplacesTheDefaults)
{
    // The text for W starts with the script prefix and this load has nobody to ask, so just Q is
    // left. A list of one also shows that the preset stands in for the defaults instead of being
    // added to them.
    WriteText(m_app / "Cfg_KeyboardShortcuts.zdkeys", Zdkeys({{'Q', L"q", 1}, {'W', L"$LUA$:os.exit()", 1}}));
    COptions o;
    o.LoadKeyboardSettingsFromConfig();
    EXPECT_EQ(Texts(o), std::vector<std::wstring>{L"q"}) << "scripts are not taken unattended";

    // A preset with the wrong magic is ignored. The count must again be that of the defaults,
    // although o still holds q from the load above.
    WriteText(m_app / "Cfg_KeyboardShortcuts.zdkeys", Zdkeys({}, -1, 0x12345678));
    o.LoadKeyboardSettingsFromConfig();
    EXPECT_EQ(o.m_aKeyboardShortcuts.size(), 16u);
}

TEST_F(ShortcutsTest, FileRoundTrip)
{
    COptions o;
    o.LoadDefaultKeyboardShortcuts();
    // U+10348 takes two UTF-16 units in the file but a single wchar_t where that type has 32 bits,
    // so the round trip covers splitting and rejoining it.
    o.AddShortcut('K', L"\U00010348 and a phrase", false, true, false);
    const std::wstring path = W(m_tmp.Path() / "mine.zdkeys");
    ASSERT_TRUE(o.SaveKeyboardSettings(path));
    const std::string bytes = ReadText(m_tmp.Path() / "mine.zdkeys");
    ASSERT_GE(bytes.size(), 12u);
    // The magic 0xFAFBFCFD is stored lowest byte first, followed by version 1. The explicit length
    // is needed because the literal contains zero bytes, at which std::string would otherwise
    // stop.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\xFD\xFC\xFB\xFA\x01\x00\x00\x00", 8));
    // The first record's text is one UTF-16 unit: length 1, then 0x0161 little-endian.
    EXPECT_EQ(bytes.substr(16, 6), std::string("\x01\x00\x00\x00\x61\x01", 6));

    COptions back;
    ASSERT_TRUE(back.LoadKeyboardSettings(path, true));
    ASSERT_EQ(back.m_aKeyboardShortcuts.size(), o.m_aKeyboardShortcuts.size());
    for (size_t i = 0; i < o.m_aKeyboardShortcuts.size(); ++i) {
        const SKeyboardShortcut& a = o.m_aKeyboardShortcuts[i];
        const SKeyboardShortcut& b = back.m_aKeyboardShortcuts[i];
        EXPECT_EQ(a.nKeyCode, b.nKeyCode);
        EXPECT_EQ(a.sText, b.sText);
        EXPECT_EQ(zShortcutFlags(a), zShortcutFlags(b));
    }
    EXPECT_FALSE(o.SaveKeyboardSettings(W(m_tmp.Path() / "no/such/folder/x.zdkeys")));
}

TEST_F(ShortcutsTest, ImportMergesByKeyUnlessCleared)
{
    // Flags value 1 stands for the same modifier as the first bool of AddShortcut, so this O meets
    // the one added below.
    const std::wstring path = File("in.zdkeys", Zdkeys({{'O', L"new", 1}, {'Z', L"z", 0}}));
    COptions o;
    o.AddShortcut('O', L"old", true, false, false);
    o.AddShortcut('P', L"p", true, false, false);
    ASSERT_TRUE(o.LoadKeyboardSettings(path, false));
    // The text new takes over the position of old, p is not in the file and stays, and z is
    // appended. Passing true empties the list first, so p disappears in the second load.
    EXPECT_EQ(Texts(o), (std::vector<std::wstring>{L"new", L"p", L"z"}));
    ASSERT_TRUE(o.LoadKeyboardSettings(path, true));
    EXPECT_EQ(Texts(o), (std::vector<std::wstring>{L"new", L"z"}));
}

TEST_F(ShortcutsTest, DamagedFilesChangeNothing)
{
    std::vector<Record> three = {{'A', L"a", 0}, {'B', L"b", 0}, {'C', L"c", 0}};
    // These are 54 bytes: the 12-byte header and three records of 14. Taking 3 bytes off the end
    // therefore cuts into the last record's flags, and keeping just 6 bytes ends inside the
    // version.
    const std::string good = Zdkeys(three);
    std::string lyingLength = Zdkeys({{'A', L"a", 0}});
    lyingLength[16] = '\x7f'; // the text claims far more units than the file holds
    std::string hugeLength = Zdkeys({{'A', L"a", 0}});
    // The length becomes 0x7F000000 units; doubling that to get bytes overflows a signed 32-bit
    // integer.
    hugeLength.replace(16, 4, std::string("\x00\x00\x00\x7f", 4));
    std::string negativeCount = good;
    // Read lowest byte first, these four bytes are the count -7.
    negativeCount.replace(8, 4, std::string("\xF9\xFF\xFF\xFF", 4));
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty file", ""},
        {"wrong magic", Zdkeys(three, -1, 0xFAFBFCFE)},
        {"wrong version", Zdkeys(three, -1, 0xFAFBFCFD, 2)},
        {"cut inside the header", good.substr(0, 6)},
        {"cut inside a record", good.substr(0, good.size() - 3)},
        {"more records declared than present", Zdkeys(three, 5)},
        {"negative count", negativeCount},
        {"lying text length", lyingLength},
        {"huge text length", hugeLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptions o;
        o.AddShortcut('X', L"kept", true, false, false);
        std::wstring error;
        // The list is to be cleared here, yet the old shortcut must survive, so it may be given up
        // only once the whole file has proved readable. The message has to name the file and
        // contain the word kept.
        EXPECT_FALSE(o.LoadKeyboardSettings(File("bad.zdkeys", c.bytes), true, {}, &error));
        EXPECT_EQ(Texts(o), std::vector<std::wstring>{L"kept"});
        EXPECT_NE(error.find(L"bad.zdkeys"), std::wstring::npos) << error;
        EXPECT_NE(error.find(L"kept"), std::wstring::npos) << error;
    }
    COptions o;
    EXPECT_FALSE(o.LoadKeyboardSettings(W(m_tmp.Path() / "missing.zdkeys"), true));
}

TEST_F(ShortcutsTest, AtMost256RecordsAreRead)
{
    std::vector<Record> many;
    // The keys all differ, so no record replaces another and the count shows the limit alone. Of
    // the keys 1000 to 1299 the first 256 are taken, ending at 1255, and the surplus does not make
    // the load fail.
    for (int i = 0; i < 300; ++i)
        many.push_back({1000 + i, L"t", 0});
    COptions o;
    ASSERT_TRUE(o.LoadKeyboardSettings(File("many.zdkeys", Zdkeys(many)), true));
    EXPECT_EQ(o.m_aKeyboardShortcuts.size(), 256u);
    EXPECT_EQ(o.m_aKeyboardShortcuts.back().nKeyCode, 1255);
}

TEST_F(ShortcutsTest, ScriptShortcutsAreShownBeforeImport)
{
    const std::wstring path = File("s.zdkeys", Zdkeys({{'A', L"a", 1}, {'B', L"$LUA$:run()", 1}, {'C', L"$lua$:x()", 1}}));
    struct Case {
        const char* name;
        bool hasApproval;
        bool answer;
        std::vector<std::wstring> expect;
    };
    // Both $LUA$: and $lua$: are held back, so the case of the prefix does not matter. A refusal
    // drops just the scripts: the load still succeeds and the plain text is imported.
    const Case cases[] = {
        {"unattended import skips scripts", false, false, {L"a"}},
        {"user declines", true, false, {L"a"}},
        {"user accepts", true, true, {L"a", L"$LUA$:run()", L"$lua$:x()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::wstring> shown;
        // This stays empty in the first case, and an empty function has the same effect as a
        // refusal.
        zScriptShortcutApproval approve;
        if (c.hasApproval)
            approve = [&](const std::vector<std::wstring>& scripts) {
                // The scripts arrive together in file order, so one answer decides on the whole
                // group.
                shown = scripts;
                return c.answer;
            };
        COptions o;
        ASSERT_TRUE(o.LoadKeyboardSettings(path, true, approve));
        EXPECT_EQ(Texts(o), c.expect);
        if (c.hasApproval) {
            EXPECT_EQ(shown, (std::vector<std::wstring>{L"$LUA$:run()", L"$lua$:x()"}));
        }
    }
    // A file without scripts asks nothing.
    bool asked = false;
    COptions o;
    o.LoadKeyboardSettings(File("plain.zdkeys", Zdkeys({{'A', L"a", 1}})), true,
                           [&](const std::vector<std::wstring>&) { return asked = true; });
    EXPECT_FALSE(asked);
}
