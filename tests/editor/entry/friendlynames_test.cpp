// The attribute panel's plan with the document's information: friendly names behind headings and
// labels, kept across a rename in the structure dialog's functions (the per-document controller
// rebuilds its cache on the structure change), related fields on one line with GroupFields on
// and off, row groups of an element, heading display items, letters numbering and the term
// caption of a termbase's list columns.
#include "editor/control/controllerframe.h"
#include "editor/control/doccontroller.h"
#include "editor/entry/attributerows.h"
#include "editor/entry/f1config.h"
#include "editor/entry/treeconfig.h"
#include "editor/structure/dtdattributes.h"
#include "editor/structure/dtdelements.h"

#include "entry_fixture.h"
#include "Shared/localisation/translate.h"
#include "quendle/model/docinfo.h"
#include "quendle/model/numbering.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/properties.h"

#include <string>
#include <vector>

namespace {

/// A frame with no windows: the controller needs one to be bound.
class CNoWindowFrame : public zcControllerFrame
{
public:
    wxWindow* GetControllerParent() override { return nullptr; }
    void GetControllerFrameSize(int& w, int& h) const override { w = 800, h = 600; }
    void ShowHelp(const std::wstring&) override {}
    std::vector<CSectionWindow*> GetSectionWindowList() const override { return {}; }
    std::vector<zcSectionSettingsTarget*> GetSectionSettingsTargets() override { return {}; }
    unsigned GetWindowListCount() const override { return 0; }
    bool HasTabs() const override { return false; }
    CSectionWindow* GetSelectedSectionWindow() const override { return nullptr; }
    CSectionWindow* FindSectionWindowForNode(zcNode*) const override { return nullptr; }
    void PostMenuCommand(int) override {}
    void ApplyToolbarIconSizes(bool) override {}
    void OpenBrowserWindow(const std::wstring&) override {}
    bool IsLowPowerMode() const override { return false; }
    void ToggleLowPowerMode() override {}
};

/// The plan as lines: the fields of a line joined by " | ", a line label in front as "label:: ".
std::vector<std::string> Lines(const zsF1Plan& plan)
{
    std::vector<std::string> out;
    for (const zsF1RowPlan& r : plan.m_aRows) {
        const std::string field = zToUTF8(r.m_sLabel);
        // A joined row is appended to the string before it, so its own line label is not shown:
        // "Sentence (Phrase)" followed by a joined "Translation" gives "Sentence (Phrase) |
        // Translation". The test for an empty list keeps out.back() valid if the very first row is
        // marked as joined.
        if (r.m_bJoined && !out.empty())
            out.back() += " | " + field;
        else
            out.push_back((r.m_sLineLabel.empty() ? "" : zToUTF8(r.m_sLineLabel) + ":: ") + field);
    }
    return out;
}

// Adds a per-document controller to the sample document, so that the plans can take their friendly
// names from its cached document information.
class FriendlyNames : public SampleDocTest
{
protected:
    // Declared before the controller, so it is destroyed after the controller that was given its
    // address.
    CNoWindowFrame frame;
    CDocController controller;

