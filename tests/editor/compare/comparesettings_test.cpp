// The compare dialog's settings: defaults, what each box stores, and the options they share with
// the user preferences.
#include "editor/compare/comparesettings.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <wx/fileconf.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "compare_fixture.h"
#include "editor/control/comparemergeprefs.h"
#include "Shared/recent/recent.h"
#include "quendle/io/io.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/properties.h"

namespace {
namespace fs = std::filesystem;

// Each test gets a new fixture object, so it starts with an empty directory entry for the store
// and a freshly filled set of options; nothing carries over from one test to the next.
class CompareSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        m_Dir = fs::temp_directory_path() / ("zd_comparesettings_" + std::to_string(::getpid()));
        fs::create_directories(m_Dir);
        m_File = m_Dir / "store.conf";
        // A file left by an aborted run with the same process id would otherwise supply settings,
        // and the tests of defaults depend on there being none.
        fs::remove(m_File);
        // This has to run before any Load, because the tests expect the preferences to hold their
        // initial values, such as AttrTypesStrict being true.
        zInitCompareMergeProperties(&m_Options);
    }
    // The config objects are locals of the test bodies, so they are destroyed, and have done their
    // last write, before the directory is removed.
    void TearDown() override { fs::remove_all(m_Dir); }

    // Every call parses the file anew, so a second object sees only what an earlier one has really
    // written to disk.
    std::unique_ptr<wxFileConfig> Open() const
    {
        // Only the local file is enabled, so no system-wide configuration can mix into the
        // results.
        return std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, wxString(m_File.wstring()), wxEmptyString,
                                              wxCONFIG_USE_LOCAL_FILE);
    }

    // The "[Compare]" group of the stored file as Python's configparser reads it: "key=value" lines.
    std::string StoredByPython() const
    {
        const fs::path script = m_Dir / "read.py";
        // The stream is a temporary, closed at the end of this statement, so the script is
        // complete on disk before Python starts. Setting optionxform to str keeps the case of the
        // keys, which configparser would otherwise lower, and sorting makes the result independent
        // of the order in which they were written.
        std::ofstream(script) << "import configparser, sys\n"
                                 "c = configparser.ConfigParser(interpolation=None)\n"
                                 "c.optionxform = str\n"
                                 "c.read(sys.argv[1], encoding='utf-8')\n"
                                 "for k, v in sorted(c['Compare'].items()): print(k + '=' + v)\n";
        std::string out;
        // If the pipe can't be opened, or the script stops because the group is missing, the
        // result is an empty string, which matches none of the expected texts.
        if (FILE* p = popen(("python3 " + script.string() + " " + m_File.string()).c_str(), "r")) {
            char buf[1024];
            size_t n;
            // The buffer isn't null-terminated, so the byte count decides how much is appended.
            while ((n = fread(buf, 1, sizeof buf, p)) > 0)
                out.append(buf, n);
            pclose(p);
        }
        return out;
    }

    fs::path m_Dir, m_File;
    zcProperties m_Options;
};

TEST_F(CompareSettings, AFirstStartGivesTheDefaults)
{
    auto config = Open();
    zcCompareSettings s;
    // These members, and the two merge switches below, are set to the opposite of their defaults
    // first, so the expectations hold only if Load itself writes them.
    s.m_bSameID = true;
    s.m_bShowSame = false;
    zcCompareMerge merge;
    merge.m_bCompareEntriesByNodeID = true;
    merge.m_CompareContext.bCompareAttributesByName = true;
    s.Load(config.get(), &m_Options, merge);
    EXPECT_TRUE(s.m_bShowOnlyInCurrent && s.m_bShowOnlyInOther && s.m_bShowDifferent && s.m_bShowDifferentNewer &&
                s.m_bShowSame);
    EXPECT_TRUE(s.m_bAutoSelect);
    EXPECT_TRUE(s.m_bDiffCounts);
    EXPECT_FALSE(s.m_bSameID);
    EXPECT_TRUE(s.m_Tree.bAttrTypesStrict);
    EXPECT_TRUE(s.m_Tree.bCompareElementTypeIDs);
    EXPECT_FALSE(s.m_Tree.bCompareElementTypesByName);
    EXPECT_FALSE(s.m_Tree.bCompareNodeIDs);
    EXPECT_TRUE(s.m_bSkipDuplicateSubtreesDuringMerge);
    EXPECT_FALSE(merge.m_bCompareEntriesByNodeID);
    EXPECT_FALSE(merge.m_CompareContext.bCompareAttributesByName);
    // Without a store: the same defaults.
    zcCompareSettings none;
    none.m_bAutoSelect = false;
    none.Load(nullptr, nullptr, merge);
    EXPECT_TRUE(none.m_bAutoSelect);
    EXPECT_FALSE(none.m_bSameID);
    // Saving without a store has to be harmless; reaching the end of the test is the check.
    none.Save(nullptr);
}

