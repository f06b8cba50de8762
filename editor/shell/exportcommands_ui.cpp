// The main frame's export commands: Export and Export entry items, export by name or tag.
#include "editor/shell/framewindow_ui.h"

#include <wx/msgdlg.h>
#include <wx/notebook.h>

#include <memory>
#include <set>

#include "Shared/controls/windowposition_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "Shared/localisation/translate.h"
#include "Shared/usagelog/usagelog.h"
#include "Shared/text/windowtext_ui.h"
#include "Shared/fieldlist/fieldlist_ui.h"
#include "editor/formats/exportdialogsettings.h"
#include "editor/formats/exportoptionsdialog_ui.h"
#include "editor/formats/exportpanels_ui.h"
#include "editor/publishing/onlineexport_ui.h"
#include "editor/publishing/onlineexporter.h"
#include "editor/publishing/onlineoptions_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/exportcommands.h"
#include "editor/shell/formattedexports.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/frameinterface.h"
#include "editor/shell/registration.h"
#include "editor/shell/sectionwindow_ui.h"
#include "platform/progressdialog_ui.h"
#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/export/exportrecords.h"
#include "quendle/export/xmlexportoptions.h"
#include "quendle/io/exportoptions.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/properties.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/path.h"
#include "platform/filedialogs_ui.h"

namespace {

/// The file dialog asked about the target only: the other files of a split export that exist
/// are replaced only when the user says so.
bool ConfirmReplacingParts(wxWindow* parent, const std::vector<std::wstring>& parts)
{
    std::wstring existing;
    int count = 0;
    // Only files that exist raise the count, which runs on past ten while the list of names stops
    // there: with 13 existing parts the box shows ten names and then the "..." line; with exactly
    // ten there is no "...".
    for (const std::wstring& p : parts)
        if (zFileExists(p) && ++count <= 10)
            existing += L"\n" + p;
    if (count == 0)
        return true;
    if (count > 10)
        existing += L"\n...";
    // No is the default button, and an answer other than wxYES makes DoExport give up before the
    // export runs.
    return zMessageBox(zTranslate("EXPORT_REPLACE_FILES") + existing, zTranslate("MESSAGETITLE_CONFIRM"),
                       wxYES_NO | wxNO_DEFAULT | wxICON_WARNING | wxCENTRE, parent) == wxYES;
}

/// What the open section windows give an export, read now (before any dialog).
std::vector<zsSectionWindowExportSettings> SectionWindowExportSettings(const CFrameWindow& frame, zcDocument* doc)
{
    std::vector<zsSectionWindowExportSettings> out;
    // A null document ends the loop at once and gives an empty list.
    for (int s = 0; doc && s < doc->GetNumSections(); ++s) {
        CSectionWindow* window = frame.FindSectionWindowForNode(doc->GetSection(s));
        // Skipped sections leave no gap in the list, so an element's position says nothing about
        // its section; `nSection` carries the index. With windows on sections 0 and 2 only, the
        // second element is for section 2.
        if (!window || !window->IsLanguageSection())
            continue;
        const zsFormatSettings format = window->GetFormatSettings();
        zsSectionWindowExportSettings w;
        w.nSection = s;
        w.bNotes = format.exportOptions.bNotes;
        w.nRefLabelSet = format.nReferenceLabelSet;
        w.mapListLabelSets = format.mapLabelSets;
        w.pSortBy = window->GetSortByAttribute();
        out.push_back(std::move(w));
    }
    return out;
}

/// The sections whose window is still open.
std::set<int> SectionsWithWindows(const CFrameWindow& frame, zcDocument* doc)
{
    // Uses the same window test as SectionWindowExportSettings. If the two tests differed,
    // zDropClosedSectionWindows would drop settings of windows that are still open, or keep some
    // it should drop.
    std::set<int> open;
    for (int s = 0; doc && s < doc->GetNumSections(); ++s)
        if (CSectionWindow* window = frame.FindSectionWindowForNode(doc->GetSection(s)); window && window->IsLanguageSection())
            open.insert(s);
    return open;
}

}  // namespace

