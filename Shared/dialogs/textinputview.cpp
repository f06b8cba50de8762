/*
 * Turns a view's values into dialog rows, passes them to the supplied asker and writes the answers
 * back by position. Nothing here opens a window itself.
 */
#include "Shared/dialogs/textinputview.h"

#include "quendle/runtime/textinputview.h"

std::vector<zsTextInputField> zTextInputViewFields(const zcViewTextInput& view)
{
    std::vector<zsTextInputField> fields;
    fields.reserve(view.m_aValues.size());
    for (size_t i = 0; i < view.m_aValues.size(); ++i) {
        // Labels are keyed by value index and may have gaps.
        const auto label = view.m_mapLabels.find(i);
        fields.emplace_back(label == view.m_mapLabels.end() ? std::wstring() : label->second, view.m_aValues[i],
                            false, true);
    }
    return fields;
}

bool zGetTextInputViewData(zcViewTextInput& view, const zTextInputAsker& ask)
{
    std::vector<zsTextInputField> fields = zTextInputViewFields(view);
    // An empty asker counts as Cancel. One that returns true must have filled m_strResult in each
    // row, since those strings replace the values.
    if (!ask || !ask(fields, view.m_sTitle.c_str(), view.m_sTitle.c_str()))
        return false;
    for (size_t i = 0; i < fields.size() && i < view.m_aValues.size(); ++i)
        view.m_aValues[i] = fields[i].m_strResult;
    return true;
}
