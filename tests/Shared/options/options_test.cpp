/*
 * Checks zcOptions, a property set backed by the configuration store, and the reader for the
 * application's key=value file. Values set through one zcOptions are written to g_pConfig, and a
 * second object created after Restart plays the next run and reads them back. Declaring a property
 * takes the stored value if there is one and otherwise stores the default, while a change goes to
 * the store first and then to the listeners. The fallbacks passed to the getters mostly differ
 * from the expected values, so a value that was never found shows up as a failure.
 */
#include "Shared/options/options.h"

#include "tests/Shared/settings_env.h"

#include <type_traits>

namespace {

using OptionsTest = SettingsEnvTest;

// Records every change announced to a listener.
struct Recorder
{
    std::vector<std::pair<std::wstring, std::wstring>> calls;
    // The function captures this, so a Recorder must stay where it was created and outlive the
    // announcements. It is held by a shared_ptr because listeners are added by shared_ptr and
    // removed by the raw pointer.
    std::shared_ptr<zOptionsChangeFunction> fn = std::make_shared<zOptionsChangeFunction>(
        [this](const zcProperty& p, const std::wstring& v) { calls.emplace_back(p.GetName(), v); });
};

} // namespace

TEST_F(OptionsTest, ValuesWrittenByOneRunAreReadByTheNext)
{
    {
        zcOptions run1;
        run1.AddProperty(zTYPE_BOOL, L"/Settings", L"AutoUpdate", L"true");
        run1.AddProperty(zTYPE_INTEGER, L"/Corpus/Search", L"MaxResults", L"1000");
        run1.AddProperty(zTYPE_STRING, L"/Exporters/OnlinePublishing", L"TablePrefix", L"zd_");
        run1.AddProperty(zTYPE_DOUBLE, L"/UserInterface", L"Zoom", L"1.5");
        run1.SetBool(L"/Settings", L"AutoUpdate", false);
        run1.SetInt(L"/Corpus/Search", L"MaxResults", 250);
        // An accented letter, a dollar sign and quotes are the characters that escaping or
        // variable expansion in a configuration file could alter, so they have to come back
        // exactly.
        run1.SetString(L"/Exporters/OnlinePublishing", L"TablePrefix", L"d\u00e9p $HOME \"x\"");
        run1.SetDouble(L"/UserInterface", L"Zoom", 2.25);
    }
    // The first object is already gone through its scope, so whatever the second one finds must
    // come from the store.
    Restart();
    zcOptions run2;
    run2.AddProperty(zTYPE_BOOL, L"/Settings", L"AutoUpdate", L"true");
    run2.AddProperty(zTYPE_INTEGER, L"/Corpus/Search", L"MaxResults", L"1000");
    run2.AddProperty(zTYPE_STRING, L"/Exporters/OnlinePublishing", L"TablePrefix", L"zd_");
    run2.AddProperty(zTYPE_DOUBLE, L"/UserInterface", L"Zoom", L"1.5");
    // Both the declared default and the fallback are true, so false can come from nowhere but the
    // store.
    EXPECT_FALSE(run2.GetBool(L"/Settings", L"AutoUpdate", true));
    EXPECT_EQ(run2.GetInt(L"/Corpus/Search", L"MaxResults", 0), 250);
    EXPECT_EQ(run2.GetString(L"/Exporters/OnlinePublishing", L"TablePrefix", L""), L"d\u00e9p $HOME \"x\"");
    // A double has a fixed text form with six decimals, so 2.25 is read back as 2.250000.
    EXPECT_EQ(run2.GetValue(L"/UserInterface", L"Zoom", L""), L"2.250000");
    // The file holds the same tree of groups and keys.
    const std::string text = ReadText(ConfigFile());
    EXPECT_NE(text.find("[Corpus/Search]"), std::string::npos) << text;
    EXPECT_NE(text.find("MaxResults=250"), std::string::npos) << text;
}

