// The stress tester's dialog and export actions. The Find dialog is opened in its find or its
// replace mode, or taken over while it is open: the dialog itself puts its own tester on the stack
// of sub-testers when it is shown during a run, so these actions only open it or show it again,
// and never push a second tester. The exports write into the run's own export folder, with random
// options where the exporter takes them, and each file written is checked: an export that fails
// or writes a file that is not of its kind stops the run.
#include <wx/window.h>

#include <algorithm>

#include "Shared/editing/editgate.h"
#include "Shared/stresstest/actions.h"
#include "Shared/stresstest/randomexport.h"
#include "Shared/stresstest/stressrandom.h"
#include "Shared/stresstest/stresstests.h"
#include "editor/section/section_ui.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/stresstest/actionbodies.h"
#include "editor/stresstest/monkeyrun_ui.h"
#include "editor/stresstest/saveasreopen.h"
#include "quendle/base/log.h"
#include "quendle/export/htmlexport.h"
#include "quendle/export/rtfexport.h"
#include "quendle/export/textexport.h"
#include "quendle/io/exportoptions.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace
{

// Find (44), replace (45), or the open dialog taken over in the replace mode (46).
void FindDialog(int id)
{
    const char* name = id == SA_DLGFIND ? "DlgFind" : id == SA_DLGREPLACE ? "DlgReplace" : "DlgReplaceAttachOnly";
    moLog("zcMonkey::%s", name);
    CFrameWindow* frame = zGetFrame();
    if (!frame)
        return;
    zsStressTestState& s = zStressTests();
    // A tester already on the stack runs first; the dialog gets its own once it is its turn.
    if (s.SubTesters.Size() == 0) {
        if (id == SA_DLGREPLACE_ATTACHONLY) {
            wxWindow* dialog = frame->GetFindDialog();
            if (dialog && dialog->IsShown()) {
                moLog("OpenFindDialog(attach)");
                frame->OpenFindDialog(true);
            }
        } else {
            moLog(id == SA_DLGFIND ? "OpenFindDialog(find)" : "OpenFindDialog(replace)");
            frame->OpenFindDialog(id == SA_DLGREPLACE);
        }
    }
    moLog("%s:Done (testers on the stack: %u)", name, static_cast<unsigned>(s.SubTesters.Size()));
}

// What an exported file must be: well-formed enough for its kind to be read by the next program.
enum class zeExportKind
{
    Markup,  // XML or HTML: begins with "<" after any byte-order mark and space
    RTF,     // begins "{\rtf"
    Text,    // UTF-8 text
};

// The checks of one written file; an empty answer when it passes.
std::string CheckExportFile(const std::wstring& path, zeExportKind kind, bool mayBeEmpty)
{
    std::string bytes;
    if (!zReadFileBytes(path, bytes))
        return "the export wrote no file " + zToUTF8(path);
    if (bytes.empty())
        return mayBeEmpty ? std::string() : "the export wrote an empty file " + zToUTF8(path);
    if (!zIsValidUTF8(bytes))
        return "the export wrote a file that is not UTF-8: " + zToUTF8(path);
    size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (kind == zeExportKind::RTF && bytes.compare(start, 5, "{\\rtf") != 0)
        return "the RTF export does not begin \"{\\rtf\": " + zToUTF8(path);
    if (kind == zeExportKind::Markup) {
        start = bytes.find_first_not_of(" \t\r\n", start);
        if (start == std::string::npos || bytes[start] != '<')
            return "the export does not begin with markup: " + zToUTF8(path);
    }
    return {};
}

zcLanguage* WindowSection(CSection* w)
{
    return w && w->IsLanguageSection() ? static_cast<zcLanguage*>(w->GetSectionNode()) : nullptr;
}

SExportOptions RandomOptions()
{
    SExportOptions options;
    for (const std::string& line : zStressRandomizeExportOptions(options, zStressTests().Random))
        moLog("%s", line.c_str());
    return options;
}

// A random attribute of an element that is not a special element, logged; null when none.
zcAttribute* RandomSortByAttribute(zcDocument* doc)
{
    zcDTD* dtd = doc->GetDTD();
    std::vector<std::pair<zcElement*, zcAttribute*>> attributes;
    for (unsigned e = 0; dtd && e < dtd->GetNumElements(); ++e)
        if (zcElement* element = dtd->GetElement(e); element && !zIsSpecialElement(element->GetID()))
            for (unsigned a = 0; a < element->GetNumAttributes(); ++a)
                if (zcAttribute* attribute = element->GetAttribute(a))
                    attributes.emplace_back(element, attribute);
    if (attributes.empty())
        return nullptr;
    const auto& [element, attribute] =
        attributes[static_cast<size_t>(zStressTests().Random.Below(static_cast<int>(attributes.size())))];
    moLog(L"RANDOM SORTBY ATTRIBUTE = %ls:%ls", element->GetName(), attribute->GetName());
    return attribute;
}

void Export(zcMonkeyRun& run, int id)
{
    zcDocument* doc = g_pDoc;
    const std::wstring folder = zStressTests().sExportFolder;
    if (!doc || folder.empty())
        return;
    CSection* w = run.Window();
    zcLanguage* section = WindowSection(w);
    const bool needsSection = id == SA_EXPORTHTML || id == SA_EXPORTRTF || id == SA_EXPORT_LEMMASIGNS;
    if (needsSection && !section)
        return;
    if (zRequestLoadAll(id == SA_EXPORTHTML || id == SA_EXPORTRTF ? section : nullptr, true, nullptr, nullptr) < 1)
        return;
    std::wstring path;
    zeExportKind kind = zeExportKind::Text;
    bool written = false;
    bool mayBeEmpty = false;
    std::string error;
    switch (id) {
    case SA_EXPORTXML:
        path = folder + L"/MonkeyDelmeTestExport.xml";
        kind = zeExportKind::Markup;
        moLog("DoExport");
        written = zExportNativeXMLCopy(doc, path, error);
        break;
    case SA_EXPORTHTML:
        path = folder + L"/MonkeyDelmeTestExport.html";
        kind = zeExportKind::Markup;
        moLog("DoExport");
        written = Test_ExportHTML(doc, section, path);
        break;
    case SA_EXPORTRTF:
        path = folder + L"/MonkeyDelmeTestExport.rtf";
        kind = zeExportKind::RTF;
        moLog("DoExport");
        written = Test_ExportRTF(doc, section, path);
        break;
    case SA_EXPORT_TEXT: {
        path = folder + L"/MonkeyDelmeTestExport.txt";
        SExportOptions options = RandomOptions();
        mayBeEmpty = options.bUseFilter;  // a filter may pass no entry
        moLog("DoExport");
        written = zExportTextFile(doc, path, doc->GetCurrentStyles(), options);
        break;
    }
    case SA_EXPORT_INDEX: {
        if (!section)
            return;
        path = folder + L"/MonkeyDelmeTestExportIndex.txt";
        SExportOptions options = RandomOptions();
        options.pAttrSortBy = RandomSortByAttribute(doc);
        mayBeEmpty = true;  // the index of sections without entries is empty
        moLog("DoExport");
        written = zExportIndexFile(doc, path, options);
        break;
    }
    case SA_EXPORT_LEMMASIGNS: {
        path = folder + L"/MonkeyDelmeTestExportLemmaSigns.txt";
        SExportOptions options = RandomOptions();
        mayBeEmpty = options.bUseFilter || section->GetNumEntries() == 0;
        moLog("DoExport");
        written = moExportLemmaSigns(section, path, options);
        break;
    }
    default:
        return;
    }
    moLog(L"DoExportDone %ls", path.c_str());
    if (!written)
        run.Fail("the export to " + zToUTF8(path) + " failed" + (error.empty() ? std::string() : ": " + error), {});
    if (const std::string problem = CheckExportFile(path, kind, mayBeEmpty); !problem.empty())
        run.Fail(problem, {});
}

}  // namespace

bool zMonkeyDialogAction(zcMonkeyRun& run, int id)
{
    if (zMonkeyActionBody(id) != zeMonkeyBody::Dialogs)
        return false;
    if (id == SA_DLGFIND || id == SA_DLGREPLACE || id == SA_DLGREPLACE_ATTACHONLY)
        FindDialog(id);
    else
        Export(run, id);
    return true;
}