    void SetUp() override
    {
        SampleDocTest::SetUp();
        // Each line is "element:name" or "element:attribute:name". The TE line holds only blanks
        // for a name, and the plans expected below show no friendly name for TE. The text is
        // stored before the controller is bound to the document.
        doc->GetProperties()->SetString(kFriendlyNamesGroup, kFriendlyNamesKey,
                                        L"Sense:Meaning\nExample:Sentence:Phrase\nTE:  \nLemma:LemmaSign:Headword");
        controller.Init(&frame, doc.get());
        controller.OnDocumentLoaded();
    }
    void TearDown() override
    {
        // The controller lets go first, while the document is still alive and still the
        // application's current one.
        controller.Cleanup();
        SampleDocTest::TearDown();
    }
    // Loads the stored settings first and then overrides them, so the test's own grouping choice
    // and document information are what the plan sees. The caller supplies the config and may
    // reuse it for several plans.
    zsF1Plan Plan(zcNode* node, bool groupFields, zcF1Config& config)
    {
        zLoadF1Settings(config, doc.get());
        config.m_pDocInfo = &controller.GetDocInfo();
        config.m_bGroupFields = groupFields;
        zcEntry* entry = zGetNodeEntry(node);
        return zPlanAttributeRows(node, entry, config, true);
    }
    // The bracketed part goes through the translation call, so the expected label follows the
    // language the tests run in.
    std::string TEBox() const { return "\u00B0Text (" + zToUTF8(zTranslate("ATTRIBUTES_AUTOCREATE_NEW")) + ")"; }
};

TEST_F(FriendlyNames, TheSensePlanAsLinesWithGroupFieldsOnAndOff)
{
    zcEntry* always = Lemma(0, L"always");
    ASSERT_TRUE(always);
    zcNode* sense = always->GetChild(0);
    struct Case {
        bool groupFields;
        std::vector<std::string> lines;
    };
    // Both cases hold the same ten fields and headings. With grouping off they take ten lines;
    // with it on, Sentence, Translation and Source share the last one, which leaves eight. The
    // plan is asked for the sense but begins with the headings and fields of its entry.
    const Case cases[] = {
        {false,
         {"Lemma:", "LemmaSign (Headword)", "Sense: 1 (Meaning)", "POS", TEBox(), "TE", "Example: ",
          "Sentence (Phrase)", "Translation", "Source"}},
        // The example's three fields side by side, without a line label.
        {true,
         {"Lemma:", "LemmaSign (Headword)", "Sense: 1 (Meaning)", "POS", TEBox(), "TE", "Example: ",
          "Sentence (Phrase) | Translation | Source"}},
    };
    for (const Case& c : cases) {
        zcF1Config config;
        EXPECT_EQ(Lines(Plan(sense, c.groupFields, config)), c.lines) << "GroupFields " << c.groupFields;
    }
}

TEST_F(FriendlyNames, NamesAreRebuiltAfterARenameAndFollowTheRenamedElement)
{
    zcEntry* always = Lemma(0, L"always");
    zcNode* sense = always->GetChild(0);
    // Taken as a baseline, so the check below counts only the rebuilds caused by the two renames.
    const unsigned builds = controller.GetDocInfo().GetNumBuilds();
    ASSERT_TRUE(zDTDRenameElement(doc.get(), Elem(L"Sense"), L"Sns", nullptr));
    ASSERT_TRUE(zDTDRenameAttribute(doc.get(), Elem(L"Example"), Attr(L"Example", L"Sentence"), L"Sent"));
    EXPECT_EQ(controller.GetDocInfo().GetNumBuilds(), builds + 2) << "one rebuild per structure change";
    // The renames also rewrite the stored text: "Sense" becomes "Sns" and "Example:Sentence"
    // becomes "Example:Sent", while the friendly names and the blank TE line stay as they were.
    EXPECT_EQ(doc->GetProperties()->GetString(kFriendlyNamesGroup, kFriendlyNamesKey, L""),
              L"Sns:Meaning\nExample:Sent:Phrase\nTE:  \nLemma:LemmaSign:Headword");
    zcF1Config config;
    const std::vector<std::string> lines = Lines(Plan(sense, false, config));
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[2], "Sns: 1 (Meaning)");
    EXPECT_EQ(lines[7], "Sent (Phrase)");
    // Display only: the stored names are the structure's own.
    EXPECT_EQ(std::wstring(sense->GetElementName()), L"Sns");
    // Names taken away: the next change rebuilds without them.
    doc->GetProperties()->SetString(kFriendlyNamesGroup, kFriendlyNamesKey, L"");
    // The event is raised by hand, since here only the property was changed and not the structure.
    controller.OnEvent_DTDChanged(doc->GetDTD());
    EXPECT_EQ(Lines(Plan(sense, false, config))[2], "Sns: 1");
    // Another document's structure change leaves the cache alone.
    zcDocument other;
    other.CreateDoc(L"Zedra");
    const unsigned before = controller.GetDocInfo().GetNumBuilds();
    // The event carries the other document's structure, and the unchanged build count shows that
    // the controller tells the two apart.
    controller.OnEvent_DTDChanged(other.GetDTD());
    EXPECT_EQ(controller.GetDocInfo().GetNumBuilds(), before);
}

