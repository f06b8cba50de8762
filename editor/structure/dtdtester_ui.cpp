#include "editor/structure/dtdtester_ui.h"

#include <cstdlib>

#include "Shared/stresstest/wxactions_ui.h"
#include "editor/structure/dtddialog_ui.h"
#include "quendle/base/log.h"

zcStressTest_DlgDTD::zcStressTest_DlgDTD(CDlgDTD* dlg, int) : m_pDlg(dlg)
{
    InitTester();
    InitTester_Styles();
}

void zcStressTest_DlgDTD::InitTester()
{
    if (m_Actions.GetNumActions() != 0)
        return;
    m_Actions.AddAction(CDlgDTD::ID_ELEMENT_LIST, 5, L"List_Elements", L"zcAction_wxListCtrlRandomSelect",
                        new zcAction_wxListCtrlRandomSelect(m_pDlg, CDlgDTD::ID_ELEMENT_LIST));
    m_Actions.AddAction(CDlgDTD::ID_NOTEBOOK, 1, L"Notebook_DlgDTD", L"zcAction_wxNotebookSelect",
                        new zcAction_wxNotebookSelect(m_pDlg, CDlgDTD::ID_NOTEBOOK, -1));
}

void zcStressTest_DlgDTD::InitTester_Styles()
{
    moLog("zcStressTest_DlgDTD::InitTester_Styles: not available in this version");
}

int zcStressTest_DlgDTD::Tick()
{
    zcLog::LogStr("zcStressTest_DlgDTD::Tick");
    if (!m_pDlg)
        return 0;
    const int r = std::rand() % 1000;
    if (r < 10) {
        m_pDlg->EndModal(wxID_OK);
        m_pDlg = nullptr;
        return 0;
    }
    return DoRandomAction();
}
