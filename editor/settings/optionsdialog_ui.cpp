/*
 * Builds the options dialog around a notebook of four pages and guards its OK button. The
 * constructor first fills the working copy of the settings, then creates the pages that read it.
 * The dialog stores no settings itself: it checks the backup interval through the General page and
 * passes requests for the localisation editor to a callback given by its creator.
 */
#include "editor/settings/optionsdialog_ui.h"

#include "Shared/localisation/translate.h"
#include "Shared/menus/menuimage_ui.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "Shared/text/windowtext_ui.h"
#include "editor/settings/optionsedit.h"
#include "editor/settings/optionsfonts_ui.h"
#include "editor/settings/optionsgeneral_ui.h"
#include "editor/settings/optionskeyboard_ui.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"

#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statline.h>

namespace
{
constexpr int kNotebookId = 6419;

const wchar_t* const kPreferencesHeading =
    L"These settings are local to the user on this computer (they are not stored in the document). "
    L"Some settings may require re-opening the document.";
} // namespace

CDlgOptions::CDlgOptions(wxWindow* parent, zOpenLocalisationEditorFunction openLocalisationEditor)
    : wxDialog(parent, wxID_ANY, zTranslate("OPTIONS_TITLE"), wxDefaultPosition,
               wxSize(zDefaultWindowWidth(0.6, 470, 1.5), zDefaultWindowHeight(0.6, 470)),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER),
      m_fnOpenLocalisationEditor(std::move(openLocalisationEditor))
{
    zDebugContextEnter(L"DlgOptions");
    if (const wxBitmap icon = zLoadNamedImage(L"Options.png", 32); icon.IsOk()) {
        wxIcon i;
        i.CopyFromBitmap(icon);
        SetIcon(i);
    }
    // Must come before the pages are created: their constructors fill the controls from
    // g_OptionsCopy.
    zBeginOptionsEdit();

    m_pNotebook = new wxNotebook(this, kNotebookId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* images = new wxImageList(16, 16);
    int imageIndex[4];
    const wchar_t* imageNames[4] = {L"OptionsGeneral.png", L"OptionsKeyboardShortcuts.png", L"OptionsFonts.png",
                                    L"OptionsProperties.png"};
    for (int i = 0; i < 4; ++i) {
        const wxBitmap image = zLoadNamedImage(imageNames[i], 16);
        // An image that fails to load is not added, so later images move up in the list; the index
        // returned by Add is kept for this reason, and -1 gives a tab without an image.
        imageIndex[i] = image.IsOk() ? images->Add(image) : -1;
    }
    // AssignImageList hands the list to the notebook, which deletes it.
    m_pNotebook->AssignImageList(images);

    // The pages must be added in the order of ePage, because SetSelection uses its values as page
    // positions.
    m_pGeneral = new COptionsGeneral(m_pNotebook, this);
    m_pNotebook->AddPage(m_pGeneral, zTranslate("OPTIONS_TAB_GENERAL"), false, imageIndex[0]);
    m_pNotebook->AddPage(new COptionsKeyboard(m_pNotebook), zTranslate("OPTIONS_TAB_SHORTCUTS"), false, imageIndex[1]);
    m_pFonts = new COptionsFonts(m_pNotebook);
    m_pNotebook->AddPage(m_pFonts, zTranslate("OPTIONS_TAB_USERINTERFACE"), false, imageIndex[2]);
    // This page is given the live options store, not g_OptionsCopy, so Cancel does not undo what
    // is changed here.
    auto* preferences = new CPropertiesPanel(m_pNotebook, zGetOptions(), L"", wxDefaultSize, kPreferencesHeading);
    m_pNotebook->AddPage(preferences, wxT("User Preferences Properties List [Advanced]"), false, imageIndex[3]);
    m_pNotebook->SetSelection(PAGE_GENERAL);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, zTranslate("DIALOG_OK"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, zTranslate("DIALOG_CANCEL")), 0, wxALL, 5);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pNotebook, 1, wxEXPAND | wxALL, 1);
    top->Add(new wxStaticLine(this), 0, wxEXPAND);
    top->Add(buttons, 0, wxALIGN_CENTER);
    SetSizer(top);
    Layout();
    CentreOnParent();
}

CDlgOptions::~CDlgOptions()
{
    zDebugContextLeave(L"DlgOptions");
}

// wxDialog calls this when OK is pressed and closes only on true.
bool CDlgOptions::Validate()
{
    if (m_pGeneral->IntervalIsValid())
        return wxDialog::Validate();
    moLog("Options: the backup interval \"%s\" was refused",
          m_pGeneral->GetIntervalField()->GetValue().utf8_str().data());
    // The General page is brought to the front first, since the field to correct may be on a
    // hidden page and could not usefully take the focus.
    m_pNotebook->SetSelection(PAGE_GENERAL);
    zMessageBox(zTranslate("OPTIONS_AUTOBACKUP_INTERVAL_INVALID"), wxString(), wxOK | wxICON_WARNING, this);
    m_pGeneral->GetIntervalField()->SetFocus();
    m_pGeneral->GetIntervalField()->SelectAll();
    return false;
}

void CDlgOptions::OpenLocalisationEditor(bool newCatalogue)
{
    // The callback runs while this dialog is still open; without a callback the dialog just
    // closes.
    if (m_fnOpenLocalisationEditor)
        m_fnOpenLocalisationEditor(newCatalogue);
    // EndModal is valid only for a dialog shown with ShowModal; its cancel result keeps the caller
    // from applying the copy.
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Close();
}

wxDialog* zCreateOptionsDialog(wxWindow* parent, zOpenLocalisationEditorFunction openLocalisationEditor)
{
    return new CDlgOptions(parent, std::move(openLocalisationEditor));
}