// A value set under a key that no code declares is stored, and the next run reads it back
// without a declaration; keys never set still give the caller's default, and a declaration in the
// next run takes the stored value as well.
TEST_F(OptionsTest, UndeclaredKeysSetInOneRunAreReadByTheNext)
{
    {
        zcOptions run1;
        run1.SetBool(L"/Plugins/Spell", L"Enabled", true);
        // Written without the leading slash and with a trailing one, yet read back below as
        // /Plugins/Spell: the different spellings of a path lead to the same key.
        run1.SetInt(L"Plugins/Spell/", L"Limit", 42);
        run1.SetDouble(L"/Plugins/Spell", L"Weight", 0.75);
        run1.SetString(L"/Plugins/Spell", L"Language", L"cy-GB \u00e2");
        // An empty path stands for the root of the tree.
        run1.SetString(L"", L"TopLevel", L"root value");
    }
    Restart();
    zcOptions run2;
    EXPECT_TRUE(run2.GetBool(L"/Plugins/Spell", L"Enabled", false));
    EXPECT_EQ(run2.GetInt(L"/Plugins/Spell", L"Limit", 0), 42);
    EXPECT_DOUBLE_EQ(run2.GetDouble(L"/Plugins/Spell", L"Weight", 0.0), 0.75);
    EXPECT_EQ(run2.GetString(L"/Plugins/Spell", L"Language", L""), L"cy-GB \u00e2");
    EXPECT_EQ(run2.GetStringS(L"/Plugins/Spell", L"Language", L""), L"cy-GB \u00e2");
    EXPECT_EQ(run2.GetValue(L"", L"TopLevel", L""), L"root value");
    EXPECT_EQ(run2.GetInt(L"/Plugins/Spell", L"NeverSet", 7), 7);
    EXPECT_EQ(run2.GetValue(L"/Plugins/Other", L"Limit", L"none"), L"none");
    // A late declaration doesn't reset anything: the stored 42 wins over the declared default of
    // 1.
    run2.AddProperty(zTYPE_INTEGER, L"/Plugins/Spell", L"Limit", L"1");
    EXPECT_EQ(run2.GetInt(L"/Plugins/Spell", L"Limit", 0), 42);
}

TEST_F(OptionsTest, AbsentKeyReceivesTheDefaultWithoutAnnouncement)
{
    Recorder rec;
    zcOptions opts;
    // Registered before the properties are declared, so an announcement caused by storing a
    // default would be recorded.
    opts.AddChangeCallback(rec.fn);
    opts.AddProperty(zTYPE_BOOL, L"/UserInterface", L"ShowWordCount", L"ON");
    opts.AddProperty(zTYPE_INTEGER, L"/Backups", L"Keep", L"7");
    EXPECT_TRUE(rec.calls.empty());
    // Read from the store directly, with fallbacks that differ from the defaults. The text ON has
    // been understood as true and 7 written as a number.
    EXPECT_TRUE(g_pConfig->ReadBool("/UserInterface/ShowWordCount", false));
    EXPECT_EQ(g_pConfig->ReadLong("/Backups/Keep", 0), 7);
    EXPECT_TRUE(opts.GetBool(L"/UserInterface", L"ShowWordCount", false));
}

TEST_F(OptionsTest, StoredValuesTakeTheirTextForm)
{
    struct Case {
        int type;
        const char* stored; // written into the file
        const wchar_t* defaultText;
        const wchar_t* expect;
    };
    // The defaults differ from the expected texts, so each result must come from the file. A
    // boolean 0 becomes false, and 2.5 becomes 2.500000.
    const Case cases[] = {
        {zTYPE_BOOL, "0", L"true", L"false"},
        {zTYPE_BOOL, "1", L"false", L"true"},
        {zTYPE_INTEGER, "-42", L"0", L"-42"},
        {zTYPE_DOUBLE, "2.5", L"0", L"2.500000"},
        {zTYPE_STRING, "a=b;c", L"", L"a=b;c"},
    };
    std::string file = "[Probe]\n";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        file += "K" + std::to_string(i) + "=" + cases[i].stored + "\n";
    // The store is closed before the file is written and opened again afterwards, so that it reads
    // the new contents and can't write older ones over them.
    zConfigDone();
    WriteText(ConfigFile(), file);
    zConfigInit(L"Brenlow", L"Zedra");
    zcOptions opts;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].stored);
        const std::wstring key = L"K" + std::to_wstring(i);
        // The path has no leading slash, yet it finds the [Probe] group written above.
        opts.AddProperty(cases[i].type, L"Probe", key, cases[i].defaultText);
        EXPECT_EQ(opts.GetValue(L"Probe", key, L"?"), cases[i].expect);
    }
}

TEST_F(OptionsTest, ListenersHearChangesAfterTheStoreHoldsThem)
{
    zcOptions opts;
    opts.AddProperty(zTYPE_STRING, L"/Find", L"Last", L"");
    std::vector<std::wstring> seenInStore;
    // Reads the store from inside the announcement. If listeners were told before the value was
    // written, it would record an empty text and not the new word.
    auto checker = std::make_shared<zOptionsChangeFunction>([&](const zcProperty&, const std::wstring&) {
        seenInStore.push_back(g_pConfig->Read("/Find/Last", wxString()).ToStdWstring());
    });
    Recorder a, b;
    opts.AddChangeCallback(a.fn);
    opts.AddChangeCallback(checker);
    opts.AddChangeCallback(b.fn);
    // A null pointer and an empty function are both registered on purpose. Calling an empty
    // std::function throws, so the change below shows that such entries don't disturb the real
    // listeners.
    opts.AddChangeCallback(nullptr);
    opts.AddChangeCallback(std::make_shared<zOptionsChangeFunction>());
    opts.SetString(L"/Find", L"Last", L"word");
    ASSERT_EQ(a.calls.size(), 1u);
    EXPECT_EQ(a.calls[0], std::make_pair(std::wstring(L"Last"), std::wstring(L"word")));
    EXPECT_EQ(b.calls.size(), 1u);
    EXPECT_EQ(seenInStore, std::vector<std::wstring>{L"word"});

    // Removal goes by address, so a stays at one call while b goes on to two.
    opts.RemoveChangeCallback(a.fn.get());
    opts.SetString(L"/Find", L"Last", L"other");
    EXPECT_EQ(a.calls.size(), 1u);
    EXPECT_EQ(b.calls.size(), 2u);
}