TEST_F(CompareSettings, EachBoxWritesTheEightKeysAndSaysWhatFollows)
{
    struct Case {
        const char* what;
        // The change is a function rather than a value because it is applied twice: once with a
        // store, and once to an untouched object without one.
        std::function<zeCompareFollowUp(zcCompareSettings&, wxConfigBase*)> tick;
        zeCompareFollowUp follow;
        const char* stored;
    };
    // Each expected text is in the key order that StoredByPython produces and differs from the
    // defaults in one key. For "same ID" that is SameID=1, as its default is 0; the other cases
    // turn a 1 into 0. The show boxes ask for a list update, the remaining ones for nothing.
    const Case cases[] = {
        {"only in current", [](zcCompareSettings& s, wxConfigBase* c) { return s.SetShow(COMPARE_ONLYINCURRENT, false, c); },
         zeCompareFollowUp::UpdateList,
         "AutoSelect=1\nDiffCounts=1\nSameID=0\nShowDifferent=1\nShowDifferentNewer=1\nShowOnlyInCurrent=0\n"
         "ShowOnlyInOther=1\nShowSame=1\n"},
        {"same", [](zcCompareSettings& s, wxConfigBase* c) { return s.SetShow(COMPARE_SAME, false, c); },
         zeCompareFollowUp::UpdateList,
         "AutoSelect=1\nDiffCounts=1\nSameID=0\nShowDifferent=1\nShowDifferentNewer=1\nShowOnlyInCurrent=1\n"
         "ShowOnlyInOther=1\nShowSame=0\n"},
        {"newer", [](zcCompareSettings& s, wxConfigBase* c) { return s.SetShow(COMPARE_DIFFERENTNEWER, false, c); },
         zeCompareFollowUp::UpdateList,
         "AutoSelect=1\nDiffCounts=1\nSameID=0\nShowDifferent=1\nShowDifferentNewer=0\nShowOnlyInCurrent=1\n"
         "ShowOnlyInOther=1\nShowSame=1\n"},
        {"same ID", [](zcCompareSettings& s, wxConfigBase* c) { return s.SetSameID(true, c); }, zeCompareFollowUp::Nothing,
         "AutoSelect=1\nDiffCounts=1\nSameID=1\nShowDifferent=1\nShowDifferentNewer=1\nShowOnlyInCurrent=1\n"
         "ShowOnlyInOther=1\nShowSame=1\n"},
        {"difference counts", [](zcCompareSettings& s, wxConfigBase* c) { return s.SetDiffCounts(false, c); },
         zeCompareFollowUp::Nothing,
         "AutoSelect=1\nDiffCounts=0\nSameID=0\nShowDifferent=1\nShowDifferentNewer=1\nShowOnlyInCurrent=1\n"
         "ShowOnlyInOther=1\nShowSame=1\n"},
        {"jump", [](zcCompareSettings& s, wxConfigBase* c) { return s.SetAutoSelect(false, c); }, zeCompareFollowUp::Nothing,
         "AutoSelect=0\nDiffCounts=1\nSameID=0\nShowDifferent=1\nShowDifferentNewer=1\nShowOnlyInCurrent=1\n"
         "ShowOnlyInOther=1\nShowSame=1\n"},
    };
    for (const Case& c : cases) {
        // Each case starts without a store, so a box changed by the previous case can't show up in
        // this one's text.
        fs::remove(m_File);
        zcCompareMerge merge;
        {
            auto config = Open();
            zcCompareSettings s;
            s.Load(config.get(), &m_Options, merge);
            EXPECT_EQ(c.tick(s, config.get()), c.follow) << c.what;
            // The file is read while the config object is still open, so the setter must have
            // flushed it; a write left to the destructor would come too late.
            EXPECT_EQ(StoredByPython(), c.stored) << c.what << ": written at once";
        }
        // The next dialog starts from what was written.
        auto again = Open();
        // One object takes its values from the file, the other from its constructor plus the same
        // change. Their agreement also ties the constructor's defaults to those of Load. The six
        // members compared are the ones the six cases change.
        zcCompareSettings next, fresh;
        next.Load(again.get(), &m_Options, merge);
        c.tick(fresh, nullptr);
        EXPECT_EQ(next.m_bShowOnlyInCurrent, fresh.m_bShowOnlyInCurrent) << c.what;
        EXPECT_EQ(next.m_bShowSame, fresh.m_bShowSame) << c.what;
        EXPECT_EQ(next.m_bShowDifferentNewer, fresh.m_bShowDifferentNewer) << c.what;
        EXPECT_EQ(next.m_bSameID, fresh.m_bSameID) << c.what;
        EXPECT_EQ(next.m_bDiffCounts, fresh.m_bDiffCounts) << c.what;
        EXPECT_EQ(next.m_bAutoSelect, fresh.m_bAutoSelect) << c.what;
    }
}

