// The rows of the text-input dialog: the content-height rule and the values the dialog starts
// with (what no-user-interaction mode and untouched check boxes return).
#include "Shared/dialogs/textinput.h"

#include <gtest/gtest.h>

namespace {

class OtherDesc : public zcControlDesc
{
public:
    int GetKind() const override { return 7; }
};

class PropertyListDesc : public zcControlDesc
{
public:
    int GetKind() const override { return 1; }
};

TEST(TextInputFields, ContentHeightPerRow)
{
    zcControlDescCheckbox box(L"Include sub-entries", true);
    PropertyListDesc list;
    OtherDesc other;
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
        {{zsTextInputField(&other)}, 150, "other kind"},
        {{zsTextInputField(L"User", L"a"), zsTextInputField(L"Password", L"", true), zsTextInputField(&box)},
         150 + 40 + 40 + 20, "three rows"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zTextInputContentHeight(c.fields), c.height) << c.what;
}

TEST(TextInputFields, DescriptorRowsHaveNoLabelValueOrFlags)
{
    zcControlDescCheckbox box(L"x", false);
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
    EXPECT_EQ(zTextInputInitialValues(fields), (std::vector<std::wstring>{L"lemma", L"1", L"0", L""}));
}

} // namespace
