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
    /// One of `items` picked by the user: its index, or -1 when cancelled.
    virtual int AskChoice(const std::wstring& title, const std::vector<std::wstring>& items) = 0;
    /// The entry is about to leave its section (MoveToSection): the views of that section drop it.
    virtual void EntryLeavesSection(zcEntry* entry) = 0;
    /// The Lua script files to run; empty when cancelled.
    virtual std::vector<std::wstring> AskScriptFiles() = 0;
    /// Runs a Lua script (a file, or the script text itself when `text`) with gCurrentEntry and
    /// gCurrentNode set to the entry (both cleared after the run); false with `error`.
    virtual bool RunEntryScript(const std::wstring& script, bool text, zcEntry* entry, std::wstring& error) = 0;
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
    /// Tells the user how many changes the actions made in how many entries.
    void DoStuffPostAll(zcDocument* doc) override;
    int GetNumChanged() const { return m_nChanged; }
    int GetNumEntriesChanged() const { return m_nEntriesChanged; }
    /// The passes of the last entry.
    int GetLastPasses() const { return m_nLastPasses; }

private:
    zcBatchActionHost* m_pHost;
    zcFilterParser* m_pAnalyzer;
    int m_nChanged = 0;
    int m_nEntriesChanged = 0;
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
    /// Changes the text of `entry`; false when it cannot (the entry is then listed as failed).
    virtual bool Rewrite(zcDocument* doc, zcEntry* entry, std::wstring& xml) = 0;
    /// True when an unchanged text is still parsed back (re-parsing).
    virtual bool ParseUnchanged() const { return false; }
    /// Parses `xml` into the checked-out entry in place when it differs from `before` (or
    /// ParseUnchanged); false when it does not parse (the entry is then as it was).
    bool ParseInto(zcDocument* doc, zcEntry* entry, const std::wstring& before, const std::wstring& xml);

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
    bool Rewrite(zcDocument*, zcEntry*, std::wstring&) override { return true; }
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
    bool Rewrite(zcDocument* doc, zcEntry* entry, std::wstring& xml) override;

private:
    std::wstring m_sPattern, m_sReplacement;
};

/// The multi-pass conversion of each entry's XML by the scripts of the user's conversion folder
/// ("/Custom/XSLT" "ScriptFolder", zConversionPasses): pass after pass, each pass's files in name
/// order; an ".xsl" or ".xslt" file transforms the entry's XML (wrapped in one "entry" element)
/// under the runner's security preferences, a ".regex" file applies its lines "pattern TAB
/// replacement" in order, a ".lua" file runs on the entry with gCurrentEntry set (the XML so far is
/// parsed in first). A stylesheet that fails, a refused one included, leaves the entry as it was
/// and listed. A non-empty label is written to a converted entry's "_ConvertedEntryMetadata"
/// attribute when its element has one.
class zcActionEntriesXSLTConv : public zcActionEntriesXMLRewrite
{
public:
    zcActionEntriesXSLTConv(zcBatchActionHost* host, std::wstring scriptFolder)
        : zcActionEntriesXMLRewrite(host), m_sFolder(std::move(scriptFolder))
    {
    }
    ~zcActionEntriesXSLTConv() override = default;
    std::wstring GetActionName() override { return L"XMLtoXMLMultipass"; }
    /// False (told) when the folder has no pass, or when a ".regex" line has an invalid pattern.
    bool InitialConfigure(zcDocument* doc, zcProperties* props) override;
    void DoStuffToEntry(zcDocument* doc, zcEntry* entry, unsigned pass) override;
    void SetLabel(const std::wstring& label) { m_sLabel = label; }
    const std::wstring& GetLabel() const { return m_sLabel; }
    /// The label a non-empty answer of the label prompt becomes: the answer, ",date=", the local
    /// date and time ("YYYY-MM-DD HH:MM:SS") and ",entries=" with the count.
    static std::wstring MakeLabel(const std::wstring& answer, const std::wstring& dateTime, size_t entries);

protected:
    bool Rewrite(zcDocument* doc, zcEntry* entry, std::wstring& xml) override;

private:
    struct zsStep
    {
        std::wstring sFile;
        enum { XSLT, Regex, Lua } eKind = XSLT;
        std::vector<std::pair<std::wstring, std::wstring>> aReplacements;
    };
    std::wstring m_sFolder, m_sLabel;
    std::vector<zsStep> m_aSteps;
    std::wstring m_sLastError;
};

/// Runs Lua on each entry with gCurrentEntry and gCurrentNode set to it: the script files the user
/// picks ("LuaEntry") or a script typed into a dialog ("LuaEntryStr"). Before the run the user is
/// asked to trust the scripts, which are named; the scripts ask for their own check-outs. The first
/// failing run stops the rest and is told at the end. Refused when the edit gate is closed.
class zcActionEntriesLua : public zcActionEntries
{
public:
    zcActionEntriesLua(zcBatchActionHost* host, bool text) : m_pHost(host), m_bText(text) {}
    std::wstring GetActionName() override { return m_bText ? L"LuaEntryStr" : L"LuaEntry"; }
    bool InitialConfigure(zcDocument* doc, zcProperties* props) override;
    void DoStuffToEntry(zcDocument* doc, zcEntry* entry, unsigned pass) override;
    void DoStuffPostAll(zcDocument* doc) override;
    int GetNumRun() const { return m_nRun; }

private:
    zcBatchActionHost* m_pHost;
    bool m_bText;
    std::vector<std::wstring> m_asScripts;  ///< files, or the one typed script
    bool m_bFailed = false;
    std::wstring m_sError;
    int m_nRun = 0;
};

/// Moves each entry into the target section (entries already in it are left alone): checked out
/// first, taken out of its section, inserted at its sorted place in the target, marked changed and
/// announced (changed, inserted) and the document made dirty. Nodes keep their IDs, so references
/// to a moved entry or its senses still resolve. Refused entries stay where they were and are told
/// at the end; every entry list row is redrawn.
class zcActionEntriesMoveToSection : public zcActionEntries
{
public:
    zcActionEntriesMoveToSection(zcBatchActionHost* host, zcLanguage* target) : m_pHost(host), m_pTarget(target) {}
    std::wstring GetActionName() override { return L"MoveToSection"; }
    /// False without a target.
    bool InitialConfigure(zcDocument* doc, zcProperties* props) override { return m_pTarget != nullptr; }
    void DoStuffToEntry(zcDocument* doc, zcEntry* entry, unsigned pass) override;
    void DoStuffPostAll(zcDocument* doc) override;
    int GetNumMoved() const { return m_nMoved; }
    const std::vector<moID>& GetRefusedIDs() const { return m_aRefused; }

private:
    zcBatchActionHost* m_pHost;
    zcLanguage* m_pTarget;
    int m_nMoved = 0;
    std::vector<moID> m_aRefused;
};

/// The section chooser: null without a document; the only section without asking; `def` when
/// `unattended`; otherwise the user picks one of the lines "<n>. <section name>" (n from 1), and
/// a cancel gives null.
zcLanguage* zChooseDocumentSection(zcDocument* doc, zcLanguage* def, zcBatchActionHost& host, bool unattended);

struct zsSnapshotLoadResult
{
    int nLoaded = 0;
    int nSkipped = 0;  ///< lines that were not empty but named no entry of the section or did not read
};
/// Stores the snapshot lines of `text` for entries of `section` ("html", "Original"), made inert;
/// a paused store is unpaused for the load and paused again as often as it was.
zsSnapshotLoadResult zLoadSnapshotLines(const std::wstring& text, zcLanguage* section, zcSnapshots& store);
