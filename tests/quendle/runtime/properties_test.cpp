/*
 * Exercises a property set addressed by group path and key, whose values can be read back both as
 * text and as typed values. Tables of cases drive parameterized tests for declared defaults,
 * accepted and refused text, and path matching. Each case works on a fresh set, so index 0 is the
 * property the test has just added. StoreBacked, a subclass with a map behind it, overrides the
 * two virtual hooks: adding a property loads its value from the map or seeds the map, and a later
 * change is written back, so the order of hook calls can be checked.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "quendle/runtime/properties.h"
#include "quendle/runtime/variant.h"

namespace {

// One declared default. b, n and d are each compared only when the type matches, so the other
// columns are fillers; stored is the text expected for every type.
struct DefaultCase
{
    int type;
    const wchar_t* defaultText;
    bool b;
    int n;
    double d;
    const wchar_t* stored;
};

class PropertyDefaultTest : public ::testing::TestWithParam<DefaultCase>
{
};

// The key is declared under "/Group" and read under "Group", so each case also depends on the
// leading slash making no difference.
TEST_P(PropertyDefaultTest, DefaultIsTheValueUntilSet)
{
    const DefaultCase& c = GetParam();
    zcProperties props;
    ASSERT_TRUE(props.AddProperty(c.type, L"/Group", L"Key", c.defaultText, L"help"));
    EXPECT_EQ(props.GetPropertyValue(0), c.stored);
    EXPECT_EQ(props.GetValue(L"Group", L"Key", L"absent"), c.stored);
    if (c.type == zTYPE_BOOL)
    {
        // The fallback is the opposite of the expected value, so a read that merely returned it
        // would fail: for "ON" the call passes false and must give true.
        EXPECT_EQ(props.GetBool(L"Group", L"Key", !c.b), c.b);
    }
    if (c.type == zTYPE_INTEGER)
    {
        // No integer row has -999 as its value, so seeing it would mean the fallback was used.
        EXPECT_EQ(props.GetInt(L"Group", L"Key", -999), c.n);
    }
    if (c.type == zTYPE_DOUBLE)
    {
        EXPECT_DOUBLE_EQ(props.GetDouble(L"Group", L"Key", -999.0), c.d);
    }
}

// Switch words are stored in one spelling: "ON" and "1" become "true", while "OFF", "0" and
// "False" become "false". Numbers and strings in these rows come back as they were written.
INSTANTIATE_TEST_SUITE_P(
    Runtime, PropertyDefaultTest,
    ::testing::Values(DefaultCase{zTYPE_BOOL, L"ON", true, 0, 0, L"true"},
                      DefaultCase{zTYPE_BOOL, L"OFF", false, 0, 0, L"false"},
                      DefaultCase{zTYPE_BOOL, L"1", true, 0, 0, L"true"},
                      DefaultCase{zTYPE_BOOL, L"0", false, 0, 0, L"false"},
                      DefaultCase{zTYPE_BOOL, L"False", false, 0, 0, L"false"},
                      DefaultCase{zTYPE_INTEGER, L"80", false, 80, 0, L"80"},
                      DefaultCase{zTYPE_INTEGER, L"-1", false, -1, 0, L"-1"},
                      DefaultCase{zTYPE_DOUBLE, L"0.75", false, 0, 0.75, L"0.75"},
                      DefaultCase{zTYPE_STRING, L"ServerLog", false, 0, 0, L"ServerLog"},
                      DefaultCase{zTYPE_STRING, L"", false, 0, 0, L""}));

TEST(RuntimeProperties, AbsentPropertiesAndUnparsableTextGiveTheCallersDefault)
{
    zcProperties props;
    // The set is still empty here, so each getter can only answer with the default it is given.
    EXPECT_TRUE(props.GetBool(L"/Exporters/DataOptions", L"UseFilters", true));
    EXPECT_EQ(props.GetInt(L"X", L"Y", 12), 12);
    EXPECT_EQ(props.GetString(L"X", L"Y", L"dflt"), L"dflt");
    EXPECT_EQ(props.GetStringS(L"X", L"Y", L"dflt"), L"dflt");
    // A declaration does not refuse text that fails to parse. The property then exists, but GetInt
    // falls back to 12 while GetValue still returns the raw text.
    props.AddProperty(zTYPE_INTEGER, L"X", L"Y", L"not a number");  // kept as given
    EXPECT_EQ(props.GetInt(L"X", L"Y", 12), 12);
    EXPECT_EQ(props.GetValue(L"X", L"Y", L""), L"not a number");
}

// A switch typed into a property reads as the same text does in a script.
TEST(RuntimeProperties, SwitchPropertiesReadAsScriptValuesDo)
{
    for (const wchar_t* text : {L"on", L"OFF", L"yes", L"no", L"t", L"f", L"1", L"0", L"2", L" -1 "}) {
        zcProperties props;
        props.AddProperty(zTYPE_STRING, L"G", L"K", text);
        // The variant's reading is the reference: the test lists no expected result per word and
        // only demands that both sides agree.
        const bool script = zcVariant(std::wstring(text)).GetBool();
        // The fallback is the negated script value, so text the property could not read as a
        // switch would show up as a mismatch.
        EXPECT_EQ(props.GetBool(L"G", L"K", !script), script) << text;
        EXPECT_TRUE(props.SetProperty(zTYPE_BOOL, L"G", L"B", text)) << text;
        // "B" did not exist, so SetProperty created it after "K", at index 1. It holds the
        // canonical word and not the text that was typed.
        EXPECT_EQ(props.GetPropertyValue(1), script ? L"true" : L"false") << text;
    }
}

// One attempt to set a value. Refused rows leave stored empty because they are checked against the
// value read before the call.
struct SetCase
{
    int type;
    const wchar_t* text;
    bool accepted;
    const wchar_t* stored;  // value afterwards (the old "old" value when refused)
};

class PropertySetTest : public ::testing::TestWithParam<SetCase>
{
};

TEST_P(PropertySetTest, SetPropertyStoresCanonicalTextOrRefuses)
{
    const SetCase& c = GetParam();
    zcProperties props;
    // Each starting value is valid for its type and differs from every accepted result in the
    // table, so an ignored set cannot pass as a successful one.
    props.AddProperty(c.type, L"G", L"K", c.type == zTYPE_BOOL ? L"false" : (c.type == zTYPE_STRING ? L"old" : L"0"));
    std::wstring before = props.GetPropertyValue(0);
    EXPECT_EQ(props.SetProperty(c.type, L"G", L"K", c.text), c.accepted);
    EXPECT_EQ(props.GetPropertyValue(0), c.accepted ? std::wstring(c.stored) : before);
}

// Accepted numbers are rewritten: " 42 " loses its spaces, 1e3 becomes 1000, and 4294967295, which
// is 2^32 - 1, becomes -1 as a signed 32-bit value. Trailing letters, a number beyond 32 bits and
// nan are refused.
INSTANTIATE_TEST_SUITE_P(
    Runtime, PropertySetTest,
    ::testing::Values(SetCase{zTYPE_BOOL, L"on", true, L"true"},
                      SetCase{zTYPE_BOOL, L"maybe", false, L""},
                      SetCase{zTYPE_INTEGER, L" 42 ", true, L"42"},
                      SetCase{zTYPE_INTEGER, L"4294967295", true, L"-1"},  // unsigned from scripts
                      SetCase{zTYPE_INTEGER, L"12abc", false, L""},
                      SetCase{zTYPE_INTEGER, L"99999999999", false, L""},
                      SetCase{zTYPE_DOUBLE, L"1e3", true, L"1000"},
                      SetCase{zTYPE_DOUBLE, L"0.1", true, L"0.1"},
                      SetCase{zTYPE_DOUBLE, L"nan", false, L""},
                      SetCase{zTYPE_STRING, L"any text, even 12abc", true, L"any text, even 12abc"}));

TEST(RuntimeProperties, TypedSettersRoundTrip)
{
    // None of these keys is declared first; each setter creates its own property, which is why the
    // count at the end is 5.
    zcProperties props;
    props.SetBool(L"A", L"b", true);
    props.SetInt(L"A", L"i", -7);
    props.SetDouble(L"A", L"d", 2.0 / 3.0);
    // The text has accented letters and a character above U+FFFF, so any lossy conversion on the
    // way in or out would show.
    props.SetString(L"A", L"s", L"\u00e9t\u00e9 \U0001F600");
    // A null pointer is stored as empty text: the property exists afterwards, and reading it gives
    // "" and not the fallback "x".
    props.SetStringW(L"A", L"null", nullptr);
    EXPECT_TRUE(props.GetBool(L"A", L"b", false));
    EXPECT_EQ(props.GetInt(L"A", L"i", 0), -7);
    EXPECT_EQ(props.GetDouble(L"A", L"d", 0.0), 2.0 / 3.0);  // shortest text reads back exactly
    EXPECT_EQ(props.GetString(L"A", L"s", L""), L"\u00e9t\u00e9 \U0001F600");
    EXPECT_EQ(props.GetStringS(L"A", L"s", L""), L"\u00e9t\u00e9 \U0001F600");
    EXPECT_TRUE(props.PropertyExists(L"A", L"null"));
    EXPECT_EQ(props.GetString(L"A", L"null", L"x"), L"");
    EXPECT_EQ(props.GetNumProperties(), 5u);
}

TEST(RuntimeProperties, RepeatedAddKeepsValueAndRefreshesDescriptor)
{
    zcProperties props;
    EXPECT_TRUE(props.AddProperty(zTYPE_BOOL, L"TreeView", L"AlwaysAddLast", L"OFF", L"old help"));
    props.SetBool(L"TreeView", L"AlwaysAddLast", true);
    // The slashes around the group do not make it a different one, so this add meets the existing
    // property and returns false. The value true survives, while the help text and the metatype
    // are replaced.
    EXPECT_FALSE(props.AddProperty(zTYPE_BOOL, L"/TreeView/", L"AlwaysAddLast", L"OFF", L"new help",
                                   zMETATYPE_FILENAME));
    EXPECT_EQ(props.GetNumProperties(), 1u);
    EXPECT_TRUE(props.GetBool(L"TreeView", L"AlwaysAddLast", false));
    zcVar var = props.GetPropertyVar(0);
    EXPECT_EQ(var.GetDescription(), L"new help");
    EXPECT_EQ(var.GetMetatype(), zMETATYPE_FILENAME);
    // The default is kept apart from the value and in canonical form: "OFF" reads as "false"
    // although the value is now true.
    EXPECT_EQ(var.GetDefault(), L"false");
}

TEST(RuntimeProperties, RefusesInvalidTypeMetatypeAndEmptyKey)
{
    // Types 4, -1 and 9, metatype 8 and the empty key are each refused. A refused call must create
    // nothing, which the final count of 0 confirms.
    zcProperties props;
    EXPECT_FALSE(props.AddProperty(4, L"G", L"K"));
    EXPECT_FALSE(props.AddProperty(-1, L"G", L"K"));
    EXPECT_FALSE(props.AddProperty(zTYPE_STRING, L"G", L"K", L"", L"", 8));
    EXPECT_FALSE(props.AddProperty(zTYPE_STRING, L"G", L""));
    EXPECT_FALSE(props.SetProperty(9, L"G", L"K", L"x"));
    EXPECT_EQ(props.GetNumProperties(), 0u);
}

struct PathCase
{
    const wchar_t* stored;
    const wchar_t* asked;
    bool propertyFound;  // PropertyExists(asked, "Key")
    bool pathFound;      // PathExists(asked)
};

class PropertyPathTest : public ::testing::TestWithParam<PathCase>
{
};

// Stores one property under the first path and asks for it under the second. GetString has to
// agree with PropertyExists: "v" when the key is found, the fallback when it is not.
TEST_P(PropertyPathTest, GroupPaths)
{
    const PathCase& c = GetParam();
    zcProperties props;
    props.AddProperty(zTYPE_STRING, c.stored, L"Key", L"v");
    EXPECT_EQ(props.PropertyExists(c.asked, L"Key"), c.propertyFound) << c.stored << " / " << c.asked;
    EXPECT_EQ(props.PathExists(c.asked), c.pathFound) << c.stored << " / " << c.asked;
    EXPECT_EQ(props.GetString(c.asked, L"Key", L"none"), c.propertyFound ? L"v" : L"none");
}

// Slashes at either end of a path are ignored. PathExists also accepts a parent of a group that
// holds a property, but compares whole segments, so "/Export" does not find "/Exporters".
INSTANTIATE_TEST_SUITE_P(
    Runtime, PropertyPathTest,
    ::testing::Values(PathCase{L"/Exporters/HTML", L"Exporters/HTML", true, true},
                      PathCase{L"Exporters/HTML", L"/Exporters/HTML/", true, true},
                      PathCase{L"/Exporters/HTML", L"/Exporters", false, true},   // parent group
                      PathCase{L"/Exporters/HTML", L"/Export", false, false},     // not a path prefix
                      PathCase{L"/Exporters/HTML", L"/Exporters/HTM", false, false},
                      PathCase{L"OnlinePublishing/3/IndexGen", L"OnlinePublishing/3", false, true},
                      PathCase{L"OnlinePublishing/3/IndexGen", L"OnlinePublishing/3/IndexGen", true, true},
                      PathCase{L"Format", L"format", false, false},              // case matters
                      PathCase{L"", L"/", true, true}));

// An override in the manner of the program's options store: it loads a stored value when a
// property is added and writes every change back.
class StoreBacked : public zcProperties
{
public:
    // Keyed by path, slash and name. The path comes without its leading slash, so
    // "/Server/Network" and "Port" give "Server/Network/Port".
    std::map<std::wstring, std::wstring> store;
    // Hook calls in the order they came, each as a kind and a property index, such as "changed:1".
    std::vector<std::string> hooks;
    // True while a stored value is being applied, so that the change this raises is logged as
    // "read" and not as "changed".
    bool reading = false;

    // The property is already in the set when this runs, so it can be read and set by its index.
    void OnPropertyAdded(unsigned i) override
    {
        zcProperties::OnPropertyAdded(i);
        hooks.push_back("added:" + std::to_string(i));
        zcVar var = GetPropertyVar(i);
        auto it = store.find(var.GetPath() + L"/" + var.GetName());
        if (it != store.end())
        {
            reading = true;
            // A stored value that differs from the default raises OnPropertyValueChanged from
            // inside this call, hence the flag set around it.
            SetPropertyValue(i, it->second);
            reading = false;
        }
        else
            OnPropertyValueChanged(i);  // write the default
    }
    // Runs after the value has changed, so GetPropertyValue gives the new text to write to the
    // store.
    void OnPropertyValueChanged(unsigned i) override
    {
        zcProperties::OnPropertyValueChanged(i);
        hooks.push_back((reading ? "read:" : "changed:") + std::to_string(i));
        zcVar var = GetPropertyVar(i);
        store[var.GetPath() + L"/" + var.GetName()] = GetPropertyValue(i);
    }
};

TEST(RuntimePropertyHooks, AddLoadsStoredValueAndChangesAreWrittenBack)
{
    StoreBacked props;
    // The store must be filled before the property is added, because the lookup happens during the
    // add.
    props.store[L"UserInterface/ShowWordCount"] = L"false";
    props.AddProperty(zTYPE_BOOL, L"/UserInterface", L"ShowWordCount", L"ON");
    props.AddProperty(zTYPE_INTEGER, L"/Server/Network", L"Port", L"80");
    EXPECT_FALSE(props.GetBool(L"/UserInterface", L"ShowWordCount", true));
    EXPECT_EQ(props.store[L"Server/Network/Port"], L"80");

    props.SetInt(L"/Server/Network", L"Port", 80);  // same value: no hook
    props.SetInt(L"/Server/Network", L"Port", 8080);
    EXPECT_EQ(props.store[L"Server/Network/Port"], L"8080");
    // "eighty" is no integer, so the set is refused: the value and the store keep 8080 and no hook
    // is logged.
    EXPECT_FALSE(props.SetProperty(zTYPE_INTEGER, L"/Server/Network", L"Port", L"eighty"));
    EXPECT_EQ(props.store[L"Server/Network/Port"], L"8080");

    // "added:0" and "read:0" come from loading "false" over the default ON, "added:1" and the
    // first "changed:1" from writing the default 80, and the last "changed:1" from 8080.
    std::vector<std::string> expected = {"added:0", "read:0", "added:1", "changed:1", "changed:1"};
    EXPECT_EQ(props.hooks, expected);
}

TEST(RuntimePropertyHooks, SetterOnMissingPropertyAnnouncesItThenStoresTheValue)
{
    StoreBacked props;
    // 500 differs from the 1000 set below, so the order is visible: had the load come last, both
    // checks would read 500.
    props.store[L"Corpus/Search/MaxResults"] = L"500";
    props.SetInt(L"/Corpus/Search", L"MaxResults", 1000);
    // The stored value was read on addition, then the explicit value won and was written back.
    EXPECT_EQ(props.GetInt(L"/Corpus/Search", L"MaxResults", 0), 1000);
    EXPECT_EQ(props.store[L"Corpus/Search/MaxResults"], L"1000");
}

TEST(RuntimePropertyHooks, SetPropertyValueByIndexRaisesTheHook)
{
    StoreBacked props;
    props.AddProperty(zTYPE_STRING, L"Lua", L"OnDocumentOpen", L"", L"", zMETATYPE_LUASCRIPT);
    // Adding the property logged hooks of its own; clearing them leaves only what SetPropertyValue
    // raises.
    props.hooks.clear();
    EXPECT_TRUE(props.SetPropertyValue(0, L"print(1)"));
    // Setting the same text again still returns true but raises no hook, and index 5 is out of
    // range, so one log entry remains.
    EXPECT_TRUE(props.SetPropertyValue(0, L"print(1)"));
    EXPECT_FALSE(props.SetPropertyValue(5, L"x"));
    EXPECT_EQ(props.hooks, std::vector<std::string>{"changed:0"});
}

TEST(RuntimeProperties, CopiesAreIndependent)
{
    zcProperties props;
    props.AddProperty(zTYPE_STRING, L"Format", L"ShowFileNameForSounds", L"0");
    zcProperty copy = props.GetProperty(0);
    // The property was handed out by value, so changing it must not reach the set.
    copy.SetValue(L"changed");
    EXPECT_EQ(props.GetPropertyValue(0), L"0");
    EXPECT_EQ(copy.GetVar().GetName(), L"ShowFileNameForSounds");

    zcProperties clone = props;
    clone.SetString(L"Format", L"ShowFileNameForSounds", L"1");
    EXPECT_EQ(props.GetString(L"Format", L"ShowFileNameForSounds", L""), L"0");
    EXPECT_EQ(clone.GetString(L"Format", L"ShowFileNameForSounds", L""), L"1");

    // Out of range reads empty.
    EXPECT_EQ(props.GetPropertyValue(3), L"");
    // An index past the end gives a blank descriptor, so its name can be read without a range
    // check.
    EXPECT_EQ(props.GetPropertyVar(3).GetName(), L"");
    props.Clear();
    EXPECT_EQ(props.GetNumProperties(), 0u);
    EXPECT_EQ(props.FindPropertyIndex(L"Format", L"ShowFileNameForSounds"), -1);
}

TEST(RuntimeProperties, TypeAndMetatypeNames)
{
    EXPECT_EQ(zGetMetatypeName(zMETATYPE_UNSPECIFIED), L"");
    EXPECT_EQ(zGetMetatypeName(99), L"");
    EXPECT_EQ(zGetTypeName(99), L"");
    // Both loops count through the constants, so they need the types and the metatypes to be
    // numbered without gaps.
    for (int t = zTYPE_BOOL; t <= zTYPE_DOUBLE; ++t)
        EXPECT_FALSE(zGetTypeName(t).empty());
    for (int m = zMETATYPE_FILENAME; m <= zMETATYPE_PASSWORD; ++m)
        EXPECT_FALSE(zGetMetatypeName(m).empty());
}

// Held: the set's own value (a setter made or changed it, or a loader marked it); a declared
// default is not held, so a set kept in a file never writes a default it only read.
TEST(RuntimeProperties, HeldOnlyWhenSetOrMarkedNotWhenDeclared)
{
    zcProperties p;
    p.AddProperty(zTYPE_INTEGER, L"G", L"Declared", L"5");
    p.AddProperty(zTYPE_INTEGER, L"G", L"SetEqual", L"5");
    p.AddProperty(zTYPE_INTEGER, L"G", L"SetOther", L"5");
    p.AddProperty(zTYPE_STRING, L"G", L"Marked", L"");
    // Setting 5 over a declared 5 changes nothing and leaves the property not held; setting 6
    // makes it held.
    p.SetInt(L"G", L"SetEqual", 5);
    p.SetInt(L"G", L"SetOther", 6);
    // This key was never declared, so the setter creates it, and that alone makes it held even
    // though its value is empty.
    p.SetString(L"G", L"CreatedEmpty", L"");
    p.MarkHeld((unsigned)p.FindPropertyIndex(L"G", L"Marked"));
    p.AddProperty(zTYPE_INTEGER, L"G", L"SetOther", L"9");  // a later declaration keeps it held
    struct Case {
        const wchar_t* key;
        bool held;
    } cases[] = {{L"Declared", false}, {L"SetEqual", false}, {L"SetOther", true}, {L"Marked", true}, {L"CreatedEmpty", true}};
    // A copy has to carry the held flags along with the values.
    const zcProperties copy(p);
    for (const Case& c : cases) {
        EXPECT_EQ(p.IsHeld((unsigned)p.FindPropertyIndex(L"G", c.key)), c.held) << std::string(c.key, c.key + wcslen(c.key));
        EXPECT_EQ(copy.IsHeld((unsigned)copy.FindPropertyIndex(L"G", c.key)), c.held) << std::string(c.key, c.key + wcslen(c.key)) << " (copy)";
    }
    // The count is one past the last valid index, which reads as not held.
    EXPECT_FALSE(p.IsHeld(p.GetNumProperties()));
    p.Clear();
    // "SetOther" was held before Clear; declared anew, it must not inherit that flag.
    p.AddProperty(zTYPE_INTEGER, L"G", L"SetOther", L"5");
    EXPECT_FALSE(p.IsHeld(0));
}

}  // namespace