TEST_F(CompareSettings, ShownClassesDecideWhichRowsAreVisible)
{
    // Without a Load the constructor's defaults apply, which show every class, so each SetShow
    // below hides just one kind of row.
    zcCompareSettings s;
    comparetest::zsDict d;
    zsCompareItem current, other;
    current.pNode = d.Add(L"apple");
    other.pNodeOther = d.Add(L"bee");
    EXPECT_TRUE(s.IsItemVisible(current));
    s.SetShow(COMPARE_ONLYINCURRENT, false, nullptr);
    EXPECT_FALSE(s.IsItemVisible(current));
    EXPECT_TRUE(s.IsItemVisible(other));
    s.SetShow(COMPARE_ONLYINOTHER, false, nullptr);
    EXPECT_FALSE(s.IsItemVisible(other));
}

// Every row shape under every combination of the five show boxes: a row is visible exactly when
// the box of its class is ticked, the two classes of differing pairs told apart by changed times.
TEST_F(CompareSettings, EachRowIsVisibleExactlyWhenTheBoxOfItsClassIsTicked)
{
    comparetest::zsDict mine, theirs;
    zcAttribute* mineChanged = mine.ChangedAttribute();
    zcAttribute* theirsChanged = theirs.ChangedAttribute();
    // Builds a row present on both sides, where a result of 0 means equal and 1 different. Each
    // changed time is set through the attribute of the dictionary that owns the node.
    const auto pair = [&](const wchar_t* lemma, int result, const wchar_t* mineTime, const wchar_t* theirsTime) {
        zsCompareItem item;
        item.nResult = result;
        item.pNode = mine.Add(lemma);
        item.pNodeOther = theirs.Add(lemma);
        item.pNode->SetAttributeS(mineChanged, mineTime);
        item.pNodeOther->SetAttributeS(theirsChanged, theirsTime);
        return item;
    };
    zsCompareItem current, other;
    current.pNode = mine.Add(L"apple");
    current.nResult = -1;
    other.pNodeOther = theirs.Add(L"bee");
    other.nResult = 1;
    // The "same" row also has a newer time on the other side, which shows that times count only
    // once the result says the entries differ. With both times empty, a differing pair falls into
    // the plain different class.
    const struct
    {
        const char* what;
        zsCompareItem item;
        zeCompareClass cls;
    } rows[] = {
        {"current only", current, COMPARE_ONLYINCURRENT},
        {"other only", other, COMPARE_ONLYINOTHER},
        {"same", pair(L"cat", 0, L"2024-01-01 10:00:00", L"2024-03-01 10:00:00"), COMPARE_SAME},
        {"different, the other newer", pair(L"dog", 1, L"2024-01-01 10:00:00", L"2024-03-01 10:00:00"),
         COMPARE_DIFFERENTNEWER},
        {"different, the current newer", pair(L"eel", 1, L"2024-03-01 10:00:00", L"2024-01-01 10:00:00"),
         COMPARE_DIFFERENT},
        {"different, no changed time", pair(L"fox", 1, L"", L""), COMPARE_DIFFERENT},
    };
    // The position in this array is the bit number used for the class in the loop below.
    const zeCompareClass classes[] = {COMPARE_ONLYINCURRENT, COMPARE_ONLYINOTHER, COMPARE_SAME,
                                      COMPARE_DIFFERENTNEWER, COMPARE_DIFFERENT};
    // The classification is asserted first, because the visibility checks below mean nothing if a
    // row is in the wrong class.
    for (const auto& row : rows)
        ASSERT_EQ(zGetCompareClass(row.item), row.cls) << row.what;
    // Five boxes give 32 combinations. For example, 5 is binary 00101, which ticks bits 0 and 2:
    // the "current only" and "same" rows are visible and the other four hidden.
    for (int ticked = 0; ticked < 32; ++ticked) {
        zcCompareSettings s;
        for (int c = 0; c < 5; ++c)
            s.SetShow(classes[c], (ticked >> c) & 1, nullptr);
        for (const auto& row : rows) {
            // The class of every row is in the array, so the search always succeeds and gives its
            // bit. With ticked at 16 only bit 4 is set, so "eel" and "fox" are visible but "dog"
            // is not.
            const int c = static_cast<int>(std::find(std::begin(classes), std::end(classes), row.cls) - classes);
            EXPECT_EQ(s.IsItemVisible(row.item), ((ticked >> c) & 1) != 0) << row.what << ", boxes " << ticked;
        }
    }
}

