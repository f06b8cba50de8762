// The localisation engine: fallback to English, catalogue loading with error reports, lossless
// saving, and the shipped English catalogue.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "quendle/loc/locengine.h"
#include "quendle/runtime/coreevents.h"

namespace {

namespace fs = std::filesystem;

// Tests the localisation engine on small catalogues that are written to a temporary folder or
// passed as text. A catalogue starts with a version header, followed by comments and tab-separated
// lines of key, English original and optional translation. The tests follow a text from loading,
// through the fallback from translation to original to key, to saving and reading back. They also
// check that a rejected file leaves the loaded strings alone, that a bad line costs just that
// line, and that readers can work while another thread writes.
class LocFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process ID and the test name together give each test its own folder, even when
        // several test processes run at once.
        dir = fs::temp_directory_path() /
              ("zdloc-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::wstring Write(const char* name, const std::string& text)
    {
        // Binary mode keeps the bytes as given, which the CR LF and invalid UTF-8 cases need. The
        // stream is a temporary and closes at the end of the statement, so the file is complete
        // before its path is returned.
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).wstring();
    }
    fs::path dir;
};

const char* kEnglish =
    "ZDLANG 1\n"
    "# Titles\n"
    "MESSAGETITLE_WARNING\tWarning\n"
    "GENERIC_PLEASEWAIT\tPlease wait...\n"
    "DOC_SAVING\tSaving\n"
    "MENU_FILE\t&File\n";

// An empty second field leaves the original out, and an empty third one means not translated. The
// last literal is split because the letter a after the escape would be read as another hex digit.
const char* kFrench =
    "ZDLANG 1\n"
    "MESSAGETITLE_WARNING\t\tAvertissement\n"
    "GENERIC_PLEASEWAIT\tPlease wait...\t\n"   // present, but not translated
    "MENU_FILE\t&File\t&Fichier\n"
    "FRENCH_ONLY\t\tSeulement en fran\xC3\xA7" "ais\n";

TEST_F(LocFiles, ChosenCatalogueOverlaysEnglishAndFallsBack)
{
    zcLocalisationEngine loc;
    ASSERT_TRUE(loc.LoadLocStrings(Write("English.lang", kEnglish), true, true));
    // With both flags false the French file is laid over the English strings; with both true, as
    // above, a file is loaded as the base.
    ASSERT_TRUE(loc.LoadLocStrings(Write("French.lang", kFrench), false, false));
    EXPECT_TRUE(loc.GetLoadErrors().empty());

    struct Case
    {
        const char* key;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"MESSAGETITLE_WARNING", L"Avertissement"},
        {"MENU_FILE", L"&Fichier"},
        {"GENERIC_PLEASEWAIT", L"Please wait..."},    // empty translation: English
        {"DOC_SAVING", L"Saving"},                    // missing from the overlay: English
        {"FRENCH_ONLY", L"Seulement en fran\u00E7ais"},  // only in the overlay
        {"NOWHERE_KEY", L"NOWHERE_KEY"},              // missing everywhere: the key
        {"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(loc.FindTranslation(c.key), c.expected);
    }
    // The cast settles which overload is called; a null key gives an empty text.
    EXPECT_EQ(loc.FindTranslation(static_cast<const char*>(nullptr)), L"");
    // The overlay keeps English originals for the editor to show.
    const long i = loc.FindLocString("MENU_FILE");
    // The index is signed so that a negative value can mean not found, which has to be ruled out
    // before the cast to size_t.
    ASSERT_GE(i, 0);
    EXPECT_EQ(loc.GetLocString(static_cast<size_t>(i)).sOriginal, L"&File");
}

