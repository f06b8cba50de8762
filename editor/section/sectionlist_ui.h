#pragma once
// How a section window shows its entry side: the entry list control, the recent-entries list,
// the quick-search timer, the status bar and the message boxes for zcSectionEntries. GUI thread
// only.
#include "editor/section/sectionentries.h"

class CSection;

class CSectionEntriesView : public zcSectionEntriesView
{
public:
    explicit CSectionEntriesView(CSection* section) : m_pSection(section) {}

    void SetRowCount(size_t count) override;
    void RefreshRows(long first, long last) override;
    long GetSelectedRow() const override;
    void SelectRow(long row) override;
    void RecentChanged() override;
    void SelectionChanged(bool fireEvent) override;
    void RequestPreviewRefresh() override;
    void RefreshControls(bool tree, bool linked, bool attributes, bool preview) override;
    void RefreshTreeLabels() override;
    void ShowProgress(int done, int total, int milliseconds) override;
    void StartSearchTimer() override;
    void IndexByChanged() override;
    void ReselectAfterLock(zcEntry* entry) override;
    void FocusNode(zcNode* node, unsigned attributeID, bool focusAttribute, bool scrollOnly) override;
    void ShowMessage(const std::wstring& text, const std::wstring& caption, bool error) override;
    void EntryAboutToBeModified(zcEntry* entry) override;
    void EditReferences(zcNode* refs, const zcEntryMarks* before) override;

private:
    CSection* m_pSection;
};

/// Makes the section windows follow lemma-sign changes made through zLemmaSignHasChanged and the
/// nodes that field paths add (zBuildTreeFromFieldList with announce).
void zFollowLemmaSignChanges();
