/*
 * Feeds random actions to the structure dialog while a stress test runs. The constructor fills
 * m_Actions with one weighted action per control, and each Tick either ends the modal dialog or
 * lets DoRandomAction run an action. InitTester must come before InitTester_Styles, because it
 * adds nothing once the list holds an action. The dialog pointer is shared by Tick and the
 * actions, so nothing may run after the dialog has ended.
 */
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
    // Weight 5 against the notebook's 1 and the 29 style actions of weight 1 gives the element
    // list 5 of 35 shares, one action in seven.
    m_Actions.AddAction(CDlgDTD::ID_ELEMENT_LIST, 5, L"List_Elements", L"zcAction_wxListCtrlRandomSelect",
                        new zcAction_wxListCtrlRandomSelect(m_pDlg, CDlgDTD::ID_ELEMENT_LIST));
    m_Actions.AddAction(CDlgDTD::ID_NOTEBOOK, 1, L"Notebook_DlgDTD", L"zcAction_wxNotebookSelect",
                        new zcAction_wxNotebookSelect(m_pDlg, CDlgDTD::ID_NOTEBOOK, -1));
}

void zcStressTest_DlgDTD::InitTester_Styles()
{
    zcLog::Log(L"zcStressTest_DlgDTD::InitTester_Styles");
    const std::wstring tail = L"'\"= &;,.`\u25C6\u2022\u2043\u25E6\u2765";
    const std::wstring opening = L"([{<" + tail;
    const std::wstring closing = L")]}>" + tail;
    auto list = [this](int id, const wchar_t* name) {
        m_Actions.AddAction(id, 1, name, L"zcAction_wxListCtrlRandomSelect",
                            new zcAction_wxListCtrlRandomSelect(m_pDlg, id));
    };
    auto text = [this](int id, const wchar_t* name, int from, int to, const std::wstring& characters) {
        m_Actions.AddAction(id, 1, name, L"zcActionRandomText", new zcActionRandomText(m_pDlg, id, from, to, characters));
    };
    auto choice = [this](int id, const wchar_t* name) {
        m_Actions.AddAction(id, 1, name, L"zcActionRandomChoiceSelect", new zcActionRandomChoiceSelect(m_pDlg, id));
    };
    list(10599, L"List_StyleSetsList");
    list(9901, L"List_Order");
    list(9899, L"ListOrder_StyleSets");
    list(9905, L"List_StyleSets");
    list(9907, L"List_Styles");
    list(9963, L"List_Masks");
    list(9962, L"ListMasks_StyleSets");
    text(9918, L"Text_BeforeI", 0, 2, opening);
    text(9920, L"Text_BeforeO", 0, 2, opening);
    text(9928, L"Text_BeforeG", 0, 2, opening);
    text(9919, L"Text_AfterI", 0, 2, closing);
    text(9921, L"Text_AfterO", 0, 2, closing);
    text(9929, L"Text_AfterG", 0, 2, closing);
    text(9930, L"Text_Between", 0, 2, tail);
    // Both character sets hold hexadecimal digits only, so a text made from either reads as a
    // hexadecimal number.
    text(9922, L"Text_ColourF", 6, 6, L"012345");
    text(9923, L"Text_ColourB", 6, 6, L"ABCDEF");
    choice(9908, L"Choice_FontFace");
    choice(9909, L"Choice_FontSize");
    choice(9910, L"Choice_Bold");
    choice(9911, L"Choice_Italics");
    choice(9912, L"Choice_Underline");
    choice(9913, L"Choice_Superscript");
    choice(9914, L"Choice_Subscript");
    choice(9915, L"Choice_SmallCaps");
    choice(9916, L"Choice_AllCaps");
    choice(9947, L"Choice_Top_Style");
    choice(9939, L"Choice_Left_Style");
    choice(9943, L"Choice_Right_Style");
    choice(9951, L"Choice_Bottom_Style");
}

int zcStressTest_DlgDTD::Tick()
{
    zcLog::LogStr("zcStressTest_DlgDTD::Tick");
    if (!m_pDlg)
        return 0;
    // The values 0 to 9 out of 0 to 999 end the dialog.
    const int r = std::rand() % 1000;
    if (r < 10) {
        m_pDlg->EndModal(wxID_OK);
        // The registered actions keep their own copy of the dialog pointer, so clearing this one
        // is what stops later ticks from reaching DoRandomAction.
        m_pDlg = nullptr;
        return 0;
    }
    return DoRandomAction();
}