TEST_F(CompareSettings, TheStrictTypeBoxIsThePreference)
{
    zcCompareSettings s;
    zcCompareMerge merge;
    s.Load(nullptr, &m_Options, merge);
    // The fallback passed here is the opposite of the expected value, so the result must come from
    // the stored property; the check after the change does the same with true.
    ASSERT_TRUE(m_Options.GetBool(L"/Compare", L"AttrTypesStrict", false));
    EXPECT_EQ(s.SetAttrTypesStrict(false, &m_Options), zeCompareFollowUp::CompareAgain);
    EXPECT_FALSE(m_Options.GetBool(L"/Compare", L"AttrTypesStrict", true));
    // The preference changed elsewhere reaches the next dialog.
    m_Options.SetBool(L"/Compare", L"AttrTypesStrict", true);
    zcCompareSettings next;
    next.Load(nullptr, &m_Options, merge);
    EXPECT_TRUE(next.m_Tree.bAttrTypesStrict);
}

TEST_F(CompareSettings, PropertyEditsReadTheOptionsAgain)
{
    zcCompareSettings s;
    zcCompareMerge merge;
    // Load copies the options into the settings and the merge object, so the changes made next
    // don't show until the options are read again.
    s.Load(nullptr, &m_Options, merge);
    m_Options.SetBool(L"/CompareMerge", L"CompareNodeIDs", true);
    m_Options.SetBool(L"/CompareMerge", L"CompareElementTypesByName", true);
    m_Options.SetBool(L"/CompareMerge", L"EntryListCompareEntriesByNodeID", true);
    m_Options.SetBool(L"/CompareMerge", L"CompareAttributesByName", true);
    EXPECT_FALSE(s.m_Tree.bCompareNodeIDs) << "an edit elsewhere waits for the next build or panel edit";
    // One call refreshes both objects: the node ID and element type switches land in the settings'
    // tree options, the entry and attribute pairing switches in the merge object.
    EXPECT_EQ(s.OnPropertyEdited(&m_Options, merge), zeCompareFollowUp::CompareAgain);
    EXPECT_TRUE(s.m_Tree.bCompareNodeIDs);
    EXPECT_TRUE(s.m_Tree.bCompareElementTypesByName);
    EXPECT_TRUE(merge.m_bCompareEntriesByNodeID);
    EXPECT_TRUE(merge.m_CompareContext.bCompareAttributesByName);
    // LoadOptions alone reads the two pairing switches.
    zcCompareMerge other;
    other.LoadOptions(&m_Options);
    EXPECT_TRUE(other.m_bCompareEntriesByNodeID);
    EXPECT_TRUE(other.m_CompareContext.bCompareAttributesByName);
}

// The data source's last user name, which pre-fills the other file's logon.
TEST_F(CompareSettings, TheLastUserNameOfTheCurrentDataSource)
{
    // A minimal data source that supplies just a name, which is what the settings path is built
    // from.
    struct zcNamedSource : zcIO
    {
        std::wstring GetDatasource() const override { return L"/data/dictionaries/main.zddict"; }
    } io;
    auto config = Open();
    EXPECT_EQ(zLastDatasourceUserName(config.get()), L"") << "no current data source";
    // The application object is global and keeps a pointer to this local, so it has to be reset
    // before the test returns.
    zApp()->AppSetIO(&io);
    EXPECT_EQ(zLastDatasourceUserName(config.get()), L"") << "no name stored";
    // The name is stored under a path derived from the data source, so each source has its own. It
    // is read back through the same config object, so no flush is needed.
    config->Write(wxString(zPerDatasourceSettingsPath(io.GetDatasource()) + L"/User/Username"), wxString(L"anna"));
    EXPECT_EQ(zLastDatasourceUserName(config.get()), L"anna");
    // Without a store the result is empty even though a data source is set.
    EXPECT_EQ(zLastDatasourceUserName(nullptr), L"");
    zApp()->AppSetIO(nullptr);
}

} // namespace
