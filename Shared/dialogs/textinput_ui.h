#pragma once
// Dialogs that ask for text: several labelled rows, a single value, and the generic dialog that
// holds one caller panel above OK and Cancel.
#include "Shared/dialogs/textinput.h"

#include <wx/dialog.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CTextCtrl;
class wxBoxSizer;
class wxCheckBox;
class wxTextCtrl;
class zcProperties;

/// Asks for the values of `fields` in one dialog (textinput.h describes the rows). On OK, or at
/// once in no-user-interaction mode (where nothing is shown and the results are the initial
/// values), each row's m_strResult gets its value ("1"/"0" for check boxes) and the result is
/// true; on Cancel or the close box the results stay as they were and the result is false.
/// `message` shows above the rows when not empty; `imagePath` a PNG at the left; `helpTopic` adds
/// a help button; `iconPath` the window icon.
bool zGetTextInputValuesFromUser(wxWindow* parent, std::vector<zsTextInputField>& fields, const wchar_t* message,
                                 const wchar_t* title, const wxString& imagePath = wxString(),
                                 const std::wstring& helpTopic = std::wstring(),
                                 const std::wstring& iconPath = std::wstring());

/// A property-list row of the text-input dialog: its window edits a copy of the set.
class zcPropertyListRow
{
public:
    virtual ~zcPropertyListRow() = default;
    virtual wxWindow* GetWindow() const = 0;
    /// The copy the window edits.
    virtual zcProperties* GetCopy() const = 0;
    /// Stores the copy's changed values into the set through their type check (OK).
    virtual void Commit() = 0;
};

/// Makes a property-list row over `props` shown under `prefix`, without a heading, 90 pixels high.
using zMakePropertyListRowFunction = std::unique_ptr<zcPropertyListRow> (*)(wxWindow* parent, zcProperties* props,
                                                                             const std::wstring& prefix);
/// Installs the row maker (the properties panel installs its own, zInstallPropertyListRows);
/// without one, property-list rows are left out and add no height.
void zSetPropertyListRowMaker(zMakePropertyListRowFunction maker);
bool zCanMakePropertyListRows();

/// The text-input dialog; see zGetTextInputValuesFromUser. A property-list row edits a copy of
/// its set; OK stores the copy's changed values back, Cancel drops it.
class CDlgTextInput : public wxDialog
{
public:
    CDlgTextInput(wxWindow* parent, const std::vector<zsTextInputField>& fields, const wchar_t* message,
                  const wchar_t* title, int contentHeight, const wxString& imagePath, const std::wstring& helpTopic,
                  const std::wstring& iconPath);

    /// The rows' values in row order: the initial ones until OK copies the fields in; check boxes
    /// as they are clicked.
    const std::vector<std::wstring>& GetValues() const { return m_Values; }
    /// The copy a property-list row edits (null for other rows and rows not made).
    zcProperties* GetPropertyListCopy(size_t row) const;

private:
    void OnOK(wxCommandEvent& event);
    void OnCheckBox(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);

    std::vector<std::wstring> m_Values;
    std::map<wxTextCtrl*, size_t> m_TextCtrls;
    std::wstring m_strHelpTopic;
    std::map<wxCheckBox*, size_t> m_CheckBoxes;
    /// The property-list rows made, by row index.
    std::map<size_t, std::unique_ptr<zcPropertyListRow>> m_PropertyLists;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CDlgTextInput);
    CDlgTextInput() = default;
};

/// One value in a program text field (typing aids on), multi-line as 480 by 300 pixels. On OK the
/// field's text goes to `result` and the answer is true; otherwise `result` stays. Position -1, -1
/// is the default. `selectAll` selects a non-empty initial value.
bool moGetTextFromUser(std::wstring& result, const wxString& message, const wxString& caption,
                       const wxString& initialValue = wxString(), wxWindow* parent = nullptr, int x = -1, int y = -1,
                       bool multiLine = false, bool rightToLeft = false, bool selectAll = false);

/// The dialog of moGetTextFromUser.
class moTextEntryDialog : public wxDialog
{
public:
    moTextEntryDialog(wxWindow* parent, const wxString& message, const wxString& caption, const wxString& value,
                      long buttons, const wxPoint& pos, bool multiLine, bool rightToLeft, bool selectAll);
    const wxString& GetValue() const { return m_strValue; }
    CTextCtrl* GetTextCtrl() const { return m_pText; }
    enum { ID_TEXT = 6299 };

private:
    void OnOK(wxCommandEvent& event);
    CTextCtrl* m_pText = nullptr;
    wxString m_strValue;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(moTextEntryDialog);
    moTextEntryDialog() = default;
};

/// A resizable dialog (750 by 370) holding one caller panel above an OK and Cancel row. The
/// caller creates the panel as the dialog's child, calls Init with it, shows the dialog modally
/// and reads the results from its panel after OK.
class CDlgGeneric : public wxDialog
{
public:
    /// `iconPath` becomes the window icon when the file exists.
    CDlgGeneric(wxWindow* parent, const wxString& title, const std::wstring& iconPath = std::wstring());
    ~CDlgGeneric() override;
    /// InitBegin, AddPanel(panel), InitEnd.
    void Init(wxWindow* panel);

protected:
    virtual void InitBegin();
    /// A null panel is a programming error.
    virtual void AddPanel(wxWindow* panel);
    virtual void InitEnd();

    wxBoxSizer* m_pSizer = nullptr;
};
