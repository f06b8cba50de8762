#pragma once
// The editor's batch actions over entries (run by zDoStuff_Generic, built by the section command
// "ApplyActionToEntries"), the tag-set file and the snapshot-line file. The actions reach their
// section window and ask their questions only through zcBatchActionHost, so they run window-free
// in tests. Actions that change entries ask for each entry's check-out (refused in the reader, whose
// edit gate is closed), hold the document's write lock for the change alone, mark the entry
// changed and announce it; an entry whose new XML does not parse stays as it was, and such entries
// are reported together when the run ends.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/filtering/entryfiles.h"
#include "quendle/filter/actionentries.h"
#include "quendle/model/modeldefs.h"

class zcEntry;
class zcFilterParser;
class zcLanguage;
class zcNode;
class zcSnapshots;

/// What an action needs of the section window that runs it.
class zcBatchActionHost
{
public:
    virtual ~zcBatchActionHost() = default;
    virtual bool Tag(zcNode* node) = 0;
    virtual bool Untag(zcNode* node) = 0;
    /// The window's snapshot store; null when it has none.
    virtual zcSnapshots* GetSnapshotStore() = 0;
    virtual void CreateSnapshotOfEntry(zcNode* node) = 0;
    /// The entry as the preview renders it (UTF-8 HTML) and as formatted plain text.
    virtual std::string GenerateNodeHTML(zcNode* node) = 0;
    virtual std::wstring GetEntryText(zcEntry* entry) = 0;
    virtual zcNode* GetSelectedNode() const = 0;
    virtual void RefreshPreview() = 0;
    /// Asks the next idle pass to redraw every entry-list row.
    virtual void RequestRowsRedraw() = 0;

    // Questions; without user interaction the programs answer with the defaults.
    /// A file to write (the save dialog asks before overwriting); empty when cancelled.
    virtual std::wstring AskSavePath(const std::wstring& pattern, const std::wstring& defaultName) = 0;
    /// Fields as (label, value) edited in one dialog; false when cancelled.
    virtual bool AskTexts(const std::wstring& message, const std::wstring& caption,
                          std::vector<std::pair<std::wstring, std::wstring>>& fields) = 0;
    /// A Yes/No question with No as default; true for Yes.
    virtual bool Confirm(const std::wstring& text, const std::wstring& title) = 0;
    /// Tells the user something (a message box, logged).
    virtual void Tell(const std::wstring& text) = 0;
};

/// Tags (Untag: untags) each entry; the preview and the rows follow.
class zcActionEntriesTag : public zcActionEntries
{
public:
    explicit zcActionEntriesTag(zcBatchActionHost* host, bool untag = false) : m_pHost(host), m_bUntag(untag) {}
    std::wstring GetActionName() override { return m_bUntag ? L"Untag" : L"Tag"; }
    void DoStuffToEntry(zcDocument* doc, zcEntry* entry, unsigned pass) override;

private:
    zcBatchActionHost* m_pHost;
    bool m_bUntag;
};

/// Writes the entries' IDs, one a line, to a file asked for; the file is written aside and put in
/// place when the run ends (cancelled or not).
class zcActionEntriesSaveTagset : public zcActionEntries
{
public:
    explicit zcActionEntriesSaveTagset(zcBatchActionHost* host) : m_pHost(host) {}
    std::wstring GetActionName() override { return L"SaveTagset"; }
    bool InitialConfigure(zcDocument* doc, zcProperties* props) override;
    bool DoStuffPreAll(zcDocument* doc) override;
    void DoStuffToEntry(zcDocument* doc, zcEntry* entry, unsigned pass) override;
    void DoStuffPostAll(zcDocument* doc) override;
    const std::wstring& GetOutputPath() const { return m_sPath; }

private:
    zcBatchActionHost* m_pHost;
    std::wstring m_sPath;
    std::string m_sOut;
    bool m_bOpen = false;
};

/// Keeps each entry's rendering as its snapshot (ClearSnapshot: forgets it).
class zcActionEntriesCreateSnapshot : public zcActionEntries
{
public:
    explicit zcActionEntriesCreateSnapshot(zcBatchActionHost* host, bool clear = false)
        : m_pHost(host), m_bClear(clear)
    {
    }
    std::wstring GetActionName() override { return m_bClear ? L"ClearSnapshot" : L"CreateSnapshotNow"; }
    void DoStuffToEntry(zcDocument* doc, zcEntry* entry, unsigned pass) override;

private:
    zcBatchActionHost* m_pHost;
    bool m_bClear;
};

