#pragma once
// The Find dialog's tester for stress-test runs: while the dialog is open the driver ticks it
// instead of its own actions. It types random texts (two alphabets: letters of the sample's
// words, and the characters of expressions) into the two fields, ticks the switches, and presses
// every button, the batch ones included. Each tick ends the tester with 11 chances in 1000 (4 of
// them closing the dialog first), and it ends by itself after 300 ticks (half a minute at the
// frame timer's pace), so that a seed draws the same actions at any pace. Replace all is answered
// Yes on half its presses (drawn from the run's own random source) and No on the others. Not in
// the reader.
#include "Shared/stresstest/actionlist.h"

class CDlgSearchAndReplace;

class zcStressTestDlgReplace : public zcStressTestGenericActionList
{
public:
    explicit zcStressTestDlgReplace(CDlgSearchAndReplace* dlg);
    /// Registers the 26 actions (bulk replace and the XML search among them), only while the list
    /// is empty.
    void InitTester();
    /// One step: the action's result, or -1 when the tester has finished (no dialog, its ticks
    /// used up, or the draw ended it).
    int Tick() override;
    CDlgSearchAndReplace* GetDialog() const { return m_pDlg; }
    static constexpr int kTicksLimit = 300;

private:
    CDlgSearchAndReplace* m_pDlg;
    int m_nTicks = 0;
};
