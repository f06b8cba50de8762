// The ruler tool's chart pictures on real data. The FreeDict two-section dictionary (made from
// Debian's dictd files, as the statistics census's real-data test makes it) is counted with the
// default ruler; the ruler view and the graph view of each section are drawn and written as the
// page asks for them. Each picture must be a PNG that pngcheck accepts, lie in the process's
// private temporary folder, have the size the page gives it, and (ruler view) show each letter's
// share of the dictionary bar as Python counts it over the native XML export, within one pixel.
// Copies of the pictures are kept in the folder given as the argument.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>

#include "Shared/fonts/uiconfig.h"
#include "Shared/options/appoptions.h"
#include "editor/statistics/rulerchart_ui.h"
#include "editor/statistics/rulerpage.h"
#include "editor/statistics/rulers.h"
#include "quendle/base/thread.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
#include "quendle/loc/locengine.h"
#include "quendle/model/document.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/checkprogram_ui.h"

namespace
{
using namespace zdgui;
namespace fs = std::filesystem;

int Run(const std::string& command)
{
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string Quote(const std::string& s)
{
    return "'" + s + "'";
}

class CheckApp : public wxApp
{
public:
    bool OnInit() override
    {
        zcThreads::SetMainThread();
        g_Options.AddUIItem(UI_ID_DEFAULT, L"", L"Default", L"Arial", 9);  // as the program's options start
        g_LocEngine.LoadLocStrings(zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/Catalogs/English.lang"), false, true);
        const fs::path keep = argc > 1 ? fs::path(argv[1].ToStdString()) : fs::temp_directory_path();
        fs::create_directories(keep);
        const fs::path work = fs::temp_directory_path() / ("zd-rulerchart-" + std::to_string(::getpid()));
        fs::create_directories(work);
        const std::string data = std::string(ZD_SOURCE_DIR) + "/tests/editor/statistics/data/";
        const fs::path made = work / "made.xml", exported = work / "export.xml";
        Run("python3 " + Quote(data + "make_freedict_sections.py") + " " +
            Quote(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.xml") + " " + Quote(made.string()));
        zcDocument doc;
        doc.CreateDoc(L"Zedra");
        std::vector<std::wstring> errors;
        zsNativeXMLReadRequest r;
        r.pDoc = &doc;
        r.pErrors = &errors;
        if (!Check(zReadNativeXMLFile(r, made.wstring()) == 0 && zWriteNativeXMLFile(&doc, exported.wstring()),
                   "the FreeDict dictionary is made, read and exported")) {
            fs::remove_all(work);
            return false;
        }
        g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Dictionary", [] { return new zcExportFormatted; });
        zcRulers rulers;
        rulers.SetDocument(&doc);
        rulers.LoadFromDocument();
        zcRulerTextLengths lengths;
        std::vector<std::wstring> pictures;
        const std::wstring privateFolder = zGetPrivateTempFolder();
        for (int section = 0; section < 2; ++section)
            for (int view : {RULER_VIEW_RULER, RULER_VIEW_GRAPH}) {
                const std::string what = std::string(view == RULER_VIEW_GRAPH ? "graph" : "ruler") + " view of section " +
                                         std::to_string(section);
                zsRulerPageRequest request;
                request.pDoc = &doc;
                request.pRulers = &rulers;
                request.nCurLanguage = section;
                request.nCurRuler = 0;
                request.nView = view;
                request.nDialogWidth = 864;  // a picture 800 wide
                const size_t before = pictures.size();
                const std::string page = zBuildRulerPage(request, &lengths, zWriteRulerChartPicture, pictures);
                if (!Check(pictures.size() == before + 1, what + ": a picture is written"))
                    continue;
                const std::string picture = zToUTF8(pictures.back());
                Check(page.find("<img border=0 src=\"file://") != std::string::npos &&
                          page.find(fs::path(picture).filename().string()) != std::string::npos,
                      what + ": the page shows it");
                Check(pictures.back().rfind(privateFolder + L"/", 0) == 0, what + ": it lies in the private temporary folder");
                Check(Run("pngcheck -q " + Quote(picture) + " >/dev/null") == 0, what + ": pngcheck accepts it");
                const int height = view == RULER_VIEW_GRAPH ? 400 : 244;
                Check(Run("/usr/bin/python3 " + Quote(data + "ruler_reference.py") + " size " + Quote(picture) + " 800 " +
                          std::to_string(height)) == 0,
                      what + ": it is 800 x " + std::to_string(height));
                if (view == RULER_VIEW_RULER)
                    Check(Run("/usr/bin/python3 " + Quote(data + "ruler_reference.py") + " bars " + Quote(exported.string()) + " " +
                              std::to_string(section) + " " + Quote(picture)) == 0,
                          what + ": each letter's part of the dictionary bar is its share of Python's count");
                fs::copy_file(picture, keep / ("ruler-" + std::to_string(section) + (view ? "-graph" : "-ruler") + ".png"),
                              fs::copy_options::overwrite_existing);
            }
        for (const std::wstring& p : pictures)
            fs::remove(p);
        g_FormattedExporterRegistry.UnregisterAll();
        fs::remove_all(work);
        return false;
    }
};

}  // namespace

ZD_CHECK_PROGRAM(CheckApp)
