#include "corpus/shell/corpusapp_ui.h"

#include "Shared/app/quitwatch_ui.h"
#include "Shared/dialogs/textinputview_ui.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "Shared/app/usermessages_ui.h"
#include "Shared/htmlview/browserkind.h"
#include "corpus/shell/corpusfile.h"
#include "corpus/shell/corpusframe_ui.h"
#include "quendle/io/ioregistry.h"
#include "quendle/loc/locengine.h"
#include "quendle/storage/zedrafile.h"

namespace {
const char* const kAppName = "zdCorpus";
}

CCorpusApp::CCorpusApp() = default;
CCorpusApp::~CCorpusApp() = default;

bool CCorpusApp::OnInit()
{
    SetAppName(kAppName);
    SetVendorName("Brenlow");

    for (int i = 1; i < argc; ++i) {
        const wxString arg = argv[i];
        if (arg == "--nouserinteraction")
            m_bNoUserInteraction = true;
        else if (arg == "--autoexit")
            m_bAutoExit = true;
    }

    zStartUserMessages(m_bNoUserInteraction);

    // The corpus program shows its pages in the toolkit's simple HTML window only.
    zSetHtmlProgram(zHTMLPROGRAM_CORPUS);
    zSelectedBrowserComponent = zHTMLVIEW_SIMPLE;

    zInstallPropertyListRows();
    zInstallTextInputView();
    zIORegistriesInit();
    zRegisterCorpusFile(g_pIORegistry, g_LocEngine.FindTranslation("DATASOURCE_ZDDATABASEFILE"));

    m_pFrame = new CCorpusFrame(kAppName);
    SetTopWindow(m_pFrame);
    m_pFrame->Show();
    m_pQuitWatch = std::make_unique<CQuitWatch>();

    if (m_bAutoExit)
        CallAfter([this] { m_pFrame->Close(true); });
    return true;
}

int CCorpusApp::OnExit()
{
    m_pQuitWatch.reset();
    zStopUserMessages();
    if (g_pIORegistry)
        g_pIORegistry->Unregister(zZedraFileGUID());
    zIORegistriesDone();
    return wxApp::OnExit();
}
