/*
 * Connects the usage log to a wxWidgets message box: wxYES becomes true, any other answer false.
 */
#include "Shared/usagelog/consent_ui.h"

#include "Shared/usagelog/usagelog.h"

#include <wx/msgdlg.h>

void zInstallUsageLogConsentQuestion()
{
    zGetImprovementProgram()->SetConsentQuestion([](const std::wstring& text, const std::wstring& caption) {
        return wxMessageBox(wxString(text.c_str()), wxString(caption.c_str()), wxYES_NO) == wxYES;
    });
}