TEST_F(FriendlyNames, RowGroupsJoinTheirFieldsEvenWithGroupFieldsOffAndSkipAMissingField)
{
    zcEntry* always = Lemma(0, L"always");
    zcNode* example = always->GetChild(0)->GetNthChildOfElementType(Elem(L"Example")->GetID(), 0);
    ASSERT_TRUE(example);
    // Row groups name their fields by pairs of element ID and attribute ID, not by name, so the
    // IDs are looked up in the loaded structure.
    const moID ex = Elem(L"Example")->GetID();
    const moID sentence = Attr(L"Example", L"Sentence")->GetID();
    const moID translation = Attr(L"Example", L"Translation")->GetID();
    const moID source = Attr(L"Example", L"Source")->GetID();
    struct Case {
        const char* what;
        std::vector<zsF1RowGroup> groups;
        std::vector<std::string> lines;
    };
    // A group takes effect only as a whole. Sentence and Source do not join, because Translation
    // stands between them, and one unknown attribute (ID 999) also keeps the adjacent Sentence and
    // Translation apart. A named group puts its name before the line, as in "Both:: Sentence
    // (Phrase) | Translation"; a group with an empty name joins its fields without a label.
    const Case cases[] = {
        {"no group", {}, {"Lemma:", "LemmaSign (Headword)", "Example: ", "Sentence (Phrase)", "Translation", "Source"}},
        {"sentence and translation",
         {{L"Both", ex, {{ex, sentence}, {ex, translation}}}},
         {"Lemma:", "LemmaSign (Headword)", "Example: ", "Both:: Sentence (Phrase) | Translation", "Source"}},
        {"fields that do not follow each other",
         {{L"Apart", ex, {{ex, sentence}, {ex, source}}}},
         {"Lemma:", "LemmaSign (Headword)", "Example: ", "Sentence (Phrase)", "Translation", "Source"}},
        {"a field the element no longer has",
         {{L"Gone", ex, {{ex, sentence}, {ex, translation}, {ex, 999}}}},
         {"Lemma:", "LemmaSign (Headword)", "Example: ", "Sentence (Phrase)", "Translation", "Source"}},
        {"all three", {{L"", ex, {{ex, sentence}, {ex, translation}, {ex, source}}}},
         {"Lemma:", "LemmaSign (Headword)", "Example: ", "Sentence (Phrase) | Translation | Source"}},
    };
    for (const Case& c : cases) {
        zcF1Config config;
        zLoadF1Settings(config, doc.get());
        config.m_pDocInfo = &controller.GetDocInfo();
        // With general grouping off, a joined line can come only from the row groups.
        config.m_bGroupFields = false;
        config.m_RowGroups = c.groups;
        // The example sits inside a sense, yet the expected lines go from the entry's fields
        // straight to the example, with no heading for the sense.
        EXPECT_EQ(Lines(zPlanAttributeRows(example, always, config, true)), c.lines) << c.what;
    }
}

TEST_F(FriendlyNames, HeadingDisplayItemsFollowTheNumberBeforeTheFriendlyName)
{
    zcEntry* always = Lemma(0, L"always");
    zcNode* sense = always->GetChild(0);
    zcF1Config config;
    zLoadF1Settings(config, doc.get());
    config.m_pDocInfo = &controller.GetDocInfo();
    // The empty middle item must leave no trace, not even a second space: the number "1" is
    // followed directly by "[main]", then one space and "[core]", and the friendly name comes
    // last.
    config.m_HeadingItems[Elem(L"Sense")] = {new zcElemDisplayText(L"[main]"), new zcElemDisplayText(L""),
                                             new zcElemDisplayText(L"[core]")};
    EXPECT_EQ(Lines(zPlanAttributeRows(sense, always, config, true))[2], "Sense: 1[main] [core] (Meaning)");
}

