// The section window's preview configuration menu and the terminology display toggles it offers.
#include "editor/section/section_ui.h"

#include <wx/menu.h>

#include "Shared/editing/editgate.h"
#include "Shared/htmlview/entryhtml.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/menus/menus_ui.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "editor/control/controller.h"
#include "editor/control/doccontroller.h"
#include "editor/preview/configmenu.h"
#include "editor/preview/previewareactrl_ui.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/frameinterface.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/io/exporter.h"
#include "quendle/io/exportoptions.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/interface.h"
#include "quendle/runtime/properties.h"

namespace {

// Wraps the registry's member call in a plain function, so that its address can be handed to
// zToggleColumnsExporterID.
bool ExporterIDValid(int id)
{
    return g_FormattedExporterRegistry.IsValidExporterID(id);
}

void RefreshAllPreviews()
{
    if (CController* controller = zGetController())
        controller->RefreshAllPreviewWindows();
}

}  // namespace

// Works in three steps: the current switches are copied into a plain state struct,
// zBuildPreviewConfigMenu decides from it which items exist, and the rest turns those items into a
// wxMenu and shows it. A new item therefore needs its state set here and its entry made there.
void CSection::Preview_ConfigMenu()
{
    moLog("CSection::Preview_ConfigMenu");
    if (zNoUserInteraction())
        return;
    zcOptions* options = zGetOptions();
    zsConfigMenuState s;
#ifdef ZD_READER
    s.bReader = true;
#endif
    s.bSpellcheckOn = g_bSpellcheckOn;
    s.bTermbase = m_bTermDocument;
    s.bSynonymsAsXRefs = g_bTermSynonymsAsXRefs;
    s.bColumnsMode = g_idCurrentFormattedExporter == 1;
    s.bHasFormatPanel = m_pFormatPanel != nullptr;
    // PreviewFormat is asked only when there is a preview host; without one both marks are off.
    s.bShowTimestamps = m_pPreviewHost && PreviewFormat().bTimestamps;
    s.bShowUsernames = m_pPreviewHost && PreviewFormat().bUsernames;
    s.bPreviewSelectedOnly = g_Options.m_bPreviewSelectedOnly;
    s.bShowAll = g_Options.m_bShowAll;
    s.bPreviewAllStyleSets = g_Options.m_bPreviewAllStyleSets;
    s.bSmartAndEditPreview = g_bSmartPreview && g_bEditInPreview;
    s.bNoPreviewHighlights = options && options->GetBool(L"/Preview", L"NoPreviewHighlights", false);
    s.bPreviewXML = PreviewXMLViewShown();
    s.bShowMaskedEntries = SExportOptions::bShowMaskedEntries;
    s.bShowSenseNumbers = g_bShowSenseNumbersIfAllSensesReferenced;
    zcDictionary* dict = m_pDoc ? m_pDoc->GetDictionary() : nullptr;
    s.nNumSections = dict ? dict->GetNumLanguages() : 0;
    s.bWebView = m_pPreview && m_pPreview->SupportsScripts();
    s.bAdministration = zUserMayUseAdministrationSwitches(m_pDoc);
    s.bShowBenchmarkInfo = g_bShowBenchmarkInfo;
    s.bShowDebugInfo = g_bShowDebugInfo;
    s.bRepairDupIDsOnSave = g_bRepairDupIDsOnSave;
    s.bAllowAddChildWithNoChildRelation = zsSuperuserSettings::bAllowAddChildWithNoChildRelation;
    s.bNoUpdateTimestamps = g_bAdminNoUpdateTimestamps;
    s.bEditEventsSuspended = zsSuperuserSettings::EditEventsSuspended();
    const std::vector<zsConfigMenuItem> items = zBuildPreviewConfigMenu(s);
    if (items.empty())
        return;

    // The helper is pushed onto the window's handler chain so that it sees the menu's events
    // before the window does. It has to stay alive and pushed until the popup has returned.
    auto* helper = new zcMenuHelper;
    PushEventHandler(helper);
    wxMenu menu;
    const std::wstring images = g_sDataPath + L"/Images/";
    zcInterface* controller = zcInterfaceRegistry::FindNamedInterface("controller");
    std::vector<zsCommandNode> pending;
    // Command items are collected and created as a batch. Flushing before each other kind of item
    // keeps the order: command A, command B, separator, command C gives the batch A and B, then
    // the separator, then the batch C.
    auto flushNodes = [&] {
        if (!pending.empty())
            zCreateCommandMenuItems2(&menu, pending, helper);
        pending.clear();
    };
    // A std::function rather than auto, because the lambda calls itself for the children of a
    // submenu.
    std::function<void(wxMenu*, const zsConfigMenuItem&)> append = [&](wxMenu* target, const zsConfigMenuItem& i) {
        switch (i.eKind) {
        case zsConfigMenuItem::SEPARATOR:
            target->AppendSeparator();
            break;
        case zsConfigMenuItem::SUBMENU: {
            auto* sub = new wxMenu;
            for (const zsConfigMenuItem& child : i.aSubmenu)
                append(sub, child);
            // Appending hands the submenu to its parent menu, which deletes it.
            target->Append(i.nID, i.sLabel, sub, i.sHelp);
            break;
        }
        case zsConfigMenuItem::ITEM:
        case zsConfigMenuItem::CHECK: {
            // A data image is a file name below the images folder and gets that path in front;
            // another name is passed on unchanged. An empty name stays empty, so that the bare
            // folder path is never taken for an image.
            const std::wstring image = i.sImage.empty() ? std::wstring() : i.bDataImage ? images + i.sImage : i.sImage;
            const std::wstring checked =
                i.sCheckedImage.empty() ? std::wstring() : i.bDataImage ? images + i.sCheckedImage : i.sCheckedImage;
            wxMenuItem* item = zAppendMenuItemWithBitmapStd(
                target, i.nID, i.sLabel, i.sHelp, image, i.eKind == zsConfigMenuItem::CHECK ? wxITEM_CHECK : wxITEM_NORMAL,
                checked);
            // Check may be called only on a checkable item that already belongs to a menu, hence
            // after the append and with the kind tested again.
            if (item && i.eKind == zsConfigMenuItem::CHECK)
                item->Check(i.bChecked);
            break;
        }
        case zsConfigMenuItem::COMMAND:
            break;
        }
    };
    for (const zsConfigMenuItem& i : items) {
        if (i.eKind != zsConfigMenuItem::COMMAND) {
            flushNodes();
            append(&menu, i);
            continue;
        }
        zsCommandNode node;
        node.m_sLabel = i.sLabel;
        node.m_bVariantCall = i.bVariantCall;
        // The check state travels as the text "t" or "f" in the node's properties, not as a bool.
        node.m_Properties[L"checked"] = i.bChecked ? L"t" : L"f";
        // Controller commands carry the interface and a method name; the others become a callback
        // into this section's SectionCommand, which reports an unhandled method to the user
        // through the frame.
        if (i.eTarget == CMT_CONTROLLER) {
            node.m_pInterface = controller;
            node.m_sMethod = i.sMethod;
        } else {
            // Copied into the callback, so that it does not depend on the loop's reference to the
            // item.
            const std::string method = i.sMethod;
            node.m_pfnCallback = [this, method] {
                if (!SectionCommand(method, {}))
                    if (CFrameWindow* frame = zGetFrame())
                        frame->SayNotAvailable(wxString::FromUTF8(method));
            };
        }
        pending.push_back(std::move(node));
    }
    // Commands at the end of the list have no later item to flush them.
    flushNodes();
    // PopupMenu returns once the menu is closed. Then the helper is taken off the handler chain,
    // and only after that deleted; deleting it first would leave the window with a dangling
    // handler.
    PopupMenu(&menu);
    PopEventHandler();
    delete helper;
}