TEST_F(OptionsTest, ListenerMayUnsubscribeDuringAnAnnouncement)
{
    zcOptions opts;
    opts.AddProperty(zTYPE_INTEGER, L"/A", L"N", L"0");
    Recorder later;
    std::shared_ptr<zOptionsChangeFunction> self;
    int selfCalls = 0;
    self = std::make_shared<zOptionsChangeFunction>([&](const zcProperty&, const std::wstring&) {
        ++selfCalls;
        // Changes the listener list while it is being worked through. The listener after this one
        // must still hear the same change, so it ends with two calls against one here.
        opts.RemoveChangeCallback(self.get());
    });
    opts.AddChangeCallback(self);
    opts.AddChangeCallback(later.fn);
    opts.SetInt(L"/A", L"N", 1);
    opts.SetInt(L"/A", L"N", 2);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(later.calls.size(), 2u);
}

TEST_F(OptionsTest, WithoutAStoreOptionsLiveInMemory)
{
    // The store is closed before the options object is created, so there is nowhere to save.
    // Setting, reading and announcing must work all the same, and no file may appear.
    zConfigDone();
    Recorder rec;
    zcOptions opts;
    opts.AddChangeCallback(rec.fn);
    opts.AddProperty(zTYPE_INTEGER, L"/A", L"N", L"5");
    opts.SetInt(L"/A", L"N", 6);
    EXPECT_EQ(opts.GetInt(L"/A", L"N", 0), 6);
    EXPECT_EQ(rec.calls.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(ConfigFile()));
}

TEST_F(OptionsTest, AppConfigLinesAndEncodings)
{
    // One line of the four yields a property. The comment is skipped although it holds an equals
    // sign, the second splits at its first equals sign into a and b=c, an empty name is dropped,
    // and so is a line without an equals sign.
    const std::string lines = "# comment=1\na=b=c\n=x\nno equals sign\n";
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Starts with the little-endian byte order mark. The lines are plain ASCII, so a zero byte
    // after each character makes valid UTF-16: the letter a becomes 61 00.
    std::string utf16 = "\xFF\xFE";
    for (char c : lines) {
        utf16 += c;
        utf16 += '\0';
    }
    const Case cases[] = {
        {"plain", lines},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + lines},
        {"UTF-16LE with mark", utf16},
        {"no final line end", "# c\na=b=c"},
        {"CRLF", "# c\r\na=b=c\r\n=x\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(m_app / "AppConfig.txt", c.bytes);
        zcProperties props;
        ASSERT_TRUE(zLoadAppProperties(&props, W(m_app / "AppConfig.txt")));
        ASSERT_EQ(props.GetNumProperties(), 1u);
        EXPECT_EQ(props.GetPropertyVar(0).GetName(), L"a");
        EXPECT_EQ(props.GetValue(L"", L"a", L""), L"b=c");
    }
    zcProperties props;
    // A missing file is reported by the return value and leaves the property set empty.
    EXPECT_FALSE(zLoadAppProperties(&props, W(m_app / "missing.txt")));
    EXPECT_EQ(props.GetNumProperties(), 0u);
}

TEST_F(OptionsTest, AppConfigIsReadOnlyForItsUsers)
{
    // Checked when the test is compiled: if zGetAppConfig returned a pointer to a non-const
    // object, this file wouldn't build.
    static_assert(std::is_const_v<std::remove_pointer_t<decltype(zGetAppConfig())>>,
                  "users of the application configuration must not be able to change it");
    WriteText(m_app / "AppConfig.txt", "BrowserCheckForUpdatesName=ZD15\n");
    ASSERT_TRUE(zLoadAppConfig(W(m_app / "AppConfig.txt")));
    EXPECT_EQ(zGetAppConfig()->GetValue(L"", L"BrowserCheckForUpdatesName", L"UNKNOWN"), L"ZD15");
    EXPECT_EQ(zGetAppConfig()->GetValue(L"", L"BlockInstaller", L""), L"");
    // Nothing of it reaches the configuration store.
    Restart();
    EXPECT_FALSE(g_pConfig->Exists("/BrowserCheckForUpdatesName"));
    EXPECT_EQ(ReadText(m_app / "AppConfig.txt"), "BrowserCheckForUpdatesName=ZD15\n");
}
