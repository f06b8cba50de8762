#include "editor/shell/placeholders.h"

#include <fstream>

#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"

namespace {

void NotAvailable(const char* service, const std::wstring& detail = {})
{
    if (detail.empty())
        moLog("%s: not available in this build", service);
    else
        moLog(L"%s: not available in this build (%ls)", zFromUTF8(service).c_str(), detail.c_str());
}

bool s_bStressEnabled = false;
bool s_bStressRunning = false;
int s_nStressStarts = 0;

}  // namespace

void zInitPDFConverter(const std::wstring& converterPath)
{
    NotAvailable("PDF converter", converterPath);
}

void zConvertersInit()
{
    NotAvailable("Text converters");
}

void zConvertersDone() {}

void zServerManagerInit()
{
    NotAvailable("Server manager");
}

void zServerManagerDone() {}

void zZDServersInit()
{
    NotAvailable("Servers");
}

void zZDServersDone() {}

void zStartZedraServer(bool)
{
    NotAvailable("Server start");
}

void zServerUpdateTest() {}

void zParseCommandLineServerSetting(const std::wstring& setting)
{
    NotAvailable("Server setting", setting);
}

void InitStressTestSystem(const std::wstring& configFile, bool enabled)
{
    std::ifstream in(zToUTF8(configFile));
    if (!in && !enabled) {
        moLog(L"StressTests[%ls] Error opening file", configFile.c_str());
        return;
    }
    s_bStressEnabled = true;
}

bool zStressTestSystemEnabled()
{
    return s_bStressEnabled;
}

int zStressTestStartCount()
{
    return s_nStressStarts;
}

bool zStressTestsRunning()
{
    return s_bStressRunning;
}

void zStressTestsStart()
{
    if (!s_bStressEnabled)
        return;
    s_bStressRunning = true;
    zApp()->SetNoUserInteraction(true);
    ++s_nStressStarts;
    NotAvailable("Stress-test actions");
}

void zStressTestsStop()
{
    if (!s_bStressRunning)
        return;
    s_bStressRunning = false;
    moLog("StressTests: stopped after %d start(s)", s_nStressStarts);
}

void zRegisterCorpusSearchProperties()
{
    NotAvailable("Corpus search options");
}
