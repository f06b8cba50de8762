/*
 * Sizes the dialog and sets its starting values from the row list alone, without touching a
 * window. Both functions only read the rows, and the value list has one entry per row, so a row's
 * index also finds its value.
 */
#include "Shared/dialogs/textinput.h"


int zTextInputContentHeight(const std::vector<zsTextInputField>& fields, bool propertyRows)
{
    int height = 150;
    for (const zsTextInputField& f : fields) {
        if (!f.m_strLabel.empty())
            height += 20;
        if (f.m_pControlDesc) {
            const int kind = f.m_pControlDesc->GetKind();
            const bool list = kind == 1 && propertyRows &&
                              static_cast<const zcControlDescPropertiesPanel*>(f.m_pControlDesc)->m_pProperties;
            height += list ? 90 : kind == 2 ? 20 : 0;
        } else if (f.m_bMultiLine) {
            // The default height of -1 loses this comparison and counts as 40, so a labelled
            // multi-line row adds 60 in all.
            height += f.m_nHeight > 40 ? f.m_nHeight : 40;
        } else {
            height += 20;
        }
    }
    return height;
}

std::vector<std::wstring> zTextInputInitialValues(const std::vector<zsTextInputField>& fields)
{
    std::vector<std::wstring> values;
    values.reserve(fields.size());
    for (const zsTextInputField& f : fields) {
        if (f.m_pControlDesc && f.m_pControlDesc->GetKind() == 2)
            values.push_back(static_cast<const zcControlDescCheckbox*>(f.m_pControlDesc)->m_bChecked ? L"1" : L"0");
        else
            values.push_back(f.m_strValue);
    }
    return values;
}
