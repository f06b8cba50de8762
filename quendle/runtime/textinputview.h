#pragma once
// zcViewTextInput: a request for several text values from the user, made by the core (scripts,
// plug-ins) without a window of its own. The program that has windows installs the dialog that
// answers it; without one every request is declined.
#include <map>
#include <string>
#include <vector>

class zcViewTextInput
{
public:
    /// The values, in order: the initial ones, then what the user gave.
    std::vector<std::wstring> m_aValues;
    /// Labels by value index; an index without one shows no label.
    std::map<size_t, std::wstring> m_mapLabels;
    std::wstring m_sTitle;

    /// Asks the user through the installed dialog: true with the values replaced by the answers;
    /// false when the user cancelled or no dialog is installed, the values left as they were.
    bool DoGetData();

    /// The program's dialog: fills the view's values and answers as DoGetData does.
    using GetDataHook = bool (*)(zcViewTextInput& view);
    /// Installs the dialog (null: none).
    static void SetGetDataHook(GetDataHook hook);
};
