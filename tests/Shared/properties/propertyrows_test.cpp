// The properties list's rows and cells and the rules for storing an edit.
#include "Shared/properties/propertyrows.h"

#include <gtest/gtest.h>

#include "quendle/text/utf.h"

namespace {

// The tests address these properties by index in the order added, from 0 for Flag to 4 for Secret.
// The categories are chosen for prefix matching: against /UserInterface one is below it, two are
// equal to it, /UserInterfaceX merely begins with the same letters and /Exporters does not match.
zcProperties Set()
{
    zcProperties p;
    p.AddProperty(zTYPE_BOOL, L"/UserInterface/TreeView", L"Flag", L"ON", L"A flag");
    p.AddProperty(zTYPE_INTEGER, L"/Exporters", L"Count", L"12345", L"");
    p.AddProperty(zTYPE_STRING, L"/UserInterface", L"Name", L"abc", L"Help");
    p.AddProperty(zTYPE_STRING, L"/UserInterfaceX", L"Other", L"", L"");
    p.AddProperty(zTYPE_STRING, L"/UserInterface", L"Secret", L"", L"", zMETATYPE_PASSWORD);
    return p;
}

TEST(PropertyRows, PrefixIsAPlainTextTestAndIsCutFromTheCategory)
{
    const zcProperties p = Set();
    const auto rows = zBuildPropertyRows(&p, L"/UserInterface");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].sCategory, L"/TreeView");
    // nIndex is the position in the property set, not in the rows, so an edit of a shown row can
    // reach the right property when others are filtered out. Row 1, for example, stands for
    // property 2.
    EXPECT_EQ(rows[0].nIndex, 0u);
    EXPECT_EQ(rows[1].sCategory, L"");   // exactly the prefix
    EXPECT_EQ(rows[1].nIndex, 2u);       // "/Exporters" is not shown
    // No slash is required after the prefix, so /UserInterfaceX matches as well and leaves X.
    EXPECT_EQ(rows[2].sCategory, L"X");
    EXPECT_TRUE(zPropertyRowsHaveCategory(rows));

    const auto all = zBuildPropertyRows(&p, L"");
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[1].sCategory, L"/Exporters");
}

TEST(PropertyRows, CategoryColumnHiddenWhenEveryCategoryIsEmpty)
{
    const zcProperties p = Set();
    // The prefix equals the one category it matches, so nothing of it is left to show.
    const auto rows = zBuildPropertyRows(&p, L"/UserInterface/TreeView");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(zPropertyRowsHaveCategory(rows));
    EXPECT_TRUE(zBuildPropertyRows(nullptr, L"").empty());
    zcProperties empty;
    EXPECT_TRUE(zBuildPropertyRows(&empty, L"").empty());
}

TEST(PropertyRows, CellsShowValuesByType)
{
    zcProperties p = Set();
    auto rows = zBuildPropertyRows(&p, L"");
    EXPECT_EQ(rows[0].sValue, L"ON");
    EXPECT_EQ(rows[0].sType, L"Boolean");
    EXPECT_EQ(rows[0].sDescription, L"A flag");
    // Grouping belongs to the displayed text; the value was added as 12345.
    EXPECT_EQ(rows[1].sValue, L"12,345");
    EXPECT_EQ(rows[1].sDefault, L"12,345");
    EXPECT_EQ(rows[1].sType, L"Number");
    EXPECT_EQ(rows[2].sValue, L"abc");
    EXPECT_EQ(rows[4].sType, L"String (" + zGetMetatypeName(zMETATYPE_PASSWORD) + L")");

    p.SetPropertyValue(1, L"-5");
    p.SetPropertyValue(0, L"false");
    // Rows hold copies of the values, so they are built again after a change. A stored false
    // appears as OFF, so the cell does not repeat the stored spelling.
    rows = zBuildPropertyRows(&p, L"");
    EXPECT_EQ(rows[1].sValue, L"-5");
    EXPECT_EQ(rows[0].sValue, L"OFF");
}

TEST(PropertyRows, PasswordIsMaskedInValueAndDefaultAndItsEditorStartsEmpty)
{
    zcProperties p;
    p.AddProperty(zTYPE_STRING, L"/Net", L"Key", L"default-secret", L"", zMETATYPE_PASSWORD);
    auto rows = zBuildPropertyRows(&p, L"");
    // The mask has ten asterisks both for the 14 characters here and for the single x below, so it
    // does not give away the length. An empty password appears as empty, which tells it apart from
    // one that is set.
    EXPECT_EQ(rows[0].sValue, L"**********");
    EXPECT_EQ(rows[0].sDefault, L"**********");
    p.SetPropertyValue(0, L"x");
    EXPECT_EQ(zBuildPropertyRows(&p, L"")[0].sValue, L"**********");
    p.SetPropertyValue(0, L"");
    EXPECT_EQ(zBuildPropertyRows(&p, L"")[0].sValue, L"");
    const zcVar var = p.GetPropertyVar(0);
    // The editor starts blank even when the stored text is handed in, so the secret does not
    // appear on screen. Unlike the plain strings in the next test, a password is edited on a
    // single line.
    EXPECT_EQ(zPropertyEditorStartText(var, L"stored"), L"");
    EXPECT_FALSE(zPropertyEditorIsMultiline(var));
}

