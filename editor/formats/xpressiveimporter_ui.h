// The rule-based importer window: a modeless dialog with a column of command buttons and the
// input-file field, five rule-text windows and the regex tester. It keeps the six texts the
// stages read (loaded from and saved into the document, see xpressiveimporter.h); an edit in a
// rule window reaches its stage only after "Save", but for the parse rules, which "Parse now" and
// "Parse entry now" take from their window. One window per process, reached through the
// Tools entry "[Experimental] Xpressive importer" while the option "/App" "Experimental" is on.
// GUI thread.
#pragma once

#include <wx/dialog.h>

#include "editor/formats/xpressiveimporter.h"

class wxTextCtrl;
class zcSTCDialog;
class zcRegexTester;

class zcXpressiveImporter : public wxDialog {
public:
  zcXpressiveImporter();
  ~zcXpressiveImporter() override;

  // The commands of the buttons, by label; public for the window checks.
  void OnRegexTester(wxCommandEvent&);
  void OnLoad(wxCommandEvent&);
  void OnSave(wxCommandEvent&);
  void OnSelectInputFiles(wxCommandEvent&);
  void OnSelectPreprocess(wxCommandEvent&);
  void OnDoPreprocess(wxCommandEvent&);
  void OnSelectSegment(wxCommandEvent&);
  void OnDoSegment(wxCommandEvent&);
  void OnSelectParse(wxCommandEvent&);
  void OnDoParse(wxCommandEvent&);
  void OnDoParseCurrentEntry(wxCommandEvent&);
  void OnSelectPostprocess(wxCommandEvent&);
  void OnDoPostprocess(wxCommandEvent&);
  void OnSelectPostprocessLua(wxCommandEvent&);
  void OnDoPostprocessLua(wxCommandEvent&);
  void OnDoMark(wxCommandEvent&);
  void OnDoUnmark(wxCommandEvent&);
  void OnDoNextMark(wxCommandEvent&);
  void OnDoPrevMark(wxCommandEvent&);

  const zsXpressiveTexts& GetTexts() const { return m_Texts; }
  wxTextCtrl* GetInputFilesText() const { return m_pInputFilesText; }
  zcSTCDialog* GetPreProcessDlg() const { return m_pPreProcessDlg; }
  zcSTCDialog* GetPostProcessDlg() const { return m_pPostProcessDlg; }
  zcSTCDialog* GetPostProcessLuaDlg() const { return m_pPostProcessLuaDlg; }
  zcSTCDialog* GetSegmentDlg() const { return m_pSegmentDlg; }
  zcSTCDialog* GetParseDlg() const { return m_pParseDlg; }
  zcRegexTester* GetRegexTester() const { return m_pRegexTester; }

private:
  void Bring(zcSTCDialog* shown, std::initializer_list<zcSTCDialog*> hidden, bool belowImporter);
  // The section selected in the editor as m_nSection (0 when none).
  void TakeSelectedSection();
  bool IsNetworkDocument() const;

  zcSTCDialog* m_pPreProcessDlg = nullptr;
  zcSTCDialog* m_pPostProcessDlg = nullptr;
  zcSTCDialog* m_pPostProcessLuaDlg = nullptr;
  zcSTCDialog* m_pSegmentDlg = nullptr;
  zcSTCDialog* m_pParseDlg = nullptr;
  wxTextCtrl* m_pInputFilesText = nullptr;
  zcRegexTester* m_pRegexTester = nullptr;
  zsXpressiveTexts m_Texts;
  int m_nSection = 0;
};

/// The one importer window, or null.
extern zcXpressiveImporter* g_pXpressiveImporter;

/// The Tools entry's command: makes and shows the window, or shows and raises the existing one.
void Init_Xpressive();
/// At exit: destroys the window (deferred) when there is one.
void Done_Xpressive();
