// The section window's two command dispatchers: commands by kind from the frame, and commands by
// id from the section's own menus, the frame and the document's controller.
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "Shared/options/options.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/control/controller.h"
#include "editor/control/controllerframe.h"
#include "editor/control/settingsdialogs_ui.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"

#include "Shared/htmlview/htmlprovider_ui.h"
#include "editor/section/sectionpanes_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/frameaccess_ui.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/runtime/appcontext.h"

namespace
{
// Gives null while no controller exists, and the settings dialogs opened below receive that null
// as it is.
zcControllerFrame* ControllerFrame()
{
    return zGetController() ? zGetController()->GetFrame() : nullptr;
}
}  // namespace

void CSection::BindCommands()
{
    Bind(wxEVT_MENU, &CSection::OnCommand, this, 12405);
    // The two-number form binds an inclusive id range. 12406 lies between the bindings and is not
    // bound here, and neither are the 26xxx ids that DoCommand2 handles.
    Bind(wxEVT_MENU, &CSection::OnCommand, this, 12407, 12418);
    Bind(wxEVT_MENU, &CSection::OnCommand, this, 12265, 12285);
    BindEntryCommands();
}

void CSection::OnCommand(wxCommandEvent& event)
{
    zcDebugInfo scope("CSection::OnCommand");
    DoCommand2(static_cast<unsigned>(event.GetId()));
}

void CSection::NotInThisVersion(const wxString& what) const
{
    if (CFrameWindow* frame = zGetFrame())
        frame->SayNotAvailable(what);
    else
        moLog(L"%ls: not available in this version", what.wc_str());
}

void CSection::DoCommand1(int kind)
{
    zcDebugInfo scope("CSection::DoCommand1");
    switch (kind)
    {
    case 0:
        m_pEntries->SelectNextFilterMatch(GetCurrentFilter(), true);
        break;
    case 1:
        if (wxTheClipboard->Open())
        {
            // The clipboard takes ownership of the data object, so it must not be deleted here.
            // When Open fails, no object is made and the clipboard keeps its content.
            wxTheClipboard->SetData(new wxTextDataObject(m_pEntries->GetModel().GetListText()));
            wxTheClipboard->Close();
        }
        break;
    case 3:
        if (m_pSelectedEntry)
        {
            zcDebugContext context(L"zCMD_COPY_ENTRY_XML");
            zcLog::LogStr("zCMD_COPY_ENTRY_XML");
            // The XML is built before the clipboard is opened, so other programs are not locked
            // out of the clipboard while a large entry is written out.
            const std::wstring xml = m_pSelectedEntry->GenerateXML(true, false, true);
            if (wxTheClipboard->Open())
            {
                wxTheClipboard->SetData(new wxTextDataObject(xml));
                wxTheClipboard->Close();
            }
        }
        break;
    case 5:
#ifndef ZD_READER
        PasteCorpusExamples();
#endif
        break;
    default:
        break;
    }
}

void CSection::DoCommand2(unsigned id)
{
    zcDebugInfo scope("CSection::DoCommand2");
    zcLog::LogStr("CSection::DoCommand2");
    // Entry commands get the first look: an id that DoEntryCommand claims never reaches the ranges
    // and cases below, so a new case here must use an id it does not claim.
    if (DoEntryCommand(id))
        return;
    zcOptions* options = zGetOptions();
    // Stores the arrow and only flags the preview as stale; nothing is redrawn at this point.
    auto arrow = [&](const wchar_t* text) {
        options->SetString(L"/TermDisplay", L"ReferenceArrowString", text);
        m_bRefreshPreview = true;
    };
    // The quick filters are numbered from zero by their offset in the id range: 12265 runs filter
    // 0 and 12285 runs filter 20.
    if (id >= 12265 && id <= 12285)
    {
        DoQuickFilter(static_cast<int>(id) - 12265);
        return;
    }
    switch (id)
    {
    case 12405:
        Preview_TerminologySynonymsAsXRefs();
        break;
    case 12407:
        arrow(L" \u2192 ");
        break;
    case 12408:
        arrow(L" \u21D2 ");
        break;
    case 12409:
        arrow(L" \u21E8 ");
        break;
    case 12410:
        // A modal dialog would wait forever in a run without a user. After the dialog the preview
        // is flagged whatever button closed it.
        if (!zApp()->GetNoUserInteraction())
        {
            CDlgProperties dialog(this, options, L"Terminology Display Settings", L"/TermDisplay", L"", L"");
            dialog.ShowModal();
            m_bRefreshPreview = true;
        }
        break;
    case 12411:
        Preview_TerminologyToggleColumnsMode();
        break;
    case 12412:
        // The global is flipped first and then written to the options, so the running value and
        // the stored one agree.
        g_bShowSenseNumbersIfAllSensesReferenced = !g_bShowSenseNumbersIfAllSensesReferenced;
        options->SetBool(L"/Output", L"ShowSenseNumbersIfAllSensesReferenced", g_bShowSenseNumbersIfAllSensesReferenced);
        m_bRefreshPreview = true;
        break;
    case 12413:
#ifndef ZD_READER
        zPreview_SettingsDialog(ControllerFrame());
#endif
        break;
    case 12414:
    case 12415:
        // Both ids reach the preview as a script method without arguments; the id picks just the
        // method name.
        ICallMethod_Preview(id == 12414 ? "toggle_show_timestamps" : "toggle_show_usernames", {});
        break;
    case 12416:
        Preview_Print();
        break;
    case 12417:
        zTreeViewSettingsDialog(ControllerFrame());
        break;
    case 12418:
#ifndef ZD_READER
        zAttributesWindowSettingsDialog(ControllerFrame());
#endif
        break;
    case 26072:
        zLogUsage("cmd,View_TreeView");
        // The tree is made on demand, filled and laid out before it can take the focus. The second
        // test is needed because TreeCreate may leave m_pTree null.
        if (!m_pTree)
        {
            TreeCreate();
            RecreateLemmaTree();
            UpdateLayout();
        }
        if (m_pTree)
            m_pTree->SetFocus();
        break;
    case 26034:
        ToggleTagSelectedEntry();
        break;
    case 26048:
        ViewTagged();
        break;
    case 26073:
        zLogUsage("cmd,View_FocusPreview");
        if (m_pPreview && m_pPreview->GetWindow())
            m_pPreview->GetWindow()->SetFocus();
        break;
    default:
        break;
    }
}