TEST(PropertyRows, EditorKindAndTexts)
{
    const zcProperties p = Set();
    EXPECT_FALSE(zPropertyEditorIsMultiline(p.GetPropertyVar(1)));
    EXPECT_TRUE(zPropertyEditorIsMultiline(p.GetPropertyVar(2)));
    // The help text follows the name after a line break; property 3 has no help, so its prompt has
    // no break either.
    EXPECT_EQ(zPropertyEditPrompt(p.GetPropertyVar(2)), L"Enter new value (Name)\r\nHelp");
    EXPECT_EQ(zPropertyEditPrompt(p.GetPropertyVar(3)), L"Enter new value (Other)");
    EXPECT_EQ(zPropertyEditorStartText(p.GetPropertyVar(2), L"abc"), L"abc");
    EXPECT_EQ(zPropertyToggleMessage(p.GetPropertyVar(0)),
              L"/UserInterface/TreeView/Flag\r\nA flag\r\n\r\n(Use mouse or spacebar to toggle the setting. "
              L"Enter confirms, or Escape cancels.)");
    zcProperties root;
    root.AddProperty(zTYPE_BOOL, L"", L"Top", L"0", L"");
    // With an empty category the name stands alone, without a leading slash.
    EXPECT_EQ(zPropertyToggleMessage(root.GetPropertyVar(0)).substr(0, 5), L"Top\r\n");
}

TEST(PropertyRows, IntegerEditsLoseTheirSeparators)
{
    zcProperties p = Set();
    // Commas, spaces, tabs and line ends are removed before the number is checked, so a value
    // copied from the grouped display can be stored. In a string they are content and stay.
    EXPECT_TRUE(zApplyPropertyEdit(p, 1, L"1,234 567\t\r\n"));
    EXPECT_EQ(p.GetPropertyValue(1), L"1234567");
    EXPECT_EQ(p.GetInt(L"/Exporters", L"Count", 0), 1234567);
    EXPECT_TRUE(zApplyPropertyEdit(p, 2, L"a, b\n"));
    EXPECT_EQ(p.GetPropertyValue(2), L"a, b\n");  // strings stored as typed
}

TEST(PropertyRows, IntegerRowsRefuseWhatIsNotAnIntegerInRange)
{
    // The third field is the text stored afterwards, in plain form: +05 becomes 5. The limits are
    // those of a 32-bit int, so 2147483648 is one too many, and 4294967295 must not slip through
    // as the -1 it would become when cut to 32 bits. For refused input it is nullptr and the old
    // value is expected instead.
    struct Case {
        const wchar_t* typed;
        bool stored;
        const wchar_t* value;
    } cases[] = {
        {L"-17", true, L"-17"},          {L"+05", true, L"5"},
        {L"2147483647", true, L"2147483647"}, {L"-2,147,483,648", true, L"-2147483648"},
        {L"abc", false, nullptr},        {L"12abc", false, nullptr},
        {L"4294967295", false, nullptr}, {L"2147483648", false, nullptr},
        {L"-2147483649", false, nullptr}, {L"", false, nullptr},
        {L"-", false, nullptr},          {L"1.5", false, nullptr},
        {L"99999999999999999999999", false, nullptr},
    };
    for (const Case& c : cases) {
        // A new set for each case means that the old value is 12345 every time, whatever an
        // earlier case stored.
        zcProperties p = Set();
        const std::wstring before = p.GetPropertyValue(1);
        std::wstring error;
        EXPECT_EQ(zApplyPropertyEdit(p, 1, c.typed, &error), c.stored) << zToUTF8(c.typed);
        EXPECT_EQ(p.GetPropertyValue(1), c.stored ? std::wstring(c.value) : before) << zToUTF8(c.typed);
        EXPECT_EQ(error.empty(), c.stored) << zToUTF8(c.typed);
        if (!c.stored) {
            EXPECT_NE(error.find(L"Count"), std::wstring::npos) << zToUTF8(error);
        }
    }
}

