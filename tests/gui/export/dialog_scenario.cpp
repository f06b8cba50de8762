// The export options dialog in the real editor, driven as a user drives it: File > Export items
// sent as the menu sends them, the dialog's boxes, tabs and radio buttons clicked with the
// pointer, OK and Cancel clicked; the file dialogs that follow are answered by the test script
// (dialog.sh), which types the path this scenario asks for. Each step prints one line.
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "Shared/editing/structure.h"
#include "Shared/options/options.h"
#include "editor/formats/csvexport.h"
#include "editor/formats/exportoptionsdialog_ui.h"
#include "editor/formats/exportpanels_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/registration.h"
#include "editor/structure/lists.h"
#include "quendle/base/globals.h"
#include "quendle/io/exportoptions.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/announce.h"
#include "quendle/model/filter.h"
#include "quendle/model/mask.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/interface.h"
#include "quendle/runtime/variant.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/export/exportdialogdriver_ui.h"

namespace fs = std::filesystem;

namespace {
using namespace zdgui;

// Passes the entries whose headword starts with "a".
struct zcInitialA : zcFilter
{
    const zGUID& GetGUID() const override
    {
        static zGUID g{};
        return g;
    }
    bool Pass(zcNode* node, std::vector<zsHighlight>*) override
    {
        return static_cast<zcEntry*>(node)->GetLemmaSignL().rfind(L'a', 0) == 0;
    }
    std::wstring GetFilterString() override { return L"initial a"; }
    bool RequiresLoadedEntries() override { return false; }
};

/// Clicks the notebook's tab of page `page` (found along the tab strip with the notebook's
/// hit test); false when no point of the strip belongs to it.
bool ClickTab(wxNotebook* book, size_t page)
{
    const wxSize size = book->GetClientSize();
    for (int y = 4; y < 60 && y < size.y; y += 4)
        for (int x = 4; x < size.x; x += 6) {
            long flags = 0;
            if (book->HitTest(wxPoint(x, y), &flags) == (int)page) {
                for (int attempt = 0; attempt < 3 && book->GetSelection() != (int)page; ++attempt) {
                    ClickAt(book->ClientToScreen(wxPoint(x, y)));
                    SettleUntil([&] { return book->GetSelection() == (int)page; }, 100);
                }
                return book->GetSelection() == (int)page;
            }
        }
    return false;
}

/// Clicks the radio box's button `item`, found with the box's hit test; false when none of its
/// points belongs to the item.
bool ClickRadio(wxRadioBox* box, int item)
{
    const wxSize size = box->GetSize();
    for (int y = 2; y < size.y; y += 3)
        for (int x = 2; x < size.x / 2; x += 3) {
            const wxPoint screen = box->ClientToScreen(wxPoint(x, y));
            if (box->GetItemFromPoint(wxPoint(x, y)) == item || box->GetItemFromPoint(screen) == item) {
                for (int attempt = 0; attempt < 3 && box->GetSelection() != item; ++attempt) {
                    ClickAt(screen);
                    SettleUntil([&] { return box->GetSelection() == item; }, 100);
                }
                return box->GetSelection() == item;
            }
        }
    return false;
}

int Index(const wchar_t* guid)
{
    for (unsigned i = 0; g_pIORegistry && i < g_pIORegistry->GetNumIO(); ++i)
        if (g_pIORegistry->GetIOType((int)i) == zStringToGUID(guid))
            return (int)i;
    return -1;
}

std::string Read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool Ticked(wxWindow* parent, int id)
{
    auto* box = dynamic_cast<wxCheckBox*>(parent->FindWindow(id));
    return box && box->GetValue();
}

/// Clicks the check box and waits (bounded) until the click has turned it over. The first
/// dialog of a run under the bare virtual display may lose a click before it takes the pointer:
/// the click is given again, at most three times, as a user would.
void ClickBox(wxWindow* dialog, int id)
{
    auto* box = dynamic_cast<wxCheckBox*>(dialog->FindWindow(id));
    if (!box)
        return;
    const bool before = box->GetValue();
    for (int attempt = 0; attempt < 3 && box->GetValue() == before; ++attempt) {
        ClickCentre(box);
        SettleUntil([&] { return box->GetValue() != before; }, 100);
    }
}

/// Gives the first entry of the first section whose headword starts with "a" (one the scenario's
/// filter passes) the value "hidden" of a new list attribute, masked in the current style set.
/// The entry, or null when the structure refused a step.
zcEntry* MaskOneEntry(zcDocument* doc)
{
    zcLanguage* first = doc->GetDictionary()->GetLanguage(0);
    zcEntry* entry = nullptr;
    for (int i = 0; !entry && i < first->GetNumEntries(); ++i)
        if (first->GetEntry(i)->GetLemmaSignL().rfind(L'a', 0) == 0)
            entry = first->GetEntry(i);
    zcAttrList* list = zDTDAddList(doc, L"edition");
    if (!entry || !list || zListAddItems(doc, list, 0, L"shown%nhidden") < 0 || list->GetNumItems() != 2)
        return nullptr;
    {
        zcDocumentWriteLock lock(doc);
        zcAttribute* attr = zAddAttribute(doc, doc->GetDTD()->GetElementByID(ELEMID_ENTRY), L"edition", ATTR_LIST,
                                          ATTRDEF_IMPLIED, L"");
        if (!attr)
            return nullptr;
        attr->SetList(list);
        entry->SetAttributeListID(attr, static_cast<unsigned>(list->GetItemID(1)));
    }
    zcStyles* styles = doc->GetCurrentStyles();
    zcMask* mask = styles->GetMasks()->AddMask(new zcMask(list));
    if (!mask || !mask->AddMasked(list->GetItemID(1)))
        return nullptr;
    zMasksChanged(doc, styles, true);
    return entry;
}

class CDialogScenarioApp : public CScenarioApp
{
    void Started() override
    {
        m_Driver.Register();
        CallAfter([this] {
            m_nStatus = GetFrame() && Run(GetFrame()) ? 0 : 1;
            m_Driver.Unregister();
            zApp()->SetNoUserInteraction(true);
            CloseFrame();
        });
    }
    int ExitStatus(int) override { return m_nStatus; }