// The one path behind the menu handlers and the by-name and by-tag calls: collect the options,
// load the document, settle the target, run. An empty `givenTarget` means the target is asked for,
// or made from defaults when nobody is there to answer. The result is true only after a completed
// run; refusal, cancelling and failure all give false.
bool CFrameWindow::DoExport(const zGUID& guid, const std::wstring& givenTarget)
{
#ifdef ZD_READER
    return false;
#else
    zLogUsage("ui,CFrameWindow::DoExport");
    zcDebugInfo trace("DoExport");
    // Both globals are used without another null check from here on.
    if (ZSOFTASSERT(g_pDoc != nullptr, "GetDoc()!=NULL") || !g_pIORegistry)
        return false;
    // Lives until the function returns, so it spans the dialogs, the load and the run itself.
    zcBackgroundProcessingLocker background;
    // The export asks for a LoadAll of its own further down, so it does not start in the middle of
    // one.
    if (g_bInRequestLoad) {
        moLog("Abandoning OnFileIO_Export as we are in the middle of a LoadAll and can't abandon it safely");
        return false;
    }
    // Checked before the dialog block, which writes to the stored settings.
    if (!zUserCanExport()) {
        moLogVisibleWarning("Export: Insufficient privileges to export; contact your project administrator to ensure "
                            "you have sufficient privileges. If that still fails, please contact technical support.");
        return false;
    }
    const int flags = g_pIORegistry->GetIOFlags(guid);
    const std::wstring tag = g_pIORegistry->GetIOTag(guid);
    const std::wstring name = g_pIORegistry->GetIOName(guid);
    // Decides two things below: a single-entry export takes the stored options instead of opening
    // the dialog, and it does not load the whole document.
    const bool singleEntry = (flags & IOFLAG_EXPORTENTRY) != 0;

    SExportOptions options;
    // Kept for the whole function: it also sets how the notes box opens and supplies the index
    // exporter's sort-by attributes.
    const std::vector<zsSectionWindowExportSettings> windows = SectionWindowExportSettings(*this, g_pDoc);
    zApplySectionWindowSettings(options, windows);
    zPrepareExportOptions(options, g_pDoc, g_Options.m_bShowAll,
                          g_pnUseHtmlProviderTempWorkaround ? *g_pnUseHtmlProviderTempWorkaround : 2);
    // The exporter's own record, edited by its page of the options dialog.
    std::unique_ptr<zsHTMLExportOptions> html;
    // The records are owned at function scope because `record` is a bare pointer to one of them,
    // and zRunExport receives it after the dialog block has ended. Moving an owner into its branch
    // would leave that pointer dangling.
    std::unique_ptr<zsRTFOptions> rtf;
    std::unique_ptr<zsXMLExportOptions> xml;
    std::unique_ptr<zsTextExportOptions> text;
    std::unique_ptr<zsIndexExportOptions> index;
    std::unique_ptr<SOnlineExportOptions> online;
    // Stays null for single-entry exports and for exporters that have no record below.
    void* record = nullptr;
    if (singleEntry) {
        zApplyStoredExportOptions(options, *zGetOptions());
    } else {
        const int height = zDefaultWindowHeight(0.76, 450);
        CDlgExportOptions dialog(&options, g_pDoc, guid, this, wxSize(zDefaultWindowWidth(0.76, 450, 1.4333333333333333), height),
                                 name, zExportNote(tag));
        zEnsureWindowPositionPositive(&dialog);
        // The notes box opens as the section windows show notes.
        if (!windows.empty())
            dialog.SetNotes(options.bNotes);
        // Read after SetNotes because zApplyExportDialogNotes compares the final choice with it.
        // An earlier value could differ from what the user saw, so an untouched box would count as
        // changed and the sections would lose their own notes choices.
        const bool notesOpenedWith = dialog.m_ExportOptions.bNotes;
        // Lists the pages for the OnOK calls only; they are children of the dialog's notebook,
        // which destroys them.
        std::vector<CExportPanel*> pages;
        if (guid == zStringToGUID(HTMLEXPORTER_GUID_TEXT)) {
            html = std::make_unique<zsHTMLExportOptions>(zHTMLExportRecord(*zGetOptions()));
            pages.push_back(new CHTMLOptions(dialog.m_pNotebook, html.get()));
            dialog.AddPage(pages.back(), zTranslate("EXPORTHTML_OPTIONS_TAB"));
            record = html.get();
        } else if (guid == zStringToGUID(RTFEXPORTER_GUID_TEXT)) {
            // The cast gives null when the application context is of another type, and the RTF
            // record is then built without an index-by attribute.
            auto* context = dynamic_cast<zcZedraAppContext*>(zApp());
            rtf = std::make_unique<zsRTFOptions>(
                zRTFExportRecord(g_pDoc, *zGetOptions(), context ? context->GetIndexByAttribute() : nullptr));
            pages.push_back(new CRTFOptions(dialog.m_pNotebook, rtf.get()));
            dialog.AddPage(pages.back(), zTranslate("EXPORTRTF_OPTIONS_TAB"));
            record = rtf.get();
        } else if (guid == zStringToGUID(XMLEXPORTER_GUID_TEXT)) {
            xml = std::make_unique<zsXMLExportOptions>();
            pages.push_back(new CXMLOptions(dialog.m_pNotebook, xml.get()));
            dialog.AddPage(pages.back(), zTranslate("EXPORTXML_OPTIONS_TAB"));
            record = xml.get();
        } else if (tag == L"online") {
            // The settings, then the document's profile for the current style set (written back
            // into the settings before the dialog opens).
            online = std::make_unique<SOnlineExportOptions>();
            // The settings go in first so that the profile's values win; in the other order the
            // settings would overwrite the profile.
            zOnlineRecordFromSettings(*zGetOptions(), *online);
            const zcStyles* current = g_pDoc->GetCurrentStyles();
            // Building a std::wstring from a null pointer is undefined, so missing styles or a
            // missing name become an empty text.
            const std::wstring styleSet = current && current->GetName() ? current->GetName() : L"";
            if (const zcProperties* props = g_pDoc->GetProperties())
                zApplyOnlineProfile(*props, zChooseOnlineProfile(*props, styleSet), *online, *zGetOptions());
            pages.push_back(new COnlineExportOptions(dialog.m_pNotebook, online.get(), g_pDoc));
            dialog.AddPage(pages.back(), L"Online export options");
            record = online.get();
        }
        // In an unattended run the dialog is built but not shown, and the steps after it still
        // run, so the records are filled along the same path. Cancelling returns before
        // SaveOptions and the pages' OnOK.
        if (!zNoUserInteraction() && dialog.ShowModal() != CDlgExportOptions::ID_OK)
            return false;
        dialog.SaveOptions();
        for (CExportPanel* page : pages)
            page->OnOK();
        // The text exporter has no page here. Its record is made after SaveOptions and OnOK, so it
        // reads the settings as the dialog left them.
        if (guid == zStringToGUID(TEXTEXPORTER_GUID_TEXT)) {
            text = std::make_unique<zsTextExportOptions>();
            text->bAllStyleSets = zGetOptions()->GetBool(L"/Exporters/Options", L"ExportAllStyleSets", false);
            record = text.get();
        }
        if (guid == zStringToGUID(INDEXEXPORTER_GUID_TEXT)) {
            // Uses the window list read before the dialog opened, so it may still name windows
            // closed since; the drop step below removes those.
            index = std::make_unique<zsIndexExportOptions>(zIndexExportRecord(g_pDoc->GetNumSections(), windows));
            record = index.get();
        }
        // Must come before the next three steps, which all edit `options`; a later assignment
        // would wipe out their work.
        options = dialog.m_ExportOptions;
        // Say section 0 shows notes and section 1 does not: the box opens checked. Left alone,
        // section 0 exports notes and section 1 does not; unchecked, neither does.
        zApplyExportDialogNotes(options, notesOpenedWith);
        // Has to happen inside this block, because the field list belongs to the dialog, which is
        // destroyed at its end.
        zExcludesFromFieldRows(dialog.m_pFieldList->m_Items, options);
        // A window closed while the dialog was open gives nothing.
        zDropClosedSectionWindows(options, index.get(), SectionsWithWindows(*this, g_pDoc));
    }
    moLog("EXPORT: USE FILTER: %s", options.bUseFilter ? "ON" : "OFF");
    // Any result but 1 stops the export, before the user is asked for a target.
    if (!singleEntry && zRequestLoadAll(nullptr, true, nullptr, nullptr) != 1)
        return false;

    std::wstring target = givenTarget;
    // Formatted and raw XML ask for their own files and folders when attended.
    const bool choosesItsFiles = zExporterChoosesItsFiles(tag);
    if (target.empty() && choosesItsFiles && zNoUserInteraction()) {
        zcDictionary* dict = g_pDoc->GetDictionary();
        const std::wstring title = dict && dict->GetDatabaseName() ? dict->GetDatabaseName() : L"";
        // The tree exports get a target without an extension: for the title "Lexicon" it is
        // "<folder>/Lexicon", while the other exporters here get their extension added.
        const bool folder = tag == L"xml_tree" || tag == L"xml_tree_entry";
        target = zDefaultExportTarget(GetDefaultAppDocumentsFolder(), title, folder ? L"" : zExportFileExtension(tag));
    }
    if (target.empty() && !choosesItsFiles) {
        const bool procedure = g_pIORegistry->IsProcExporter(guid);
        // Export procedures and the Zedra file format need a file path; for other sources the
        // registry selects the data source and fills in `target`.
        if (procedure || guid == zZedraFileGUID()) {
            const std::wstring ext = zExportFileExtension(tag);
            zcDictionary* dict = g_pDoc->GetDictionary();
            const std::wstring title = dict && dict->GetDatabaseName() ? dict->GetDatabaseName() : L"";
            if (zNoUserInteraction()) {
                target = zDefaultExportTarget(GetDefaultAppDocumentsFolder(), title, ext);
            } else {
                // The filter is a description and a pattern split by a bar: the name "Text" with
                // ".txt" gives "Text (*.txt)|*.txt".
                const std::wstring filter = guid == zZedraFileGUID()
                                                ? zTranslate("FILETYPE_ZEDRA") + L" (*.zddict)|*.zddict"
                                                : name + L" (*" + ext + L")|*" + ext;
                target = zDlgFileSave(wxString(filter).ToStdWstring(), g_Options.m_sProjectFolder,
                                      wxString(title + ext).ToStdWstring(), {}, this);
                if (target.empty())
                    return false;
            }
        } else if (!g_pIORegistry->SelectDatasource(guid, target)) {
            return false;
        }
    }
    // Catches a source selection that succeeded but left the target empty. Exporters that choose
    // their own files may go on without one.
    if (target.empty() && !choosesItsFiles)
        return false;
    // An unattended run skips the question, as nobody could answer it.
    if (!zNoUserInteraction() && !ConfirmReplacingParts(this, zExportPartFiles(g_pDoc, tag, target, options, record)))
        return false;

    int result = -1;
    std::vector<std::wstring> errors;
    // Exporters that walk the entries report to this dialog and stop at its Cancel, keeping
    // the file that was there before.
    zcProgressDialog progress(this, zTranslate("DOC_SAVING"), zTranslate("EXPORT_EXPORTING"),
                              zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL | zPROGRESS_SMOOTH | zPROGRESS_REMAINING_TIME);
    // Points at a local dialog, so it is set for the run only and cleared straight afterwards.
    options.pProgress = &progress;
    // Replaces a shared setting. Nothing may return between here and the call that puts the
    // previous one back, or this one would stay installed.
    zcOnlineExportUI* previousUI = zSetOnlineExportUI(&zWindowOnlineExportUI());
    // The braces fill zsExportRun by position, so a change in the order of its fields must be
    // matched here.
    result = zRunExport({g_pIORegistry, guid, g_pDoc, zApp()->GetCurrentIO(), target, &options, record}, &errors);
    zSetOnlineExportUI(previousUI);
    options.pProgress = nullptr;
    progress.Done();
    for (const std::wstring& e : errors)
        moLog(L"Export: %ls", e.c_str());
    // Tested before the failure check, so a cancelled run that returns a negative result shows no
    // error box. Zero means cancelled only for exporters that choose their own files; for the
    // others it counts as success.
    if (progress.WasCancelled() || (choosesItsFiles && result == 0) || result == zIO_SAVE_CANCELLED) {
        moLog(L"Export cancelled: %ls", target.c_str());
        return false;
    }
    if (result < 0) {
        moLog(L"Export failed: %ls", target.c_str());
        std::wstring text = zTranslate("DOC_EXPORT_FAILED");
        for (const std::wstring& e : errors)
            text += L"\n" + e;
        ShowDocumentMessage(text, "MESSAGETITLE_ERROR", wxICON_ERROR);
        return false;
    }
    moLog(L"Export written: %ls", target.c_str());
    return true;
#endif
}

