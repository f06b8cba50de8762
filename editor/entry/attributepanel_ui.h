#pragma once
// The attribute panel (F1): one row per attribute, text content, CDATA section and "new" box of
// the selected node, with heading rows for elements, laid out by hand in rows of one height below
// each other and scrolled vertically. A rebuild hands the previous rows' windows on to the new rows
// they fit (rowreuse.h) and only sets their values. Every edit goes through the guarded writes of
// attributeedits.h; text content goes through the XML edit control and its edit-event queue.
// Read-only rows refuse keys and paste. GUI thread.
#include <wx/font.h>
#include <wx/scrolwin.h>

#include <functional>
#include <memory>
#include <vector>

#include "editor/entry/attributerows.h"
#include "editor/entry/f1config.h"
#include "editor/entry/rowreuse.h"

class CAttributes2;
class wxCheckBox;
class wxStaticText;
class zcDocument;
class zcEntry;
class zcNode;

/// Colours a row label: with "/UserInterface" UseColoursInAttributesWindow, the element's (or the
/// attribute's) colour in the current style set, inherited from parent elements (black when none),
/// on the style set's background; otherwise the system menu colours.
void zApplyStyleColoursToLabel(zcDocument* doc, wxStaticText* label, moID elemID, moID attrID);

class CAttributes1 : public wxScrolledWindow
{
public:
    CAttributes1(wxWindow* parent, wxWindowID id);
    ~CAttributes1() override;

    /// Called after every edit the panel made, with the edited node and attribute (0: its content)
    /// (the section window's post-edit sequence: the lemma-sign rule, views, entry list, preview).
    void SetEditedCallback(std::function<void(zcNode*, moID)> callback) { m_fnEdited = std::move(callback); }
    /// Called when a keystroke was refused because the entry could not be checked out, with the
    /// entry and the check-out status (the section window then shows the entry as it now is).
    void SetRefusedCallback(std::function<void(zcEntry*, int)> callback) { m_fnRefused = std::move(callback); }
    /// The window the panel's edits are announced from (zcEditSenderScope): that window keeps
    /// the panel's rows after them.
    void SetEditSender(void* sender) { m_pEditSender = sender; }

    /// Reads the configuration for the document (options and its "AutoNewEditControls" lines).
    void LoadF1Settings(zcDocument* doc);
    /// Builds the rows for `selected` inside `entryNode` and the columns of `listPanel` (may be
    /// null); `keepScroll` keeps the scroll position.
    void Rebuild(zcDocument* doc, zcNode* selected, zcNode* entryNode, bool keepScroll, CAttributes2* listPanel);
    /// The check box (id 7001) of the entry's incomplete flag, labelled with that attribute's name
    /// ("-" without one); none for XLIFF, TMX and XML documents. Created disabled.
    void CreateIncompleteCheckBox(zcDocument* doc);
    void EnableIncompleteCheckBox(bool enable);
    wxCheckBox* GetIncompleteCheckBox() const { return m_pIncomplete; }
    /// Removes every row.
    void ClearControls();
    /// Rows whose node left `entry` (every row when null) are disabled and unbound.
    void CheckForRemovedNodeControls(zcEntry* entry);

    const zcF1Config& GetConfig() const { return m_Config; }
    /// Shows or hides the attributes the structure or the panel hides (the caller rebuilds).
    void SetShowHiddenAttributes(bool show) { m_Config.m_bShowHiddenAttributes = show; }
    bool IsRebuilding() const { return m_bRebuilding; }
    int GetRowHeight() const { return m_nRowHeight; }
    size_t GetNumRows() const { return m_aRows.size(); }
    const zsF1RowPlan& GetRowPlan(size_t i) const;
    /// The row's edit control (text, XML, combo or choice), or its heading text; null for none.
    wxWindow* GetRowControl(size_t i) const;
    /// The row's browse button (media attributes); null for none.
    wxWindow* GetRowBrowseButton(size_t i) const;
    /// The first row of that kind editing `node` (and attribute `attrID` for attribute rows); -1.
    int FindRow(const zcNode* node, zeF1RowKind kind, moID attrID = 0) const;
    /// Scrolls the first row of `node` with a control (that of attribute `attrID` when not 0; a
    /// text or CDATA node stands for its parent when it has no row of its own) into view; with
    /// `focus` its control also takes the keyboard focus, caret at the end of a text. False when
    /// the panel has no such row (nothing changes then).
    bool ShowNodeRow(const zcNode* node, bool focus, moID attrID = 0);

private:
    struct Row;
    void ApplyRow(Row& row, const zsF1RowPlan& plan, const zsF1ControlKey& key, size_t index);
    wxStaticText* NewLabel(const wxString& text, wxFontWeight& weight);
    static void SetLabelWeight(wxStaticText* label, wxFontWeight& shown, wxFontWeight wanted);
    void LayoutRows();
    void OnSize(wxSizeEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnIncomplete(wxCommandEvent& event);
    Row* RowOfWindow(wxObject* window);
    void Edited(zcNode* node, moID attrID);
    static bool OnAttemptEditCallback(wxWindow* window, void* panel);
    static void OnNewTextTyped(void* owner, void* data, int context, class ZDXMLEditor* control,
                               const std::wstring& text);

    zcF1Config m_Config;
    zcDocument* m_pDoc = nullptr;
    std::vector<std::unique_ptr<Row>> m_aRows;
    int m_nRowHeight = 22;
    bool m_bRebuilding = false;
    wxCheckBox* m_pIncomplete = nullptr;
    zcEntry* m_pEntry = nullptr;  ///< the entry of the last rebuild
    std::function<void(zcNode*, moID)> m_fnEdited;
    std::function<void(zcEntry*, int)> m_fnRefused;
    void* m_pEditSender = nullptr;
};