void CSection::Preview_TerminologySynonymsAsXRefs()
{
    moLog("CSection::Preview_TerminologySynonymsAsXRefs");
    // The global takes effect even without options; then the choice lasts just for this run. The
    // previews are redrawn last, after the new value is in place.
    g_bTermSynonymsAsXRefs = !g_bTermSynonymsAsXRefs;
    if (zcOptions* options = zGetOptions())
        options->SetBool(L"/TermDisplay", L"SynonymsAsXRefs", g_bTermSynonymsAsXRefs);
    RefreshAllPreviews();
}

void CSection::Preview_TerminologyToggleColumnsMode()
{
    moLog("CSection::Preview_TerminologyToggleColumnsMode");
    // The next exporter id is computed from the current one, the kind of document and a check
    // whether an id is registered.
    g_idCurrentFormattedExporter = zToggleColumnsExporterID(g_idCurrentFormattedExporter, m_bTermDocument, &ExporterIDValid);
    RefreshAllPreviews();
    // The window that asked shows the new mode even when the controller does not list it.
    RefreshPreview();
}

// Returns true when the method was handled. Any name but toggle_columns_mode gives false, so the
// caller can try elsewhere.
bool CSection::GenericCommandExperimentDo_Layout(const std::wstring& method)
{
    moLog(L"CSection::GenericCommandExperimentDo_Layout(%ls)", method.c_str());
    if (method != L"toggle_columns_mode")
        return false;
    Preview_TerminologyToggleColumnsMode();
    return true;
}

void CSection::ReinitializePreviewArea()
{
    moLog("CSection::ReinitializePreviewArea");
    // The area's objects are cleared just for a language section, while the redraw follows in
    // either case.
    if (m_pPreviewArea && m_bLanguageSection)
        m_pPreviewArea->ClearAllObjects();
    RefreshPreview();
}

void CSection::ShowDefaultPreviewPage()
{
    if (m_pPreview)
        ShowPreviewPage(CreatePreviewHtml(false));
}
