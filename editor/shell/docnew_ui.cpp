// File > New: the new-document dialog and building the new document.
#include "editor/shell/framewindow_ui.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/frameinterface.h"
#include "editor/shell/newdocument.h"
#include "editor/shell/placeholders.h"
#include "editor/shell/programinfo.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"

namespace fs = std::filesystem;

namespace {

std::wstring TemplateFolder()
{
    return (fs::path(g_sDataPath) / "Templates").wstring();
}

/// The new-document properties: name, description, bilingual or not, the structure template and
/// the two languages' names and codes. Stands in for the full document-properties dialog.
class CDlgNewDocument : public wxDialog
{
public:
    CDlgNewDocument(wxWindow* parent, const zsNewDocumentSettings& defaults)
        : wxDialog(parent, wxID_ANY, zTranslate("PROPERTIES_NEW_TITLE")), m_Settings(defaults)
    {
        m_aTemplates = zListStructureTemplates(TemplateFolder());
        auto* grid = new wxFlexGridSizer(2, 5, 5);
        grid->AddGrowableCol(1);
        auto row = [&](const wxString& label, wxWindow* ctrl) {
            grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
            grid->Add(ctrl, 1, wxEXPAND);
        };
        m_pName = new wxTextCtrl(this, wxID_ANY, defaults.sName);
        m_pDescription = new wxTextCtrl(this, wxID_ANY, defaults.sDescription);
        m_pBilingual = new wxCheckBox(this, wxID_ANY, wxString());
        m_pBilingual->SetValue(defaults.bBilingual);
        m_pTemplate = new wxChoice(this, wxID_ANY);
        m_pTemplate->Append("(default structure)");
        int selected = 0;
        for (size_t i = 0; i < m_aTemplates.size(); ++i) {
            m_pTemplate->Append(fs::path(m_aTemplates[i]).stem().wstring());
            if (m_aTemplates[i] == defaults.sTemplatePath)
                selected = static_cast<int>(i) + 1;
        }
        m_pTemplate->SetSelection(selected);
        m_pLang1 = new wxTextCtrl(this, wxID_ANY, defaults.primary.sName);
        m_pCode1 = new wxTextCtrl(this, wxID_ANY, defaults.primary.sCode);
        m_pLang2 = new wxTextCtrl(this, wxID_ANY, defaults.target.sName);
        m_pCode2 = new wxTextCtrl(this, wxID_ANY, defaults.target.sCode);
        row("Name:", m_pName);
        row("Description:", m_pDescription);
        row("Bilingual:", m_pBilingual);
        row("Structure template:", m_pTemplate);
        row("First language:", m_pLang1);
        row("First language code:", m_pCode1);
        row("Second language:", m_pLang2);
        row("Second language code:", m_pCode2);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid, 1, wxEXPAND | wxALL, 10);
        sizer->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
        SetSizerAndFit(sizer);
    }

    zsNewDocumentSettings GetSettings() const
    {
        zsNewDocumentSettings s = m_Settings;
        s.sName = m_pName->GetValue().ToStdWstring();
        s.sDescription = m_pDescription->GetValue().ToStdWstring();
        s.bBilingual = m_pBilingual->GetValue();
        const int t = m_pTemplate->GetSelection();
        s.sTemplatePath = t >= 1 && t <= static_cast<int>(m_aTemplates.size()) ? m_aTemplates[t - 1] : std::wstring();
        s.primary.sName = m_pLang1->GetValue().ToStdWstring();
        s.primary.sCode = m_pCode1->GetValue().ToStdWstring();
        s.target.sName = m_pLang2->GetValue().ToStdWstring();
        s.target.sCode = m_pCode2->GetValue().ToStdWstring();
        return s;
    }

private:
    zsNewDocumentSettings m_Settings;
    std::vector<std::wstring> m_aTemplates;
    wxTextCtrl* m_pName;
    wxTextCtrl* m_pDescription;
    wxCheckBox* m_pBilingual;
    wxChoice* m_pTemplate;
    wxTextCtrl* m_pLang1;
    wxTextCtrl* m_pCode1;
    wxTextCtrl* m_pLang2;
    wxTextCtrl* m_pCode2;
};

}  // namespace

void CFrameWindow::OnFileNew(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnFileNew");
    zcDebugInfo scope("OnFileNew");
    moLog("FRM: OnFileNew");
    DoFileNew();
}

void CFrameWindow::DoFileNew()
{
    zcBackgroundProcessingLocker locker;
    if (g_bInRequestLoad) {
        moLog("Abandoning DoFileNew as we are in the middle of a LoadAll and can't abandon it safely");
        return;
    }
    if (!TryCloseCurrentDocument())
        return;
    if (!zIsReader())
        NewDocument();
}

bool CFrameWindow::NewDocument()
{
    zsNewDocumentSettings settings = zDefaultNewDocumentSettings(TemplateFolder());
    if (!zNoUserInteraction()) {
        moLog("new:dialog");
        CDlgNewDocument dlg(this, settings);
        const int answer = dlg.ShowModal();
        moLog("new:dialog done");
        if (answer != wxID_OK)
            return false;
        settings = dlg.GetSettings();
    }
    moLog("new:createdoc");
    zcDocument* doc = Create_Doc(L"Zedra");
    moLog("new:createdoc done");
    moLog(settings.sTemplatePath.empty() ? "new:createdefaultdtd" : "new:dtd");
    std::wstring error;
    if (!zBuildNewDocument(doc, settings, g_sAppName, error)) {
        moLogError(L"New document: %ls", error.c_str());
        zMessageBox(zTranslate("DOC_NEW_DTD_TEMPLATE_FAILED"), zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR);
        ClosePartialDoc(false, g_pDoc);
        return false;
    }
    if (zApp()->GetDoc())
        OnDocumentLoaded();
    OnDocumentChanged(g_pDoc);
    moLog(L"New document: %ls", settings.sTemplatePath.empty() ? L"default structure" : settings.sTemplatePath.c_str());
    return true;
}
