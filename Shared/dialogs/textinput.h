#pragma once
// The rows of the text-input dialog: text fields and described controls, and the dialog's size
// rule. The dialog itself is in textinput_ui.h.
#include <string>
#include <vector>

class zcProperties;

/// Describes a row that is a control instead of a text field. The caller owns it and releases it
/// after the dialog has returned.
class zcControlDesc
{
public:
    virtual ~zcControlDesc() = default;
    /// 1 an embedded property list, 2 a check box; any other kind adds nothing but its value.
    virtual int GetKind() const = 0;
};

/// A check box row: its label and initial state. Its result is "1" or "0".
class zcControlDescCheckbox : public zcControlDesc
{
public:
    zcControlDescCheckbox(const std::wstring& label, bool checked) : m_sLabel(label), m_bChecked(checked) {}
    int GetKind() const override { return 2; }
    std::wstring m_sLabel;
    bool m_bChecked;
};

/// A property-list row: the properties of a set whose path starts with `prefix` (shown without
/// it), as the properties panel lists them. The dialog edits a copy of the set; OK stores the
/// edited values back through the panel's type check, Cancel leaves the set as it was. The set is not
/// owned and must outlive the dialog; a null set makes no row.
class zcControlDescPropertiesPanel : public zcControlDesc
{
public:
    zcControlDescPropertiesPanel(zcProperties* props, const std::wstring& prefix)
        : m_pProperties(props), m_sPrefix(prefix)
    {
    }
    int GetKind() const override { return 1; }
    zcProperties* m_pProperties;
    std::wstring m_sPrefix;
};

/// One row of the text-input dialog, copied into and out of the caller's list.
struct zsTextInputField
{
    /// A text field row.
    zsTextInputField(const std::wstring& label, const std::wstring& value, bool password = false,
                     bool multiLine = false, bool readOnly = false, int height = -1, bool rightToLeft = false,
                     bool useCTextCtrl = false)
        : m_strLabel(label), m_strValue(value), m_bPassword(password), m_bMultiLine(multiLine),
          m_bReadOnly(readOnly), m_bRightToLeft(rightToLeft), m_bUseCTextCtrl(useCTextCtrl), m_nHeight(height)
    {
    }
    /// A described control row (label and value empty, all flags off).
    explicit zsTextInputField(zcControlDesc* desc) : m_pControlDesc(desc) {}

    std::wstring m_strLabel;  ///< shown above a text field; empty for none
    std::wstring m_strValue;  ///< initial value
    bool m_bPassword = false;
    bool m_bMultiLine = false;
    bool m_bReadOnly = false;
    bool m_bRightToLeft = false;
    bool m_bUseCTextCtrl = false;  ///< the program's text field (typing aids) instead of a plain one
    std::wstring m_strResult;      ///< the value after OK
    int m_nHeight = -1;            ///< pixels of a multi-line or program text field; -1 default
    zcControlDesc* m_pControlDesc = nullptr;
};

/// The dialog's content height in pixels before a message: 150, plus per row 20 for a label, then
/// 90 for a property list, 20 for a check box (nothing for other kinds), a multi-line field's
/// height but at least 40, or 20 for a single-line field. A property list counts only when its
/// row is made: it has a set and `propertyRows` says the program can show one.
int zTextInputContentHeight(const std::vector<zsTextInputField>& fields, bool propertyRows = true);

/// Width of the dialog and the height a message adds.
constexpr int kTextInputDialogWidth = 520;
constexpr int kTextInputMessageHeight = 60;
/// Window id of the field of row i is kTextInputFirstFieldId + i; the help button's id.
constexpr int kTextInputFirstFieldId = 10799;
constexpr int kTextInputHelpId = 10899;

/// The initial values of the rows, as the dialog keeps them: the field's value, or "1"/"0" for a
/// check box row.
std::vector<std::wstring> zTextInputInitialValues(const std::vector<zsTextInputField>& fields);