TEST_F(FriendlyNames, AnIntegerFieldWithANumberingStyleIsShownInItWhenLettersAreOn)
{
    // The sense number's letters style, given to Lemma's Incomplete (an integer row) for the test.
    zcStyles* styles = doc->GetCurrentStyles();
    ASSERT_TRUE(styles);
    zcStyleAttribute* style = styles->FindAttributeStyle(Elem(L"Lemma"), Attr(L"Lemma", L"Incomplete"));
    ASSERT_TRUE(style);
    zcAutoNumber letters;
    letters.eStyle = AUTONUMBER_ALPHABETL;
    // Replaces the whole numbering list of the style, so the letters style is its only level.
    style->aAutoNumber = {letters};
    zcEntry* always = Lemma(0, L"always");
    zcF1Config config;
    zLoadF1Settings(config, doc.get());
    for (bool on : {false, true}) {
        config.m_bEditNumberingAsLetters = on;
        const zsF1Plan plan = zPlanAttributeRows(always, always, config, true);
        // Starts at -1 because 0 is the value expected with letters off; if the plan had no
        // Incomplete row, a start of 0 would let that case pass unnoticed.
        int style = -1;
        for (const zsF1RowPlan& r : plan.m_aRows)
            if (r.m_nAttrID == ATTRID_ENTRY_INCOMPLETE)
                style = r.m_nNumberingStyle;
        EXPECT_EQ(style, on ? AUTONUMBER_ALPHABETL : 0) << on;
    }
}

} // namespace

namespace {

// Uses the sample document without a controller, so the config has no document information set by
// the test and the captions are checked without friendly names.
class TermCaption : public SampleDocTest
{
};

TEST_F(TermCaption, ATermbasesListColumnCaptionEndsWithTheTermsOfItsNode)
{
    zcEntry* always = Lemma(0, L"always");
    zcNode* sense = always->GetChild(0);
    zcF1Config config;
    zLoadF1Settings(config, doc.get());
    // Plans afresh on each call, so every check sees the document type and term fields as they are
    // at that moment. Using at(0) makes a plan without columns throw instead of reading past the
    // end.
    auto caption = [&] { return zPlanAttributeRows(sense, always, config, true).m_aColumns.at(0).m_sCaption; };
    // A dictionary: the caption alone, also with term fields named.
    doc->FindSpecial(SPECIAL_TERM_TERM, true)->Select(Attr(L"Sense", L"POS"));
    EXPECT_EQ(caption(), L"Sense[1]:Usage");
    // A termbase: each term field of the node's element with a value, spaces made no-break.
    doc->SetDocumentType(L"Terminology");
    const std::wstring pos = sense->GetAttributeDisplayAsString(Attr(L"Sense", L"POS"));
    // An empty value would add no suffix, and the caption expected next would then be wrong for a
    // reason unrelated to the code under test.
    ASSERT_FALSE(pos.empty());
    // The suffix starts with a no-break space, and zero-width joiners stand around the opening
    // bracket and before the closing one.
    EXPECT_EQ(caption(), L"Sense[1]:Usage\u00A0\u200D[\u200D" + pos + L"\u200D]");
    zcNode* example = sense->GetNthChildOfElementType(Elem(L"Example")->GetID(), 0);
    doc->FindSpecial(SPECIAL_TERM_TERM, true)->Select(Attr(L"Example", L"Sentence"));
    // Asks for the suffix alone, now for the example node. All eight spaces in the sentence come
    // back as no-break spaces.
    EXPECT_EQ(zTermCaptionSuffix(example),
              L"\u00A0\u200D[\u200DWe\u00A0talked\u00A0about\u00A0the\u00A0always\u00A0for\u00A0a\u00A0long\u00A0time.\u200D]");
    // A term field without a value adds nothing.
    example->SetAttributeS(Attr(L"Example", L"Sentence"), L"");
    // With no term left the brackets and the leading space go too, so the caption would stand
    // unchanged.
    EXPECT_EQ(zTermCaptionSuffix(example), L"");
}

} // namespace
