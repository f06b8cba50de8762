#pragma once
// Tools > Options: the modal dialog over the working copy of the program's settings, with the
// General, Shortcuts, interface fonts and user-preferences pages. The frame shows it and, on OK,
// applies the copy (zApplyOptionsEdit); Cancel, Escape and the close box apply nothing deferred.
#include <wx/dialog.h>

#include <functional>

class wxNotebook;
class COptionsGeneral;
class COptionsFonts;

/// Opens the localisation editor: true for a new catalogue, false for the current one. The frame
/// hands it to the dialog; the settings area cannot reach the frame itself.
using zOpenLocalisationEditorFunction = std::function<void(bool newCatalogue)>;

/// The options dialog. Its constructor copies g_Options into g_OptionsCopy (zBeginOptionsEdit);
/// the pages edit only that copy, except the interface language, the usage-log participation and
/// the user preferences, which are stored at once.
class CDlgOptions : public wxDialog
{
public:
    /// The notebook's pages in order.
    enum ePage { PAGE_GENERAL, PAGE_SHORTCUTS, PAGE_FONTS, PAGE_PREFERENCES };

    CDlgOptions(wxWindow* parent, zOpenLocalisationEditorFunction openLocalisationEditor);
    ~CDlgOptions() override;

    /// OK's check: a backup interval that is not whole minutes from 1 to 1440 is refused with a
    /// message, and the dialog stays open on the General page.
    bool Validate() override;

    /// Edit or New next to the language: the dialog closes as Cancel does and the localisation
    /// editor opens.
    void OpenLocalisationEditor(bool newCatalogue);

    wxNotebook* GetNotebook() const { return m_pNotebook; }
    COptionsGeneral* GetGeneralPage() const { return m_pGeneral; }
    COptionsFonts* GetFontsPage() const { return m_pFonts; }

private:
    wxNotebook* m_pNotebook = nullptr;
    COptionsGeneral* m_pGeneral = nullptr;
    COptionsFonts* m_pFonts = nullptr;
    zOpenLocalisationEditorFunction m_fnOpenLocalisationEditor;
};

/// The frame's factory of the dialog.
wxDialog* zCreateOptionsDialog(wxWindow* parent, zOpenLocalisationEditorFunction openLocalisationEditor);