// An empty `target` makes DoExport settle it as for a menu command.
bool CFrameWindow::DoExportByIOName(const std::wstring& name, const std::wstring& target)
{
    zcDebugInfo trace("CFrameWindow::DoExportByIOName");
    moLog("CFrameWindow::DoExportByIOName");
    // Holds a usable value only once the lookup has succeeded; the failure path returns without
    // reading it.
    zGUID guid;
    if (!g_pIORegistry || !zFindIOByName(*g_pIORegistry, name, guid, zExportIOFlags()))
        return false;
    return DoExport(guid, target);
}

bool CFrameWindow::DoExportByIOTag(const std::wstring& tag, const std::wstring& target)
{
    zcDebugInfo trace("CFrameWindow::DoExportByIOTag");
    moLog("CFrameWindow::DoExportByIOTag");
    zGUID guid;
    if (!g_pIORegistry || !zFindIOByTag(*g_pIORegistry, tag, guid, zExportIOFlags()))
        return false;
    return DoExport(guid, target);
}

void CFrameWindow::OnFileIO_Export(wxCommandEvent& event)
{
    zLogUsage("ui,CFrameWindow::OnFileIO_Export");
    zcDebugInfo trace("Export");
    if (!g_pIORegistry)
        return;
    // The menu ids run in registry order: ID_IO_EXPORT_FIRST + 3 stands for the source at index 3.
    // A menu built in another order would start the wrong exporter.
    const zGUID guid = g_pIORegistry->GetIOType(event.GetId() - ID_IO_EXPORT_FIRST);
    moLog(L"Frm: OnFileIO_Export: %ls", g_pIORegistry->GetIOName(guid).c_str());
    DoExport(guid);
}

void CFrameWindow::OnFileIO_ExportEntry(wxCommandEvent& event)
{
    zLogUsage("ui,CFrameWindow::OnFileIO_ExportEntry");
    zcDebugInfo trace("ExportEntry");
    if (!g_pIORegistry)
        return;
    // Same mapping with its own id range. DoExport does not learn which handler called it; the
    // source's flags alone make it a single-entry export.
    const zGUID guid = g_pIORegistry->GetIOType(event.GetId() - ID_IO_EXPORTENTRY_FIRST);
    moLog(L"Frm: OnFileIO_ExportEntry: %ls", g_pIORegistry->GetIOName(guid).c_str());
    DoExport(guid);
}