    bool Run(CFrameWindow* frame)
    {
        const char* workEnv = std::getenv("ZD_SCENARIO_WORK");
        const char* shots = std::getenv("ZD_SCREENSHOTS");
        if (!Check(workEnv && *workEnv, "ZD_SCENARIO_WORK names the work folder"))
            return false;
        const fs::path work = workEnv;
        // The shots go beside the work when no folder is asked for (the display shot also
        // raises the dialog, which the bare virtual display does not do).
        const wxString shotFolder = shots && *shots ? wxString(shots) : wxString((work / "shots").string());
        const fs::path sample = work / "sample.zddict";
        fs::copy_file(fs::path(g_sDataPath) / "samples" / "sample.zddict", sample, fs::copy_options::overwrite_existing);
        zApp()->SetNoUserInteraction(true);
        bool ok = Check(frame->OpenDocument(sample.wstring(), false, true) && g_pDoc, "open the sample");
        zApp()->SetNoUserInteraction(false);
        if (!ok)
            return false;
        zcDictionary* dict = g_pDoc->GetDictionary();
        static zcInitialA filter;
        for (int s = 0; s < dict->GetNumLanguages(); ++s)
            g_pDoc->SetFilter((unsigned)s, &filter);
        int filtered = 0;
        for (int s = 0; s < dict->GetNumLanguages(); ++s)
            for (int i = 0; i < dict->GetLanguage(s)->GetNumEntries(); ++i) {
                zcEntry* e = dict->GetLanguage(s)->GetEntry(i);
                filtered += !e->IsIncomplete() && e->GetLemmaSignL().rfind(L'a', 0) == 0 ? 1 : 0;
            }
        ok &= Check(filtered > 0, "the filter passes some entries");

        // HTML: tick "Use filters", choose one file per entry on the HTML page, OK.
        const int html = Index(HTMLEXPORTER_GUID_TEXT);
        bool ticked = false, perEntry = false, disabledImagePath = false, formatEnabled = false;
        m_Driver.m_Step = [&](CDlgExportOptions* d) {
            ShotOfDisplay(d, shotFolder, "export-html-general.png");
            ClickBox(d, CDlgExportOptions::ID_USEFILTERS);
            ticked = d->m_ExportOptions.bUseFilter && Ticked(d, CDlgExportOptions::ID_USEFILTERS);
            formatEnabled = d->FindWindow(CDlgExportOptions::ID_NOTES)->IsEnabled();
            if (ClickTab(d->m_pNotebook, 2)) {
                auto* page = dynamic_cast<CHTMLOptions*>(d->m_pNotebook->GetPage(2));
                disabledImagePath = page && !page->m_pImagePath->IsEnabled();
                ClickRadio(page->m_pOutputAs, 2);
                perEntry = page->m_pOutputAs->GetSelection() == 2;
                ShotOfWindow(d, shotFolder, "export-html-page.png");
            }
            ClickCentre(d->FindWindow(CDlgExportOptions::ID_OK));
        };
        const fs::path target = work / "html" / "pets.html";
        fs::create_directories(target.parent_path());
        Answer(work, target);
        ok &= Check(CommandFrom(frame, ID_IO_EXPORT_FIRST + html), "File > Export > HTML is a command");
        ok &= Check(m_Driver.m_nShown == 1, "the export options dialog was shown");
        ok &= Check(ticked, "a click ticks \"Use filters\"");
        ok &= Check(formatEnabled, "the HTML exporter's format boxes are enabled");
        ok &= Check(disabledImagePath, "the image path waits for its box");
        ok &= Check(perEntry, "a click chooses one file per entry on the HTML page");
        // One file per filtered entry (each an "a" headword), beside the index page.
        std::vector<std::string> parts;
        std::error_code ec;
        for (fs::directory_iterator it(work / "html" / "pets_files", ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".html")
                parts.push_back(it->path().filename().string());
        bool allA = !parts.empty();
        for (const std::string& p : parts)
            allA &= p.rfind('a', 0) == 0;
        ok &= Check((int)parts.size() == filtered && allA, "one file per filtered entry (" +
                                                              std::to_string(parts.size()) + " written, " +
                                                              std::to_string(filtered) + " filtered)");
        ok &= Check(fs::exists(target), "and the index page");
        ok &= Check(zGetOptions()->GetBool(L"/Exporters/DataOptions", L"UseFilters", false), "OK stored the tick");

        // The selected entry of the first section carries a masked list value: the preview's box
        // for it holds only the mask's notice until masked entries are shown, then the notice
        // followed by the entry.
        const std::string notice = "Entry hidden/excluded by styleset mask";
        CSection* section = SectionShowing(0);
        zcEntry* maskedEntry = MaskOneEntry(g_pDoc);
        auto maskedBox = [&](bool whole) {
            if (!section)
                return false;
            const std::string& page = section->GetPreviewPage();
            const size_t at = page.find(notice);
            const size_t end = at == std::string::npos ? at : page.find("</i></a>", at);
            return end != std::string::npos && (page.compare(end, 14, "</i></a></div>") != 0) == whole;
        };
        auto previewHides = [&] { return maskedBox(false); };
        auto previewShows = [&] { return maskedBox(true); };
        if (section && maskedEntry)
            section->SetSelectedEntry(maskedEntry, true);
        SettleUntil(previewHides, 1000);
        ok &= Check(maskedEntry && previewHides(),
                    "the preview hides the entry carrying the masked value (" +
                        std::string(section ? "section shown, page of " + std::to_string(section->GetPreviewPage().size()) +
                                                  " bytes"
                                            : "no section window") +
                        (maskedEntry ? ", entry masked" : ", no entry masked") + ")");

        // Reopened: the General page keeps its tick, the HTML page starts at one large file;
        // changes followed by Cancel are not stored, but the masked-entries box acts at once.
        bool keeps = false, oneFile = false, maskedAtOnce = false, previewAtOnce = false;
        const bool maskedBefore = SExportOptions::bShowMaskedEntries;
        m_Driver.m_Step = [&](CDlgExportOptions* d) {
            keeps = Ticked(d, CDlgExportOptions::ID_USEFILTERS);
            auto* page = dynamic_cast<CHTMLOptions*>(d->m_pNotebook->GetPage(2));
            oneFile = page && page->m_pOutputAs->GetSelection() == 0;
            ClickBox(d, CDlgExportOptions::ID_USEFILTERS);
            ClickBox(d, CDlgExportOptions::ID_NOTES);
            ClickBox(d, d->m_pMaskedEntries->GetId());
            maskedAtOnce = SExportOptions::bShowMaskedEntries != maskedBefore;
            // While the dialog is still open, the preview behind it shows the entry.
            previewAtOnce = SettleUntil(previewShows, 1000);
            ShotOfDisplay(d, shotFolder, "export-masked-preview.png");
            ClickCentre(d->FindWindow(CDlgExportOptions::ID_CANCEL));
        };
        const bool notesBefore = zGetOptions()->GetBool(L"/Exporters/FormatOptions", L"Notes", false);
        ok &= Check(!frame->DoExport(g_pIORegistry->GetIOType(html)), "Cancel ends the export");
        ok &= Check(keeps, "reopened, the General page keeps \"Use filters\" ticked");
        ok &= Check(oneFile, "reopened, the HTML page starts at one large file");
        ok &= Check(zGetOptions()->GetBool(L"/Exporters/DataOptions", L"UseFilters", false) &&
                        zGetOptions()->GetBool(L"/Exporters/FormatOptions", L"Notes", false) == notesBefore,
                    "changes followed by Cancel are not stored");
        ok &= Check(maskedAtOnce && SExportOptions::bShowMaskedEntries != maskedBefore,
                    "the masked-entries box acts at once and stays after Cancel");
        ok &= Check(previewAtOnce, "the click shows the masked entry in the preview while the dialog is open");
        Settle(20);
        ok &= Check(maskedEntry && previewShows(), "after Cancel the preview still shows the masked entry");
        // Back as it was, through the same command (the preview and export flags stay in step).
        zcInterfaceRegistry::ICallMethodNewInNamedInterface("controller", "TogglePreviewMaskedEntries",
                                                            {zcVariant(maskedBefore)});
        ok &= Check(SExportOptions::bShowMaskedEntries == maskedBefore && SettleUntil(previewHides, 1000),
                    "toggled back, the preview hides the entry again");
        // The section windows rebuilt for the new structure set their own (empty) filter panels'
        // filters on the document again; the scenario's filter, set behind the panels' back,
        // goes back on.
        for (int s = 0; s < dict->GetNumLanguages(); ++s)
            g_pDoc->SetFilter((unsigned)s, &filter);

        // CSV: the format boxes are disabled; the save dialog is answered with a typed path.
        bool csvDisabled = false;
        m_Driver.m_Step = [&](CDlgExportOptions* d) {
            csvDisabled = true;
            for (wxCheckBox* c : d->m_apFormatChecks)
                csvDisabled &= !c->IsEnabled();
            ShotOfWindow(d, shotFolder, "export-csv-dialog.png");
            ClickCentre(d->FindWindow(CDlgExportOptions::ID_OK));
        };
        const fs::path csv = work / "pets.csv";
        Answer(work, csv);
        ok &= Check(CommandFrom(frame, ID_IO_EXPORT_FIRST + Index(CSVEXPORTER_GUID)), "File > Export > CSV is a command");
        ok &= Check(csvDisabled, "the CSV export's format boxes are disabled");
        ok &= Check(fs::exists(csv) && !Read(csv).empty(), "the CSV file was written where the save dialog said");
        std::fprintf(stderr, "CSVROWS %d\n", filtered);

        // RTF: OK stores the four flags even untouched.
        // Stored in a spelling OK does not write, so that a write shows.
        for (const wchar_t* key : {L"RunningHeader", L"Colors", L"OpenFile", L"SplitAlphabet"})
            zGetOptions()->SetString(L"/Exporters/RTF", key, L"OFF");
        m_Driver.m_Step = nullptr;
        const fs::path rtf = work / "pets.rtf";
        Answer(work, rtf);
        ok &= Check(CommandFrom(frame, ID_IO_EXPORT_FIRST + Index(RTFEXPORTER_GUID_TEXT)), "File > Export > RTF is a command");
        bool stored = true;
        for (const wchar_t* key : {L"RunningHeader", L"Colors", L"OpenFile", L"SplitAlphabet"})
            stored &= zGetOptions()->GetString(L"/Exporters/RTF", key, L"OFF") != L"OFF";
        ok &= Check(stored && Read(rtf).rfind("{\\rtf1", 0) == 0, "OK stored the four RTF flags untouched");

        // XML: a click on "List values as text" reaches the written file.
        m_Driver.m_Step = [&](CDlgExportOptions* d) {
            if (ClickTab(d->m_pNotebook, 2))
                ClickBox(d, CXMLOptions::ID_LISTS);
            ClickCentre(d->FindWindow(CDlgExportOptions::ID_OK));
        };
        const fs::path xml = work / "pets.xml";
        Answer(work, xml);
        ok &= Check(CommandFrom(frame, ID_IO_EXPORT_FIRST + Index(XMLEXPORTER_GUID_TEXT)), "File > Export > XML is a command");
        ok &= Check(Read(xml).find("<!-- ExportListValuesByText: ON -->") != std::string::npos,
                    "the XML page's ticked box reaches the file");

        for (int s = 0; s < dict->GetNumLanguages(); ++s)
            g_pDoc->SetFilter((unsigned)s, nullptr);
        ok &= Check(true, "export dialog done");
        return ok;
    }

    CDialogDriver m_Driver;
    int m_nStatus = 1;
};
}  // namespace

ZD_SCENARIO_PROGRAM(CDialogScenarioApp)
