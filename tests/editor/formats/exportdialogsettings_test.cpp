// The export dialog's stored choices (what is read, in which cases the record's value stands,
// what OK writes) and the exclusions its field list gives an export.
#include <gtest/gtest.h>

#include "editor/formats/exportdialogsettings.h"
#include "quendle/io/exportoptions.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/properties.h"

namespace {

// Reads from empty settings. Two flags are forced off, while the marker, tilde and notes flags
// must come out as they went in.
TEST(ExportDialogSettings, NothingStoredKeepsTheDefaults)
{
    zcProperties settings;
    SExportOptions options;
    // Set to true beforehand, because a flag that was already false could not show that reading
    // switches it off.
    options.bUseFilter = true;         // no fallback to the record: unset is off
    options.bIncludeIncomplete = true;
    options.bIncompleteMarker = true;  // the record's value stands while unset
    options.bExpandTildes = true;
    options.bNotes = false;
    zReadExportDialogSettings(options, settings);
    EXPECT_FALSE(options.bUseFilter);
    EXPECT_FALSE(options.bIncludeIncomplete);
    EXPECT_TRUE(options.bIncompleteMarker);
    EXPECT_TRUE(options.bExpandTildes);
    // These two are not set above, so they start from the record's own initial values.
    EXPECT_FALSE(options.bTimestamps);
    EXPECT_FALSE(options.bUsernames);
    EXPECT_FALSE(options.bNotes);
}

// Each stored choice against the record member it sets, read and written back.
struct Choice {
    const wchar_t* group;
    const wchar_t* key;
    // A pointer to member lets one loop reach a different flag of the record for each row.
    bool SExportOptions::*member;
};
// A new stored choice needs a row here to be covered by the read, save and existence checks below.
// The group is part of the address: the first two lie under DataOptions, the others under
// FormatOptions.
const Choice kChoices[] = {
    {L"/Exporters/DataOptions", L"UseFilters", &SExportOptions::bUseFilter},
    {L"/Exporters/DataOptions", L"IncludeIncomplete", &SExportOptions::bIncludeIncomplete},
    {L"/Exporters/FormatOptions", L"IncompleteMarker", &SExportOptions::bIncompleteMarker},
    {L"/Exporters/FormatOptions", L"ExpandTildes", &SExportOptions::bExpandTildes},
    {L"/Exporters/FormatOptions", L"Timestamps", &SExportOptions::bTimestamps},
    {L"/Exporters/FormatOptions", L"UserNames", &SExportOptions::bUsernames},
    {L"/Exporters/FormatOptions", L"Notes", &SExportOptions::bNotes},
};

TEST(ExportDialogSettings, EachChoiceIsReadAndSavedUnderItsKey)
{
    for (const Choice& c : kChoices) {
        for (bool value : {true, false}) {
            zcProperties settings;
            settings.SetBool(c.group, c.key, value);
            SExportOptions options;
            // The flag starts as the opposite of the stored value, so a read that skipped this key
            // would fail the check.
            options.*c.member = !value;
            zReadExportDialogSettings(options, settings);
            EXPECT_EQ(options.*c.member, value) << c.key;

            zcProperties saved;
            options.*c.member = value;
            zSaveExportDialogSettings(options, saved);
            // The fallback is the opposite value too. If saving had not written the key, GetBool
            // would return the fallback and the comparison would fail.
            EXPECT_EQ(saved.GetBool(c.group, c.key, !value), value) << c.key;
        }
    }
}

// Saving works in both directions: it writes the seven choices to the settings, and it takes
// bOutputEntryID from the settings into the record.
TEST(ExportDialogSettings, SavingWritesAllSevenAndTakesTheEntryIDChoice)
{
    zcProperties settings;
    SExportOptions options;
    // Starts as true so that the false expected after saving can only come from the missing
    // setting.
    options.bOutputEntryID = true;
    zSaveExportDialogSettings(options, settings);
    for (const Choice& c : kChoices)
        EXPECT_TRUE(settings.PropertyExists(c.group, c.key)) << c.key << ": written even when untouched";
    EXPECT_FALSE(options.bOutputEntryID) << "unset OutputEntryID is off";
    // The choice is stored as the text ON, not through SetBool, and must still count as true.
    settings.SetString(L"/Exporters/Options", L"OutputEntryID", L"ON");
    zSaveExportDialogSettings(options, settings);
    EXPECT_TRUE(options.bOutputEntryID);
}

TEST(ExportDialogSettings, FieldRowsBecomeTheExclusions)
{
    zcDTD dtd;
    zcElement sense(&dtd), note(&dtd);
    zcAttribute kind(&sense), text(&note);
    auto row = [](int type, zcElement* e, zcAttribute* a, bool ticked) {
        zsFieldListItem r;
        r.m_nType = type;
        r.m_pElement = e;
        r.m_pAttribute = a;
        r.m_bChecked = ticked;
        return r;
    };
    // Traced by row: sense is ticked and excludes nothing, its unticked attribute kind goes to
    // apExclude, and the unticked note goes to apExcludeElem. The ticked attribute text is not
    // listed, although its element is excluded. Both text rows are unticked, which switches
    // bIncludeTextNodes off.
    const std::vector<zsFieldListItem> rows = {
        row(zsFieldListItem::TEXT, nullptr, nullptr, false),
        row(zsFieldListItem::ELEMENT, &sense, nullptr, true),
        row(zsFieldListItem::ATTRIBUTE, &sense, &kind, false),
        row(zsFieldListItem::ELEMENT, &note, nullptr, false),
        row(zsFieldListItem::ATTRIBUTE, &note, &text, true),
        row(zsFieldListItem::TEXT, &note, nullptr, false),
    };
    SExportOptions options;
    // An exclusion left from an earlier choice. It must be gone afterwards, so the function may
    // not merely append.
    zcAttribute stale(&sense);
    options.apExclude = {&stale};
    options.bIncludeTextNodes = true;
    zExcludesFromFieldRows(rows, options);
    EXPECT_EQ(options.apExclude, std::vector<zcAttribute*>{&kind}) << "the list is replaced";
    EXPECT_EQ(options.apExcludeElem, std::vector<zcElement*>{&note});
    EXPECT_FALSE(options.bIncludeTextNodes);

    SExportOptions all;
    std::vector<zsFieldListItem> ticked = rows;
    for (auto& r : ticked)
        r.m_bChecked = true;
    zExcludesFromFieldRows(ticked, all);
    EXPECT_TRUE(all.apExclude.empty());
    EXPECT_TRUE(all.apExcludeElem.empty());
    EXPECT_TRUE(all.bIncludeTextNodes);
}

}  // namespace
