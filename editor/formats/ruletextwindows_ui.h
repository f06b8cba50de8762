// The rule-based importer's small top-level windows: a styled text window for one rule text, and
// the regex tester, whose upper pane holds a pattern and whose lower pane a text in which the
// pattern's matches are marked (the pattern's error goes to the title). Both start hidden; closing
// one only hides it. GUI thread.
#pragma once

#include <utility>
#include <vector>

#include <wx/dialog.h>

class wxStyledTextCtrl;
class wxStyledTextEvent;

class zcSTCDialog : public wxDialog {
public:
  zcSTCDialog(const wxString& title, const wxPoint& pos, const wxSize& size);
  ~zcSTCDialog() override;
  void SetText(wxString text);
  wxString GetText() const;
  wxStyledTextCtrl* GetSTC() const { return m_pSTC; }

private:
  wxStyledTextCtrl* m_pSTC = nullptr;
};

class zcRegexTester : public wxDialog {
public:
  zcRegexTester(const wxString& title, const wxPoint& pos, const wxSize& size);
  ~zcRegexTester() override;
  wxStyledTextCtrl* GetUpper() const { return m_pUpperSTC; }
  wxStyledTextCtrl* GetLower() const { return m_pLowerSTC; }
  // The lower pane's marked stretches, as positions and lengths in characters.
  std::vector<std::pair<int, int>> GetMarked() const;

private:
  void OnTextChanged(wxStyledTextEvent& event);

  wxStyledTextCtrl* m_pUpperSTC = nullptr;
  wxStyledTextCtrl* m_pLowerSTC = nullptr;
  wxString m_sTitle;
};