TEST(PropertyRows, AnIntegerRowWithARangeRefusesValuesOutsideIt)
{
    zcProperties p;
    p.AddProperty(zTYPE_INTEGER, L"/Preview", L"MaxPreviewEntries", L"100", L"");
    // The range is registered by category and name, without reference to p. Both ends belong to
    // it: 0 and 10000 are stored, -1 and 10001 are refused.
    zSetPropertyIntRange(L"/Preview", L"MaxPreviewEntries", 0, 10000);
    const struct
    {
        const wchar_t* typed;
        bool stored;
    } cases[] = {{L"0", true}, {L"10,000", true}, {L"250", true}, {L"-1", false}, {L"10001", false}, {L"2147483647", false}};
    for (const auto& c : cases) {
        // Going back to 100 keeps a value stored in an earlier round from being mistaken for the
        // result of this one.
        p.SetInt(L"/Preview", L"MaxPreviewEntries", 100);
        std::wstring error;
        EXPECT_EQ(zApplyPropertyEdit(p, 0, c.typed, &error), c.stored) << zToUTF8(c.typed);
        if (!c.stored) {
            EXPECT_EQ(p.GetInt(L"/Preview", L"MaxPreviewEntries", 0), 100) << "the old value stays";
            EXPECT_NE(error.find(L"from 0 to 10000"), std::wstring::npos) << zToUTF8(error);
        }
    }
    // Another key of the group keeps the whole int range.
    p.AddProperty(zTYPE_INTEGER, L"Preview", L"MaxRefreshTime", L"1000", L"");
    EXPECT_TRUE(zApplyPropertyEdit(p, 1, L"500000"));
}

TEST(PropertyRows, AFolderSettingTakesOnlyAFolderThatExists)
{
    zcProperties p;
    p.AddProperty(zTYPE_STRING, L"/Custom/XSLT", L"ScriptFolder", L"", L"", zMETATYPE_FOLDER);
    const std::wstring existing = zFromUTF8(::testing::TempDir());
    // Stored first, so that the refusals below have an old value to leave in place.
    ASSERT_TRUE(zApplyPropertyEdit(p, 0, existing));
    struct Case
    {
        std::wstring typed;
        bool stored;
        std::wstring value;
    };
    // The cases share p and depend on their order: the refusals must leave the existing folder in
    // place, and the empty text comes last because it clears the value.
    const Case cases[] = {
        {existing + L"no-such-folder-here", false, existing},
        {L"relative/not/there", false, existing},
        {existing, true, existing},
        {L"", true, L""},  // emptied: no script folder
    };
    for (const Case& c : cases) {
        std::wstring error;
        EXPECT_EQ(zApplyPropertyEdit(p, 0, c.typed, &error), c.stored) << zToUTF8(c.typed);
        EXPECT_EQ(p.GetPropertyValue(0), c.value) << zToUTF8(c.typed);
        EXPECT_EQ(error.empty(), c.stored) << zToUTF8(error);
    }
}

TEST(PropertyRows, ValueColumnFitsAQuarterOfTheWidthButNotBelowFifty)
{
    struct Case { int column, client, expected; };
    // A column of at most a quarter of the client width is left alone, even below 50, so 30 of 120
    // stays 30. A wider one is cut to the quarter but not below 50: the quarter of 120 is 30, so
    // 31 and 40 both become 50, while 400 of 400 becomes 100. A client width of 0 changes nothing.
    const Case cases[] = {
        {40, 120, 50}, {31, 120, 50}, {30, 120, 30}, {400, 400, 100}, {100, 400, 100},
        {80, 400, 80}, {500, 0, 500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zFitPropertyValueColumn(c.column, c.client), c.expected) << c.column << "/" << c.client;
}

// The property-list row's OK: the edited copy's values reach the caller's set through the type
// check; a value the check refuses is not stored and named.
TEST(PropertyListRow, OkStoresTheCopysChangedValuesThatPassTheTypeCheck)
{
    zcProperties set;
    set.AddProperty(zTYPE_STRING, L"/Corpus", L"Name", L"first");
    set.AddProperty(zTYPE_INTEGER, L"/Corpus", L"Count", L"5");
    set.AddProperty(zTYPE_INTEGER, L"/Corpus", L"Limit", L"10");
    set.AddProperty(zTYPE_BOOL, L"/Corpus", L"Sorted", L"false");
    // Edits go into the copy, so set keeps its old values until the commit.
    zcProperties copy(set);
    copy.SetPropertyValue(0, L"second");
    copy.SetPropertyValue(1, L"1,234");
    copy.SetPropertyValue(2, L"99999999999");  // out of range: cannot come from the list, refused all the same
    std::vector<std::wstring> refused;
    // Name and Count are stored, which makes 2; Limit is refused and reported by name, and the
    // unchanged Sorted is not counted. Separators are removed here too, so 1,234 arrives as 1234.
    EXPECT_EQ(zCommitPropertyEdits(copy, set, &refused), 2);
    EXPECT_EQ(set.GetString(L"/Corpus", L"Name", L""), L"second");
    EXPECT_EQ(set.GetInt(L"/Corpus", L"Count", 0), 1234);
    EXPECT_EQ(set.GetInt(L"/Corpus", L"Limit", 0), 10) << "the refused value leaves the old one";
    EXPECT_EQ(refused, std::vector<std::wstring>{L"Limit"});
    EXPECT_FALSE(set.IsHeld(3)) << "an unchanged property is not written";

    zcProperties untouched(set);
    // A copy without changes commits nothing, and the list of refusals can be omitted.
    EXPECT_EQ(zCommitPropertyEdits(untouched, set), 0);
}

}  // namespace
