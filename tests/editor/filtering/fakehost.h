// A batch action's host that answers as a test script says and records what it was told.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/filtering/entryactions.h"
#include "quendle/filter/snapshots.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/node.h"
#include "quendle/text/utf.h"

// The public fields serve as script and as record. A test sets answers, confirm, savePath or
// selected before it runs an action, and afterwards reads tagged, told and the two counters.
struct FakeHost : zcBatchActionHost
{
    std::set<zcNode*> tagged;
    zcSnapshots store;
    bool hasStore = true;
    zcNode* selected = nullptr;
    int previewRefreshes = 0, redraws = 0;
    std::wstring savePath;
    std::vector<std::wstring> answers;  // the fields' new values, in order
    bool answerTexts = true, confirm = true;
    std::vector<std::wstring> told;

    // Returns true only if the node was not tagged before, so a caller can count real changes.
    // Untag mirrors this for removal.
    bool Tag(zcNode* n) override { return tagged.insert(n).second; }
    bool Untag(zcNode* n) override { return tagged.erase(n) != 0; }
    zcSnapshots* GetSnapshotStore() override { return hasStore ? &store : nullptr; }
    // Writes to store even when hasStore is false, as that flag only makes GetSnapshotStore return
    // null.
    void CreateSnapshotOfEntry(zcNode* n) override { store.CreateSnapshot(n->GetID(), GenerateNodeHTML(n)); }
    std::string GenerateNodeHTML(zcNode* n) override
    {
        // The cast is unchecked, so the node must be an entry.
        return "<div class=\"entry\"><b>" + zToUTF8(static_cast<zcEntry*>(n)->GetLemmaSignL()) + "</b>\r\n<i>" +
               zToUTF8(n->GenerateXMLChildren(false, true)) + "</i></div>";
    }
    // The text has leading blanks, a CRLF and two trailing line feeds, so trimming and line-end
    // handling by the caller become visible.
    std::wstring GetEntryText(zcEntry* e) override { return L"  " + e->GetLemmaSignL() + L"\r\n  sense\n\n"; }
    zcNode* GetSelectedNode() const override { return selected; }
    void RefreshPreview() override { ++previewRefreshes; }
    void RequestRowsRedraw() override { ++redraws; }
    std::wstring AskSavePath(const std::wstring&, const std::wstring&) override { return savePath; }
    bool AskTexts(const std::wstring&, const std::wstring&,
                  std::vector<std::pair<std::wstring, std::wstring>>& fields) override
    {
        // Stops at the shorter list: with three fields and one answer, the last two keep their
        // given values. The fields are filled even when answerTexts is false.
        for (size_t i = 0; i < fields.size() && i < answers.size(); ++i)
            fields[i].second = answers[i];
        return answerTexts;
    }
    bool Confirm(const std::wstring&, const std::wstring&) override { return confirm; }
    void Tell(const std::wstring& text) override { told.push_back(text); }
    int AskChoice(const std::wstring&, const std::vector<std::wstring>&) override { return -1; }
    void EntryLeavesSection(zcEntry*) override {}
    std::vector<std::wstring> AskScriptFiles() override { return {}; }
    bool RunEntryScript(const std::wstring&, bool, zcEntry*, std::wstring&) override { return false; }
};
