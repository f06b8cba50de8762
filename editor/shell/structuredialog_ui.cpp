// The structure dialog as the frame opens it, for Dictionary > Customise DTD and the document
// controller's styles command: registered as the controller's opener when the window layer loads.
#include <memory>

#include "editor/control/doccontroller.h"
#include "editor/control/structureopener.h"
#include "editor/shell/doctrust.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/structure/dtddialog_ui.h"
#ifndef ZD_READER
#include "Shared/stresstest/stresstests.h"
#include "editor/structure/dtdtester_ui.h"
#endif

namespace {

/// 8/9 of the main window (at least 620 by 440), run modally; while stress tests run, the
/// dialog's own tester acts in it instead of the driver (not in the reader).
void OpenStructureDialog(zcDocument* doc, unsigned initialTab, zcElement* element)
{
    wxWindow* frame = zGetFrame();
    if (!doc || !frame)
        return;
    int frameWidth = 0, frameHeight = 0, width = 0, height = 0;
    frame->GetSize(&frameWidth, &frameHeight);
    CDocController::GetStylesDialogSize(frameWidth, frameHeight, width, height);
    CDlgDTD dialog(frame, doc, wxSize(width, height), initialTab, element);
#ifndef ZD_READER
    zcStressTest* tester = nullptr;
    if (zStressTestsRunning()) {
        auto owned = std::make_unique<zcStressTest_DlgDTD>(&dialog, 1);
        tester = owned.get();
        zStressTests().SubTesters.Push(std::move(owned));
    }
#endif
    {
        // Scripts typed into the dialog (smart styles) are asked about once it has closed.
        zcTrustQuestionsDeferred deferred;
        dialog.ShowModal();
    }
#ifndef ZD_READER
    if (tester)
        zStressTests().SubTesters.Pop(tester);
#endif
}

[[maybe_unused]] const bool s_bRegistered = (zSetStructureDialogOpener(&OpenStructureDialog), true);

}  // namespace
