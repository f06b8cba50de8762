/*
 * Shows rule texts in a plain editor window and tries out a regular expression live. In the tester
 * both panes report their changes to OnTextChanged, which reads both texts afresh, has
 * zRegexTesterMarks find the matches and paints them into the lower pane as an indicator. No match
 * list is kept: GetMarked reads the stretches back from the indicator itself.
 */
#include "editor/formats/ruletextwindows_ui.h"

#include <wx/sizer.h>
#include <wx/stc/stc.h>

#include "editor/formats/ruletextwindows.h"
#include "quendle/text/utf.h"

namespace {
constexpr int kMatchIndicator = 8;  // the first indicator free of the lexers' own
}

zcSTCDialog::zcSTCDialog(const wxString& title, const wxPoint& pos, const wxSize& size)
    : wxDialog(nullptr, wxID_ANY, title, pos, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  // As the dialog's only child, the control is stretched over the client area without a sizer.
  m_pSTC = new wxStyledTextCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
}

zcSTCDialog::~zcSTCDialog() = default;

void zcSTCDialog::SetText(wxString text) { m_pSTC->SetText(text); }

wxString zcSTCDialog::GetText() const { return m_pSTC->GetText(); }

zcRegexTester::zcRegexTester(const wxString& title, const wxPoint& pos, const wxSize& size)
    : wxDialog(nullptr, wxID_ANY, title, pos, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER), m_sTitle(title) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  m_pUpperSTC = new wxStyledTextCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
  m_pLowerSTC = new wxStyledTextCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
  column->Add(m_pUpperSTC, 1, wxALL, 0);
  column->Add(m_pLowerSTC, 1, wxALL, 0);
  SetSizer(column);
  m_pLowerSTC->IndicatorSetStyle(kMatchIndicator, wxSTC_INDIC_ROUNDBOX);
  m_pLowerSTC->IndicatorSetForeground(kMatchIndicator, wxColour(255, 160, 0));
  m_pLowerSTC->IndicatorSetAlpha(kMatchIndicator, 120);
  m_pUpperSTC->Bind(wxEVT_STC_CHANGE, &zcRegexTester::OnTextChanged, this);
  m_pLowerSTC->Bind(wxEVT_STC_CHANGE, &zcRegexTester::OnTextChanged, this);
}

zcRegexTester::~zcRegexTester() = default;

void zcRegexTester::OnTextChanged(wxStyledTextEvent& event) {
  event.Skip();
  const std::wstring pattern = m_pUpperSTC->GetText().ToStdWstring();
  const std::wstring text = m_pLowerSTC->GetText().ToStdWstring();
  const zsRegexTesterMarks marks = zRegexTesterMarks(pattern, text);
  m_pLowerSTC->SetIndicatorCurrent(kMatchIndicator);
  // Old marks go first, since the indicator stays on the text until it is cleared.
  m_pLowerSTC->IndicatorClearRange(0, m_pLowerSTC->GetLength());
  // The control counts in bytes of UTF-8; the marks in characters.
  for (const auto& [pos, len] : marks.aMatches) {
    // In "éab" the pattern "b" matches at character 2, but "é" takes two bytes, so the mark starts
    // at byte 3.
    const int start = (int)zUTF8Length(std::wstring_view(text).substr(0, pos));
    const int length = (int)zUTF8Length(std::wstring_view(text).substr(pos, len));
    m_pLowerSTC->IndicatorFillRange(start, length);
  }
  SetTitle(marks.sError.empty() ? m_sTitle : m_sTitle + " - " + wxString(marks.sError));
}

// Matches that touch come back as one stretch: "a" marked twice in "aa" gives the single pair 0,
// 2.
std::vector<std::pair<int, int>> zcRegexTester::GetMarked() const {
  std::vector<std::pair<int, int>> out;
  const int end = m_pLowerSTC->GetLength();
  int pos = 0;
  while (pos < end) {
    if (!m_pLowerSTC->IndicatorValueAt(kMatchIndicator, pos)) {
      ++pos;
      continue;
    }
    const int stop = m_pLowerSTC->IndicatorEnd(kMatchIndicator, pos);
    out.emplace_back(m_pLowerSTC->CountCharacters(0, pos), m_pLowerSTC->CountCharacters(pos, stop));
    // Stepping at least one byte keeps the loop moving even if the reported end is not past pos.
    pos = stop > pos ? stop : pos + 1;
  }
  return out;
}
