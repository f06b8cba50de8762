#pragma once
// The main frame's named command interfaces and the no-user-interaction test. The "frame"
// interface lets scripts and links write the status bar; the progress interface is what a data
// source calls while it loads, and its answer stops the load when the user cancelled.
#include <functional>
#include <string>
#include <vector>

#include "quendle/runtime/interface.h"

class zcProgress;

/// True while a quiet opening runs (g_nQuietOpenDepth above 0, editor/shell/currentdoc.h) or the program is in no-user-interaction mode; dialogs and
/// questions are skipped then.
bool zNoUserInteraction();

/// The frame's interface, registered as "frame". Its one method, "SetStatusText" (text), puts the
/// text into the status bar's first field through the setter it was given and answers true, also
/// when the frame has no status bar or no text was passed (the field is then emptied). Any other
/// method name, compared case-sensitively, answers false and changes nothing.
class zcInterfaceFrame : public zcInterface
{
public:
    using StatusSetter = std::function<void(const std::wstring& text)>;
    explicit zcInterfaceFrame(StatusSetter setStatusText);

    bool ICallMethod(const char* method, const std::vector<std::wstring>& args) override;

private:
    StatusSetter m_fnSetStatusText;
};

/// Progress interface of one load. "UpdateProgress" (text) moves the progress display to 40 with
/// that text and answers false when the user cancelled; any other call, a call without text, or
/// an interface without a progress display answers true, so a load is never stopped by mistake.
class zcInterfaceFrameProgressTest : public zcInterface
{
public:
    explicit zcInterfaceFrameProgressTest(zcProgress* progress) : m_pProgress(progress) {}

    bool ICallMethod(const char* method, const std::vector<std::wstring>& args) override;
    zcProgress* GetProgress() const { return m_pProgress; }

private:
    zcProgress* m_pProgress;
};