/// Tags each entry whose plain text differs from its snapshot's (entries without one, and equal
/// ones, are left alone; nothing is untagged).
class zcEntryListActionTagHaveDifferencesTxt : public zcActionEntries
{
public:
    explicit zcEntryListActionTagHaveDifferencesTxt(zcBatchActionHost* host) : m_pHost(host) {}
    std::wstring GetActionName() override { return L"TagHaveDifferencesTxt"; }
    void DoStuffToEntry(zcDocument* doc, zcEntry* entry, unsigned pass) override;

private:
    zcBatchActionHost* m_pHost;
};

/// Applies the parser rules' actions to each entry the analyzer (the rules of the last parser
/// search) passes: every node where the rules start matching is parsed again from "root" and the
/// actions run on the matches (zcParser::ApplyActions); then the entry is matched again and the
/// passes go on while it still passes, at most kMaxPasses times (above 20 passes a warning tells
/// the count). Asks once before the run, listing the rules' Lua actions (those run only for a
/// trusted document). Nothing changes when the edit gate is closed (the reader).
class zcActionEntriesParserApplyActions : public zcActionEntries
{
public:
    static constexpr int kMaxPasses = 1000;
    zcActionEntriesParserApplyActions(zcBatchActionHost* host, zcFilterParser* analyzer)
        : m_pHost(host), m_pAnalyzer(analyzer)
    {
    }
    std::wstring GetActionName() override { return L"ParserApplyActions"; }
    /// False without an analyzer (told) or when the question is answered No.
    bool InitialConfigure(zcDocument* doc, zcProperties* props) override;
    void DoStuffToEntry(zcDocument* doc, zcEntry* entry, unsigned pass) override;
    int GetNumChanged() const { return m_nChanged; }
    /// The passes of the last entry.
    int GetLastPasses() const { return m_nLastPasses; }

private:
    zcBatchActionHost* m_pHost;
    zcFilterParser* m_pAnalyzer;
    int m_nChanged = 0;
    int m_nLastPasses = 0;
};

/// Base of the actions that rewrite an entry's content as native XML: each entry's children are
/// written out, changed by Rewrite, and parsed back in place when the text changed and parses
/// (node IDs kept); refused and failed entries are listed at the end.
class zcActionEntriesXMLRewrite : public zcActionEntries
{
public:
    void DoStuffToEntry(zcDocument* doc, zcEntry* entry, unsigned pass) override;
    void DoStuffPostAll(zcDocument* doc) override;
    const std::vector<moID>& GetFailedIDs() const { return m_aFailed; }
    int GetNumChanged() const { return m_nChanged; }

protected:
    explicit zcActionEntriesXMLRewrite(zcBatchActionHost* host) : m_pHost(host) {}
    /// Changes the text; false when it cannot (the entry is then listed as failed).
    virtual bool Rewrite(std::wstring& xml) = 0;
    /// True when an unchanged text is still parsed back (re-parsing).
    virtual bool ParseUnchanged() const { return false; }

    zcBatchActionHost* m_pHost;

private:
    std::vector<moID> m_aFailed;
    int m_nChanged = 0;
};

/// Parses each entry's XML back in (after a warning).
class zcActionEntriesReparseXML : public zcActionEntriesXMLRewrite
{
public:
    explicit zcActionEntriesReparseXML(zcBatchActionHost* host) : zcActionEntriesXMLRewrite(host) {}
    std::wstring GetActionName() override { return L"ReparseXML"; }
    bool InitialConfigure(zcDocument* doc, zcProperties* props) override;

protected:
    bool Rewrite(std::wstring&) override { return true; }
    bool ParseUnchanged() const override { return true; }
};

/// A regular-expression search and replace over each entry's XML ("\1" references).
class zcActionEntriesXMLRegexReplace : public zcActionEntriesXMLRewrite
{
public:
    explicit zcActionEntriesXMLRegexReplace(zcBatchActionHost* host) : zcActionEntriesXMLRewrite(host) {}
    std::wstring GetActionName() override { return L"XMLRegexReplace"; }
    /// Asks for the pattern and the replacement, refuses an invalid pattern, then asks to confirm.
    bool InitialConfigure(zcDocument* doc, zcProperties* props) override;
    void SetPattern(const std::wstring& pattern, const std::wstring& replacement)
    {
        m_sPattern = pattern;
        m_sReplacement = replacement;
    }

protected:
    bool Rewrite(std::wstring& xml) override;

private:
    std::wstring m_sPattern, m_sReplacement;
};

struct zsSnapshotLoadResult
{
    int nLoaded = 0;
    int nSkipped = 0;  ///< lines that were not empty but named no entry of the section or did not read
};
/// Stores the snapshot lines of `text` for entries of `section` ("html", "Original"), made inert;
/// a paused store is unpaused for the load and paused again as often as it was.
zsSnapshotLoadResult zLoadSnapshotLines(const std::wstring& text, zcLanguage* section, zcSnapshots& store);
