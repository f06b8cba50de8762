#include "Shared/dialogs/textinput.h"

#include "Shared/properties/propertyrows.h"
#include "quendle/runtime/properties.h"

#include <algorithm>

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

int zCommitPropertyEdits(const zcProperties& edited, zcProperties& target, std::vector<std::wstring>* refused)
{
    int stored = 0;
    const unsigned count = std::min(edited.GetNumProperties(), target.GetNumProperties());
    for (unsigned i = 0; i < count; ++i) {
        const std::wstring value = edited.GetPropertyValue(i);
        if (value == target.GetPropertyValue(i))
            continue;
        if (zApplyPropertyEdit(target, i, value))
            ++stored;
        else if (refused)
            refused->push_back(target.GetPropertyVar(i).GetName());
    }
    return stored;
}