TEST_F(LocFiles, MissingOrForeignCatalogueChangesNothing)
{
    zcLocalisationEngine loc;
    ASSERT_TRUE(loc.LoadLocStrings(Write("English.lang", kEnglish), true, true));
    struct Case
    {
        const char* name;
        std::wstring path;
    };
    // The cases range from an unreadable path to a wrong first line. ZDLANGX begins with the right
    // word, so comparing just the start of the header would let it through.
    const Case cases[] = {
        {"missing file", (dir / "Missing.lang").wstring()},
        {"folder", dir.wstring()},
        {"empty file", Write("Empty.lang", "")},
        {"no header", Write("NoHeader.lang", "MESSAGETITLE_WARNING\t\tAchtung\n")},
        {"newer version", Write("V2.lang", "ZDLANG 2\nMESSAGETITLE_WARNING\t\tAchtung\n")},
        {"other header", Write("Other.lang", "ZDLANGX 1\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each file is tried both as an overlay and as the base. In the second case the file has
        // to be rejected before the old strings are dropped.
        for (bool base : {false, true}) {
            EXPECT_FALSE(loc.LoadLocStrings(c.path, base, base));
            ASSERT_FALSE(loc.GetLoadErrors().empty());
        }
        EXPECT_EQ(loc.FindTranslation("MESSAGETITLE_WARNING"), L"Warning");
        // The four entries of the English catalogue are all still there.
        EXPECT_EQ(loc.GetNumLocStrings(), 4u);
    }
}

TEST_F(LocFiles, MalformedLinesAreReportedWithTheirLineNumbersAndSkipped)
{
    const std::string text =
        "ZDLANG 1\n"                                 // 1
        "GOOD_ONE\tOne\n"                            // 2
        "NO_TAB_AT_ALL\n"                            // 3
        "TOO\tmany\ttabs\there\n"                    // 4
        "BAD KEY\tspace in key\n"                    // 5
        "BAD_ESCAPE\tend with \\q\n"                 // 6
        "TRAILING_BACKSLASH\tends \\\n"              // 7
        "BAD_UTF8\t\xC3\x28\n"                       // 8
        "\tno key\n"                                 // 9
        "GOOD_ONE\tduplicate\n"                      // 10
        "\n"                                         // 11: blank, fine
        "GOOD_TWO\tTwo\\tcolumns\\nand lines\r\n";   // 12: CR LF ending
    zcLocalisationEngine loc;
    // Loading succeeds despite eight bad lines; only an unusable file makes it fail. Callers learn
    // about bad lines from the error list.
    ASSERT_TRUE(loc.LoadLocStrings(Write("Bad.lang", text), true, true));

    struct Expected
    {
        int line;
        const wchar_t* fragment;
    };
    const Expected expected[] = {
        {3, L"expected KEY"}, {4, L"expected KEY"}, {5, L"invalid key"}, {6, L"escape"},
        {7, L"escape"},       {8, L"UTF-8"},        {9, L"invalid key"}, {10, L"duplicate key"},
    };
    const auto& errors = loc.GetLoadErrors();
    // Must be fatal, because the loop below uses the number of errors to index the expected table.
    ASSERT_EQ(errors.size(), std::size(expected));
    for (size_t i = 0; i < errors.size(); ++i) {
        SCOPED_TRACE(expected[i].line);
        EXPECT_EQ(errors[i].nLine, expected[i].line);
        EXPECT_NE(errors[i].sMessage.find(expected[i].fragment), std::wstring::npos);
    }
    EXPECT_EQ(loc.GetNumLocStrings(), 2u);
    EXPECT_EQ(loc.FindTranslation("GOOD_ONE"), L"One");  // the first of the duplicates holds
    // The file holds a backslash and a letter, which loading turns into a tab and a newline. The
    // carriage return before the line end is not part of the text.
    EXPECT_EQ(loc.FindTranslation("GOOD_TWO"), L"Two\tcolumns\nand lines");
    EXPECT_FALSE(loc.HasKey("BAD_ESCAPE"));
}

TEST_F(LocFiles, SavedCataloguesReadBackLosslessly)
{
    zcLocalisationEngine loc;
    // In the file, the translation of B ends in two backslashes and an n. Read from left to right
    // this is an escaped backslash followed by a plain n, not a newline, so escapes cannot be
    // decoded by simple search and replace.
    ASSERT_TRUE(loc.LoadLocStringsFromText("ZDLANG 1\n"
                                           "# first comment\n"
                                           "#\tindented, kept as written\n"
                                           "A\tTab\\there\n"
                                           "B\tLines\\r\\nand \\\\ backslash\tTranslated \\\\n\n"
                                           "# trailing comment\n",
                                           true, true));
    // The emoji lies beyond U+FFFF and takes four bytes in UTF-8, the Hebrew letters two each, so
    // both lengths have to survive the round trip.
    ASSERT_TRUE(loc.SetLocString("C", L"Smile \U0001F600 and \u05E9\u05DC\u05D5\u05DD"));
    // A raw tab would split the field and a raw newline would end the entry, so saving has to
    // escape both.
    ASSERT_TRUE(loc.SetLocString("A", L"\tstarts with tab, ends with newline\n"));

    const std::wstring path = (dir / "Out.lang").wstring();
    ASSERT_TRUE(loc.SaveLocStrings(path, false));
    zcLocalisationEngine back;
    ASSERT_TRUE(back.LoadLocStrings(path, true, true));
    EXPECT_TRUE(back.GetLoadErrors().empty());
    ASSERT_EQ(back.GetNumLocStrings(), loc.GetNumLocStrings());
    // Comparing by index also checks that the order of the entries is kept.
    for (size_t i = 0; i < loc.GetNumLocStrings(); ++i) {
        SCOPED_TRACE(i);
        const zsLocString& a = loc.GetLocString(i);
        const zsLocString& b = back.GetLocString(i);
        EXPECT_EQ(a.sKey, b.sKey);
        EXPECT_EQ(a.sKeyW, b.sKeyW);
        EXPECT_EQ(a.sOriginal, b.sOriginal);
        EXPECT_EQ(a.sTranslation, b.sTranslation);
        EXPECT_EQ(a.asComments, b.asComments);
    }
    EXPECT_EQ(back.FindTranslation("B"), L"Translated \\n");
    // A second save writes the same bytes: nothing drifts.
    EXPECT_EQ(back.SaveLocStringsToText(false), loc.SaveLocStringsToText(false));
    // This comment follows the last entry, so the comparison of entries above might miss its loss;
    // the saved text is searched for it instead.
    EXPECT_NE(loc.SaveLocStringsToText(false).find("# trailing comment\n"), std::string::npos);
}

TEST_F(LocFiles, SaveReplacesTheFileWholeOrNotAtAll)
{
    zcLocalisationEngine loc;
    ASSERT_TRUE(loc.SetLocString("KEY", L"value"));
    // The parent folders do not exist and are not created, so the save fails.
    EXPECT_FALSE(loc.SaveLocStrings((dir / "no" / "such" / "folder.lang").wstring(), false));
    const std::wstring path = Write("Existing.lang", "old contents");
    ASSERT_TRUE(loc.SaveLocStrings(path, true));
    std::ifstream in(fs::path(path), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // A key added through SetLocString has no English original, so the middle field is empty and
    // two tabs stand side by side.
    EXPECT_EQ(text, "ZDLANG 1\nKEY\t\tvalue\n");
    for (const auto& e : fs::directory_iterator(dir))  // no temporary file left behind
        EXPECT_EQ(e.path().filename(), "Existing.lang");
}

TEST(LocEngine, ResetKeepsOriginalsAndSetRefusesBadKeys)
{
    zcLocalisationEngine loc;
    ASSERT_TRUE(loc.LoadLocStringsFromText("ZDLANG 1\nA\tApple\tAppel\n", true, true));
    EXPECT_EQ(loc.FindTranslation("A"), L"Appel");
    loc.ResetLocStrings();
    // The reset drops the translation, and the lookup falls back to the original.
    EXPECT_EQ(loc.FindTranslation("A"), L"Apple");
    EXPECT_TRUE(loc.SetLocString("A", L"Apfel"));
    EXPECT_EQ(loc.FindTranslation("A"), L"Apfel");
    // A tab would split the key when read back, and a leading # would turn the line into a
    // comment. The last literal is split because the A of ASCII would be read as part of the hex
    // escape.
    for (const char* bad : {"", "WITH SPACE", "TAB\tKEY", "#COMMENT", "NON\xC3\xA9" "ASCII"})
        EXPECT_FALSE(loc.SetLocString(bad, L"x")) << bad;
    EXPECT_FALSE(loc.SetLocString(nullptr, L"x"));
    EXPECT_EQ(loc.GetNumLocStrings(), 1u);
    loc.Clear();
    EXPECT_EQ(loc.FindTranslation("A"), L"A");
}

TEST_F(LocFiles, OnlyTheNotifyingInstanceAnnouncesALanguageChange)
{
    int fired = 0;
    // The address of the counter serves as the handler key. The lambda refers to this local
    // variable, so the handler has to be removed before the test ends.
    Evt_InterfaceLanguageChanged.AddHandler(&fired, [&](zcEvent*, void*, void*) { ++fired; });
    const std::wstring path = Write("English.lang", kEnglish);
    zcLocalisationEngine quiet;
    EXPECT_TRUE(quiet.LoadLocStrings(path, true, true));
    EXPECT_EQ(fired, 0);
    zcLocalisationEngine notifying(true);
    EXPECT_TRUE(notifying.LoadLocStrings(path, true, true));
    EXPECT_FALSE(notifying.LoadLocStrings((dir / "Missing.lang").wstring(), false, false));
    // One event for two loads by the notifying engine: the failed one announces nothing.
    EXPECT_EQ(fired, 1);
    Evt_InterfaceLanguageChanged.RemoveHandler(&fired);
}

TEST(LocEngine, ReadersOnOtherThreadsSeeWholeTexts)
{
    zcLocalisationEngine loc;
    // Set before the readers start, because a lookup of a missing key returns the key itself and
    // would be counted as bad.
    ASSERT_TRUE(loc.SetLocString("K", L"first"));
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 2; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                const std::wstring s = loc.FindTranslation("K");
                // The two texts differ in length and content, so a mixture of old and new would
                // match neither.
                if (s != L"first" && s != L"second, a longer text")
                    ++bad;
            }
        });
    for (int i = 0; i < 5000; ++i)
        loc.SetLocString("K", i % 2 ? L"first" : L"second, a longer text");
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(bad, 0);
}

