/*
 * Decides when user interaction is off and answers interface calls by method name. The frame
 * interface passes the text to its stored setter; the progress interface passes it to the load's
 * progress display and returns that display's answer.
 */
#include "editor/shell/frameinterface.h"

#include <cstring>

#include "editor/shell/currentdoc.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/progress.h"

bool zNoUserInteraction()
{
    return g_nQuietOpenDepth > 0 || zApp()->GetNoUserInteraction();
}

zcInterfaceFrame::zcInterfaceFrame(StatusSetter setStatusText) : m_fnSetStatusText(std::move(setStatusText)) {}

bool zcInterfaceFrame::ICallMethod(const char* method, const std::vector<std::wstring>& args)
{
    if (!method || std::strcmp(method, "SetStatusText") != 0)
        return false;
    // Calling an empty std::function would throw, hence the test.
    if (m_fnSetStatusText)
        m_fnSetStatusText(args.empty() ? std::wstring() : args.front());
    return true;
}

bool zcInterfaceFrameProgressTest::ICallMethod(const char* method, const std::vector<std::wstring>& args)
{
    if (!method || std::strcmp(method, "UpdateProgress") != 0)
        return true;
    if (args.empty() || !m_pProgress)
        return true;
    return m_pProgress->Update(40, args.front());
}
