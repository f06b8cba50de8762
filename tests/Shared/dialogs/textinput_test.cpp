// The rows of the text-input dialog: the content-height rule and the values the dialog starts
// with (what no-user-interaction mode and untouched check boxes return).
#include "Shared/dialogs/textinput.h"
#include "Shared/dialogs/textinputview.h"

#include "quendle/runtime/properties.h"
#include "quendle/runtime/textinputview.h"

#include <gtest/gtest.h>

namespace {

// Reports kind 7, which the cases below treat as neither a check box nor a property list: such a
// field makes no row, adds no height and starts with an empty value.
class OtherDesc : public zcControlDesc
{
public:
    int GetKind() const override { return 7; }
};

TEST(TextInputFields, ContentHeightPerRow)
{
    zcControlDescCheckbox box(L"Include sub-entries", true);
    zcProperties props;
    zcControlDescPropertiesPanel list(&props, L"/");
    zcControlDescPropertiesPanel noSet(nullptr, L"/");
    OtherDesc other;
    // Each expected height is 150 plus what the rows add: 20 for a single-line field, 20 more for
    // its label, 20 for a check box, 90 for a property list. A multi-line field adds its own
    // height but at least 40, so -1 and 40 both give 190 while 41 gives 191. In the last case two
    // labelled fields and a check box add 40 + 40 + 20, which makes 250.
    const struct
    {
        std::vector<zsTextInputField> fields;
        int height;
        const char* what;
    } cases[] = {
        {{}, 150, "no rows"},
        {{zsTextInputField(L"", L"x")}, 170, "single-line without label"},
        {{zsTextInputField(L"Name", L"x")}, 190, "single-line with label"},
        {{zsTextInputField(L"", L"", false, true, false, -1)}, 190, "multi-line of default height"},
        {{zsTextInputField(L"", L"", false, true, false, 40)}, 190, "multi-line of 40"},
        {{zsTextInputField(L"", L"", false, true, false, 41)}, 191, "multi-line of 41"},
        {{zsTextInputField(L"", L"", false, true, false, 200)}, 350, "multi-line of 200"},
        {{zsTextInputField(&box)}, 170, "check box"},
        {{zsTextInputField(&list)}, 240, "property list"},
        {{zsTextInputField(&noSet)}, 150, "property list without a set: no row"},
        {{zsTextInputField(&other)}, 150, "other kind"},
        {{zsTextInputField(L"User", L"a"), zsTextInputField(L"Password", L"", true), zsTextInputField(&box)},
         150 + 40 + 40 + 20, "three rows"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zTextInputContentHeight(c.fields), c.height) << c.what;
    // The same list gave 240 above, where the second argument was left at its default; with false
    // its 90 must drop out again.
    EXPECT_EQ(zTextInputContentHeight({zsTextInputField(&list)}, false), 150)
        << "a program that cannot show a property list makes no row and counts no height";
}

TEST(TextInputFields, DescriptorRowsHaveNoLabelValueOrFlags)
{
    zcControlDescCheckbox box(L"x", false);
    // The box carries the label "x", yet the field's own label stays empty: the text is reached
    // through the descriptor pointer and is not copied into the field. A height of -1 is the
    // default height.
    const zsTextInputField f(&box);
    EXPECT_TRUE(f.m_strLabel.empty());
    EXPECT_TRUE(f.m_strValue.empty());
    EXPECT_FALSE(f.m_bPassword || f.m_bMultiLine || f.m_bReadOnly || f.m_bRightToLeft || f.m_bUseCTextCtrl);
    EXPECT_EQ(f.m_nHeight, -1);
    EXPECT_EQ(f.m_pControlDesc, &box);
}

TEST(TextInputFields, InitialValuesGiveCheckBoxesOneOrZero)
{
    zcControlDescCheckbox on(L"on", true), off(L"off", false);
    OtherDesc other;
    const std::vector<zsTextInputField> fields = {zsTextInputField(L"Name", L"lemma"), zsTextInputField(&on),
                                                  zsTextInputField(&off), zsTextInputField(&other)};
    // The result has one string per field in the fields' order, so an index means the same in
    // both. A kind without a value of its own gets an empty string and is not dropped, which would
    // shift the ones after it.
    EXPECT_EQ(zTextInputInitialValues(fields), (std::vector<std::wstring>{L"lemma", L"1", L"0", L""}));
}

// The core's text-input view answered by a scripted dialog: one multi-line field per value,
// labels by index, the title as message and title; OK writes the answers, Cancel leaves the values.
TEST(TextInputView, TheDialogsAnswersBecomeTheViewsValues)
{
    zcViewTextInput view;
    view.m_aValues = {L"one", L"two", L"three"};
    // Index 1 has no label on purpose; its field must still be made, with an empty label.
    view.m_mapLabels = {{0, L"First"}, {2, L"Third"}};
    view.m_sTitle = L"Three values";
    std::vector<zsTextInputField> asked;
    std::wstring message, title;
    auto answer = [&](std::vector<zsTextInputField>& fields, const wchar_t* m, const wchar_t* t) {
        // The copy is taken before the results are written, so the checks below see the fields as
        // the dialog received them.
        asked = fields;
        message = m;
        title = t;
        for (zsTextInputField& f : fields)
            f.m_strResult = f.m_strValue + L"!";
        return true;
    };
    ASSERT_TRUE(zGetTextInputViewData(view, answer));
    // Stops the test on a wrong count, because the loop below indexes three fields.
    ASSERT_EQ(asked.size(), 3u);
    const wchar_t* labels[] = {L"First", L"", L"Third"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(asked[i].m_strLabel, labels[i]);
        EXPECT_TRUE(asked[i].m_bMultiLine);
        EXPECT_FALSE(asked[i].m_bPassword || asked[i].m_bReadOnly || asked[i].m_bRightToLeft || asked[i].m_bUseCTextCtrl);
        EXPECT_EQ(asked[i].m_nHeight, -1);
        EXPECT_EQ(asked[i].m_pControlDesc, nullptr);
    }
    EXPECT_EQ(message, L"Three values");
    EXPECT_EQ(title, L"Three values");
    EXPECT_EQ(view.m_aValues, (std::vector<std::wstring>{L"one!", L"two!", L"three!"}));

    auto cancel = [](std::vector<zsTextInputField>& fields, const wchar_t*, const wchar_t*) {
        // A result is filled in although the dialog returns false, so the check below proves that
        // the return value decides and "typed" is dropped.
        fields[0].m_strResult = L"typed";
        return false;
    };
    EXPECT_FALSE(zGetTextInputViewData(view, cancel));
    EXPECT_EQ(view.m_aValues, (std::vector<std::wstring>{L"one!", L"two!", L"three!"}));

    // Without an installed dialog the core's request is declined and changes nothing.
    zcViewTextInput::SetGetDataHook(nullptr);
    EXPECT_FALSE(view.DoGetData());
    EXPECT_EQ(view.m_aValues[0], L"one!");
}

} // namespace