TEST(ShippedCatalogue, EnglishLoadsCleanlyWithTheKeysTheProgramsUse)
{
    zcLocalisationEngine loc;
    ASSERT_TRUE(loc.LoadLocStrings(std::filesystem::path(ZD_DATA_DIR).wstring() + L"/Catalogs/English.lang", true, true));
    // Checked separately because loading also succeeds when some lines are malformed.
    EXPECT_TRUE(loc.GetLoadErrors().empty());
    struct Case
    {
        const char* key;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"MESSAGETITLE_WARNING", L"Warning"},       {"MESSAGETITLE_ERROR", L"Error"},
        {"MESSAGETITLE_CONFIRM", L"Confirm"},       {"MESSAGETITLE_INFO", L"Information"},
        {"GENERIC_PLEASEWAIT", L"Please wait..."},  {"DIALOG_OK", L"OK"},
        {"DOC_LOADPROGRESS_LOADING", L"Loading..."}, {"MENU_FILE", L"&File"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loc.FindTranslation(c.key), c.text) << c.key;
    // For these keys presence is enough, so their wording can change without breaking the test. A
    // lookup would not do as the check, since it answers a missing key with the key itself.
    for (const char* key : {"DATASOURCE_ZEDRAFILE", "DATASOURCE_ODBC", "DATASOURCE_ODBC_WITH_CACHE",
                            "DATASOURCE_EXPORT_CSV", "DATASOURCE_XML", "DATASOURCE_CSV",
                            "DATASOURCE_HTML", "DATASOURCE_RTF", "DATASOURCE_EXPORT_XMLF",
                            "DATASOURCE_TEXT", "DATASOURCE_EXPORT_HEADWORDS",
                            "DOC_LOADPROGRESS_TITLE", "DOC_LOADPROGRESS_CLOSING_CURRENT",
                            "DOC_LOADPROGRESS_OPENING_DATASOURCE",
                            "DOC_LOADPROGRESS_CREATING_SECTION_WINDOWS", "DOC_LOAD_FAILED",
                            "DOC_LOAD_FAILED_NO_REASONS_GIVEN", "DOC_LOAD_WARNINGS",
                            "DOC_LOAD_ERRORS_MORE", "DOC_LOAD_ERROR_REPORT", "FILETYPE_ZEDRA",
                            "FILETYPE_ALL", "PLUGIN_INSTALL_ARE_YOU_SURE", "PLUGIN_INSTALLED",
                            "PLUGIN_INSTALL_FAILED", "MENU_FILE_OPEN", "MENU_FILE_OPEN2"})
        EXPECT_TRUE(loc.HasKey(key)) << key;
    // Every entry has an English text.
    for (size_t i = 0; i < loc.GetNumLocStrings(); ++i)
        EXPECT_FALSE(loc.GetLocString(i).sOriginal.empty()) << loc.GetLocString(i).sKey;
}

}  // namespace
