/*
 * Carries out the batch actions on single entries, plus the section chooser and the loading of
 * snapshot lines. Actions that need input collect it in InitialConfigure, which zDoStuff_Generic
 * does not call, so it has to succeed before the run starts. The XML actions share one path: the
 * base class writes the entry out, a virtual Rewrite changes the text, and ParseInto puts it back
 * and counts it. Failures and counts gather in members during the run and are reported in
 * DoStuffPostAll. These members are not reset between runs, except where a method clears them
 * itself.
 */
#include "editor/filtering/entryactions.h"

#include <algorithm>
#include <cwctype>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/xslt/xsltpasses.h"
#include "editor/filtering/snapshotdiff.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/filter/nodeset.h"
#include "quendle/filter/parserfilter.h"
#include "quendle/filter/snapshots.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/highlight.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/path.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"

void zcActionEntriesTag::DoStuffToEntry(zcDocument*, zcEntry* entry, unsigned)
{
    if (m_bUntag)
        m_pHost->Untag(entry);
    else
        m_pHost->Tag(entry);
    m_pHost->RefreshPreview();
    m_pHost->RequestRowsRedraw();
}

bool zcActionEntriesSaveTagset::InitialConfigure(zcDocument*, zcProperties*)
{
    m_sPath = m_pHost->AskSavePath(L"*.txt", L"Tagset.txt");
    return !m_sPath.empty();
}

bool zcActionEntriesSaveTagset::DoStuffPreAll(zcDocument*)
{
    m_sOut.clear();
    // DoStuffPostAll runs after a refused start too, and this flag tells the cases apart: a
    // started run without entries writes an empty file, a refused one writes none.
    m_bOpen = !m_sPath.empty();
    return m_bOpen;
}

void zcActionEntriesSaveTagset::DoStuffToEntry(zcDocument*, zcEntry* entry, unsigned)
{
    // IDs collect in memory only, so the chosen file is not touched until the run ends. Entries 12
    // and 34 give "12", newline, "34", newline.
    if (m_bOpen)
        m_sOut += std::to_string(entry->GetID()) + "\n";
}

void zcActionEntriesSaveTagset::DoStuffPostAll(zcDocument*)
{
    if (!m_bOpen)
        return;
    m_bOpen = false;
    if (!zWriteFileAtomic(m_sPath, m_sOut))
        m_pHost->Tell(L"The tag set could not be written to " + m_sPath);
}

void zcActionEntriesCreateSnapshot::DoStuffToEntry(zcDocument*, zcEntry* entry, unsigned)
{
    if (!m_bClear) {
        m_pHost->CreateSnapshotOfEntry(entry);
        return;
    }
    if (zcSnapshots* store = m_pHost->GetSnapshotStore(); store && store->HaveSnapshot(entry->GetID()))
        store->ClearSnapshot(entry->GetID());
    m_pHost->RequestRowsRedraw();
}

void zcEntryListActionTagHaveDifferencesTxt::DoStuffToEntry(zcDocument*, zcEntry* entry, unsigned)
{
    zcSnapshots* store = m_pHost->GetSnapshotStore();
    // This test comes before the rendering below, so an entry without a snapshot costs no HTML
    // generation.
    if (!store || !store->HaveSnapshot(entry->GetID()))
        return;
    if (!zSnapshotTextsDiffer(store->GetSnapshot(entry->GetID()), m_pHost->GenerateNodeHTML(entry)))
        return;
    m_pHost->Tag(entry);
    m_pHost->RequestRowsRedraw();
    // The preview is renewed only when the newly tagged entry is the selected one; the other tags
    // show in the rows alone.
    if (m_pHost->GetSelectedNode() == entry)
        m_pHost->RefreshPreview();
}

void zcActionEntriesXMLRewrite::DoStuffToEntry(zcDocument* doc, zcEntry* entry, unsigned)
{
    // A refusal is noted and the run goes on with the next entry; the IDs are told together at the
    // end.
    if (!zRequestModify(entry, true)) {
        m_aFailed.push_back(entry->GetID());
        return;
    }
    const std::wstring before = entry->GenerateXMLChildren(true, true);
    // The first text is kept beside the working copy so that ParseInto can see whether anything
    // changed. When Rewrite fails, the working copy is dropped without being parsed.
    std::wstring after = before;
    if (!Rewrite(doc, entry, after) || !ParseInto(doc, entry, before, after))
        m_aFailed.push_back(entry->GetID());
}

bool zcActionEntriesXMLRewrite::ParseInto(zcDocument* doc, zcEntry* entry, const std::wstring& before,
                                          const std::wstring& xml)
{
    // An equal text is a success, not a failure: the entry is neither marked changed nor counted.
    // Re-parsing overrides ParseUnchanged, since its Rewrite changes nothing and would otherwise
    // always stop here.
    if (xml == before && !ParseUnchanged())
        return true;
    zcDocumentWriteLock lock(doc);
    // Leaving here skips the changed mark, the announcement and the count, and the caller then
    // lists the entry as failed.
    if (!entry->ParseXML(xml, doc, 0))
        return false;
    entry->SetChanged(true, false);
    zNodeModified(doc, entry, true, true);
    ++m_nChanged;
    return true;
}

void zcActionEntriesXMLRewrite::DoStuffPostAll(zcDocument*)
{
    moLog(L"%ls: %d entries changed, %d left as they were", GetActionName().c_str(), m_nChanged,
          static_cast<int>(m_aFailed.size()));
    if (m_aFailed.empty())
        return;
    std::wstring ids;
    // The list is capped to keep the message readable: 250 failures show 200 IDs and ", ...",
    // while exactly 200 show no dots. The total in the message is always the full number.
    for (size_t i = 0; i < m_aFailed.size() && i < 200; ++i)
        ids += (i ? L", " : L"") + std::to_wstring(m_aFailed[i]);
    if (m_aFailed.size() > 200)
        ids += L", ...";
    m_pHost->Tell(GetActionName() + L": " + std::to_wstring(m_aFailed.size()) +
                  L" entries were left as they were (refused, or their new XML did not parse). Entry IDs: " + ids);
}

bool zcActionEntriesParserApplyActions::InitialConfigure(zcDocument*, zcProperties*)
{
    if (!m_pAnalyzer) {
        m_pHost->Tell(L"There are no parser rules loaded: run a parser search first.");
        return false;
    }
    std::wstring text = zTranslate("GENERIC_CONFIRM_DANGEROUS") + L"\r\n\r\nApply parser-match-actions (if any)?";
    std::wstring scripts;
    for (const auto& [key, actions] : m_pAnalyzer->m_Actions)
        for (const zsParserAction& a : actions)
            if (zStrToLower(a.sName) == L"lua")
                scripts += L"\r\n" + key + L": " + (a.asParams.empty() ? std::wstring() : a.asParams[0]);
    if (!scripts.empty())
        text += L"\r\n\r\nThe rules run these Lua scripts (only when you trust this document):" + scripts;
    return m_pHost->Confirm(text, zTranslate("MESSAGETITLE_WARNING"));
}

void zcActionEntriesParserApplyActions::DoStuffToEntry(zcDocument* doc, zcEntry* entry, unsigned)
{
    m_nLastPasses = 0;
    if (!m_pAnalyzer || !entry || zIsEditGateClosed())
        return;
    // Kept to compare after the loop, so an entry counts once in m_nEntriesChanged however many
    // passes or changes it took.
    const int changedBefore = m_nChanged;
    std::vector<zsHighlight> highlights;
    if (!m_pAnalyzer->Pass(entry, &highlights))
        return;
    int passes = 0;
    // Each round uses the matches found by the Pass before it and ends by matching again. An entry
    // that no longer matches after one round gives passes = 1. The loop looks at matches, not at
    // changes, so a rule that still matches after its action goes on until kMaxPasses.
    while (passes < kMaxPasses) {
        ++passes;
        // Nodes an action deletes drop out of the set before their turn comes.
        zcNodeSet starts;
        for (const zsHighlight& h : highlights)
            starts.AddNode(h.node);
        // The walk goes over a copy because the set itself can shrink while actions run.
        // Membership is checked first, so a node deleted by an earlier action is not parsed.
        for (zcNode* node : starts.Snapshot()) {
            if (starts.NodeNotInSet(node))
                continue;
            zsParseMatchInfo info;
            if (m_pAnalyzer->Parse(node, L"root", info))
                m_nChanged += m_pAnalyzer->ApplyActions(doc, info);
        }
        // Emptied so that the next round starts only from nodes matched in the entry's present
        // state.
        highlights.clear();
        if (!m_pAnalyzer->Pass(entry, &highlights))
            break;
    }
    m_nLastPasses = passes;
    if (m_nChanged > changedBefore)
        ++m_nEntriesChanged;
    if (passes > 20)
        moLogVisibleWarning("info: graph recursion-repeat safetycount:%d", passes);
}

void zcActionEntriesParserApplyActions::DoStuffPostAll(zcDocument*)
{
    m_pHost->Tell(L"Parser actions: " + std::to_wstring(m_nChanged) + L" changes in " +
                  std::to_wstring(m_nEntriesChanged) + L" entries.");
}

bool zcActionEntriesReparseXML::InitialConfigure(zcDocument*, zcProperties*)
{
    return m_pHost->Confirm(zTranslate("GENERIC_CONFIRM_DANGEROUS"), zTranslate("MESSAGETITLE_WARNING"));
}

bool zcActionEntriesXMLRegexReplace::InitialConfigure(zcDocument*, zcProperties*)
{
    zcDebugInfo scope("zcActionEntriesXMLRegexReplace::InitialConfigure");
    std::vector<std::pair<std::wstring, std::wstring>> fields = {
        {L"Search for regular expression", L""},
        {L"Replace with (you may use \\1 \\2 etc. for bracketed match substitutions)", L""},
    };
    if (!m_pHost->AskTexts(
            L"Enter options (Note it is recommended you use this command together with 'All With Diffs' snapshot "
            L"command afterwards to help check changes and check for errors, as well as using Compare/Merge against "
            L"the original to check what is changed and to check for errors; also be sure to try on a backup of your "
            L"data first as dry run)",
            L"Enter options", fields))
        return false;
    SetPattern(fields[0].second, fields[1].second);
    // An empty pattern is refused by a test of its own, before the regular-expression check is
    // consulted.
    const std::wstring error = m_sPattern.empty() ? L"the pattern is empty" : zGetRegExError(m_sPattern);
    if (!error.empty()) {
        m_pHost->Tell(L"The regular expression cannot be used: " + error);
        return false;
    }
    return m_pHost->Confirm(zTranslate("GENERIC_CONFIRM_DANGEROUS") + L"\r\nReview settings:\r\n\r\n" +
                                L"Search for regular expression: " + m_sPattern + L"\r\nReplace with: " +
                                m_sReplacement,
                            zTranslate("MESSAGETITLE_WARNING"));
}

bool zcActionEntriesXMLRegexReplace::Rewrite(zcDocument*, zcEntry*, std::wstring& xml)
{
    // Checked again because SetPattern can be called without the dialog. An invalid pattern makes
    // the entry count as failed and leaves its text alone.
    if (!zGetRegExError(m_sPattern).empty())
        return false;
    zRegReplaceW(xml, m_sPattern, m_sReplacement, true);
    return true;
}

namespace
{
/// The lines "pattern TAB replacement" of a ".regex" file; lines without a TAB are skipped.
bool ReadReplacements(const std::wstring& path, std::vector<std::pair<std::wstring, std::wstring>>& out,
                      std::wstring& error)
{
    std::wstring text;
    if (!zLoadFileIntoString(path, text)) {
        error = L"cannot read " + path;
        return false;
    }
    size_t start = 0;
    int line = 0;
    while (start < text.size()) {
        // Either character ends a row, so a CR LF pair yields an empty row in between. It has no
        // TAB and is skipped like any other line without one.
        size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring row = text.substr(start, end - start);
        start = end + 1;
        ++line;
        // Only the first TAB separates: "a TAB b TAB c" has the pattern "a" and the replacement "b
        // TAB c". Nothing after the TAB means an empty replacement, which deletes the matches.
        const size_t tab = row.find(L'\t');
        if (tab == std::wstring::npos)
            continue;
        std::wstring pattern = row.substr(0, tab);
        const std::wstring problem = pattern.empty() ? L"the pattern is empty" : zGetRegExError(pattern);
        if (!problem.empty()) {
            // One bad pattern rejects the whole file, so a conversion does not start with part of
            // its replacements.
            error = path + L", line " + std::to_wstring(line) + L": " + problem;
            return false;
        }
        out.emplace_back(std::move(pattern), row.substr(tab + 1));
    }
    return true;
}

// Rewrite puts these around the text and Unwrap takes them off. Unwrap has their lengths, 7 and 8,
// written as numbers, so a change here has to be made there too.
const wchar_t* const kWrapOpen = L"<entry>";
const wchar_t* const kWrapClose = L"</entry>";

/// The content of the one "entry" element of a stylesheet's output (after an XML declaration).
bool Unwrap(const std::wstring& out, std::wstring& xml)
{
    size_t b = out.find_first_not_of(L" \t\r\n");
    // The declaration is stepped over together with the blanks behind it. One that is not closed
    // leaves b at npos, and the output is refused below.
    if (b != std::wstring::npos && out.compare(b, 5, L"<?xml") == 0) {
        const size_t e = out.find(L"?>", b);
        b = e == std::wstring::npos ? e : out.find_first_not_of(L" \t\r\n", e + 2);
    }
    if (b == std::wstring::npos)
        return false;
    size_t e = out.find_last_not_of(L" \t\r\n");
    // A serializer may write an element without content in this short form; it means an empty
    // entry text, not a failure.
    if (out.compare(b, 8, L"<entry/>") == 0 && e == b + 7) {
        xml.clear();
        return true;
    }
    // The shortest accepted form, the two tags alone, has 15 characters, hence e must be at least
    // b + 14. For "<entry>ab</entry>" b is 0 and e is 16, and the substring starts at 7 with
    // length 2: "ab". An entry tag with attributes does not match and is refused.
    if (out.compare(b, 7, kWrapOpen) != 0 || e < b + 14 || out.compare(e - 7, 8, kWrapClose) != 0)
        return false;
    xml = out.substr(b + 7, e - 7 - (b + 7));
    return true;
}
} // namespace

std::wstring zcActionEntriesXSLTConv::MakeLabel(const std::wstring& answer, const std::wstring& dateTime,
                                                size_t entries)
{
    // An empty label is what switches off the attribute writing in DoStuffToEntry, so no date or
    // count is added to an empty answer.
    if (answer.empty())
        return std::wstring();
    return answer + L",date=" + dateTime + L",entries=" + std::to_wstring(entries);
}

bool zcActionEntriesXSLTConv::InitialConfigure(zcDocument*, zcProperties*)
{
    // Emptied first, so configuring again does not run each script twice.
    m_aSteps.clear();
    // The passes are flattened into one list, since only the order of the files matters from here
    // on. A file that is neither ".regex" nor ".lua" keeps the default kind, XSLT.
    for (const zsXSLTPass& pass : zConversionPasses(m_sFolder))
        for (const std::wstring& file : pass.asStylesheets) {
            zsStep step;
            step.sFile = file;
            const std::wstring ext = zStrToLower(zFilenameGetExt(file));
            if (ext == L"regex") {
                step.eKind = zsStep::Regex;
                std::wstring error;
                // Replacement files are read and checked once here, before any entry is touched,
                // and not again for each entry.
                if (!ReadReplacements(file, step.aReplacements, error)) {
                    m_pHost->Tell(L"XMLtoXMLMultipass: " + error);
                    return false;
                }
            } else if (ext == L"lua") {
                step.eKind = zsStep::Lua;
            }
            m_aSteps.push_back(std::move(step));
        }
    if (m_aSteps.empty()) {
        m_pHost->Tell(L"XMLtoXMLMultipass: there are no conversion scripts (*.xsl, *.xslt, *.regex, *.lua) in the "
                      L"script folder \"" + m_sFolder + L"\" or its Pass001, Pass002, ... folders.");
        return false;
    }
    moLog(L"XMLtoXMLMultipass: %d scripts from %ls, label \"%ls\"", static_cast<int>(m_aSteps.size()),
          m_sFolder.c_str(), m_sLabel.c_str());
    return true;
}

bool zcActionEntriesXSLTConv::Rewrite(zcDocument* doc, zcEntry* entry, std::wstring& xml)
{
    // Kept as the text to compare with when a Lua step needs the result so far inside the entry.
    const std::wstring original = xml;
    for (const zsStep& step : m_aSteps) {
        switch (step.eKind) {
        case zsStep::XSLT: {
            std::string out;
            std::wstring error;
            // The children alone may have several roots or none, which is not a well-formed XML
            // document, so they travel inside one wrapper element. If the transformation succeeds
            // but Unwrap refuses its output, error is empty and the log gets the fixed text
            // instead.
            if (!zApplyXSLT(step.sFile, zToUTF8(kWrapOpen + xml + kWrapClose), out, error) ||
                !Unwrap(zFromUTF8(out), xml)) {
                m_sLastError = step.sFile + L": " + (error.empty() ? L"the result is not one entry element" : error);
                moLog(L"XMLtoXMLMultipass: entry %lld: %ls", static_cast<long long>(entry->GetID()),
                      m_sLastError.c_str());
                return false;
            }
            break;
        }
        case zsStep::Regex:
            // Each pair works on the result of the one before: with "a" to "b" followed by "b" to
            // "c", an "a" ends up as "c".
            for (const auto& [pattern, replacement] : step.aReplacements)
                zRegReplaceW(xml, pattern, replacement, true);
            break;
        case zsStep::Lua: {
            // The script works on the entry itself: what the passes made so far goes in first.
            if (!ParseInto(doc, entry, original, xml))
                return false;
            std::wstring error;
            if (!m_pHost->RunEntryScript(step.sFile, false, entry, error)) {
                m_sLastError = step.sFile + L": " + error;
                moLog(L"XMLtoXMLMultipass: entry %lld: %ls", static_cast<long long>(entry->GetID()),
                      m_sLastError.c_str());
                return false;
            }
            // The script changed the entry, not this text. Without writing the entry out again,
            // later steps would work on the old text and parsing it back would undo what the
            // script did.
            xml = entry->GenerateXMLChildren(true, true);
            break;
        }
        }
    }
    return true;
}

void zcActionEntriesXSLTConv::DoStuffToEntry(zcDocument* doc, zcEntry* entry, unsigned pass)
{
    // The base method returns nothing, so a grown count is the sign that this entry was parsed
    // back. Entries that failed or came out equal get no label.
    const int changed = GetNumChanged();
    zcActionEntriesXMLRewrite::DoStuffToEntry(doc, entry, pass);
    if (GetNumChanged() == changed || m_sLabel.empty() || !entry->GetElement())
        return;
    // The attribute is looked up, not created, so an element without it stays unlabelled.
    // ParseInto has released its lock by now, so the change takes one of its own.
    if (zcAttribute* attr = entry->GetElement()->FindAttributeByName(L"_ConvertedEntryMetadata")) {
        zcDocumentWriteLock lock(doc);
        entry->SetAttributeS(attr, m_sLabel.c_str());
    }
}

bool zcActionEntriesLua::InitialConfigure(zcDocument*, zcProperties*)
{
    if (zIsEditGateClosed()) {
        m_pHost->Tell(L"Scripts cannot change entries here: this program only reads dictionaries.");
        return false;
    }
    m_asScripts.clear();
    std::wstring names;
    if (m_bText) {
        std::vector<std::pair<std::wstring, std::wstring>> fields = {{L"Script", L""}};
        // A cancelled dialog and an empty script both end the command without a message.
        if (!m_pHost->AskTexts(L"Enter data", L"Enter Lua script content", fields) || fields[0].second.empty())
            return false;
        m_asScripts.push_back(fields[0].second);
        names = L"the script you typed";
    } else {
        m_asScripts = m_pHost->AskScriptFiles();
        for (const std::wstring& path : m_asScripts) {
            // All paths are checked before the question is asked, so a missing file stops the
            // command before any script has run.
            if (!zFileExists(path)) {
                m_pHost->Tell(L"The script file does not exist: " + path);
                return false;
            }
            names += L"\r\n" + path;
        }
        if (m_asScripts.empty())
            return false;
    }
    return m_pHost->Confirm(zTranslate("GENERIC_CONFIRM_DANGEROUS") +
                                L"\r\n\r\nRun these Lua scripts on each entry (gCurrentEntry)? Only run scripts you "
                                L"trust: " +
                                names,
                            zTranslate("MESSAGETITLE_WARNING"));
}

void zcActionEntriesLua::DoStuffToEntry(zcDocument*, zcEntry* entry, unsigned)
{
    // An action cannot end the driver's loop, so after a failure the remaining entries still
    // arrive here and are passed over.
    if (m_bFailed)
        return;
    for (const std::wstring& script : m_asScripts) {
        std::wstring error;
        if (!m_pHost->RunEntryScript(script, m_bText, entry, error)) {
            m_bFailed = true;
            m_sError = L"entry " + std::to_wstring(entry->GetID()) + L": " + error;
            return;
        }
    }
    // Counts entries on which every script succeeded. The failing entry is left out, though
    // scripts before the failing one have already run on it.
    ++m_nRun;
}

void zcActionEntriesLua::DoStuffPostAll(zcDocument*)
{
    moLog(L"%ls: ran on %d entries", GetActionName().c_str(), m_nRun);
    // Preview and rows are refreshed once for the whole run, and also after a failure, because
    // earlier entries may have changed.
    m_pHost->RefreshPreview();
    m_pHost->RequestRowsRedraw();
    if (m_bFailed)
        m_pHost->Tell(L"Script error, stopping action on remaining entries (" + m_sError + L")");
}

void zcActionEntriesMoveToSection::DoStuffToEntry(zcDocument* doc, zcEntry* entry, unsigned)
{
    if (!entry || !m_pTarget || entry->GetParent() == m_pTarget)
        return;
    if (!zRequestModify(entry, true)) {
        m_aRefused.push_back(entry->GetID());
        return;
    }
    // The homonyms of the group the entry leaves and of the one it joins are numbered again, each
    // group only when all of it could be checked out (another user's group keeps its numbers).
    auto* from = dynamic_cast<zcLanguage*>(entry->GetParent());
    const wchar_t* lemma = entry->GetLemmaSign() ? entry->GetLemmaSign() : L"";
    std::vector<zcEntry*> left = from ? from->FindEntries(lemma) : std::vector<zcEntry*>();
    // The leaving entry is taken out of its old group, which is renumbered without it, and it has
    // been checked out above already. The joined group is looked up before the insertion for the
    // same reason.
    std::erase(left, entry);
    const std::vector<zcEntry*> joined = m_pTarget->FindEntries(lemma);
    const auto obtain = [](const std::vector<zcEntry*>& group) {
        bool all = true;
        for (zcEntry* e : group)
            all = zRequestModify(e, true) && all;
        return all;
    };
    const bool fixLeft = obtain(left), fixJoined = obtain(joined);
    // The views let go of the entry while it is still in its section, before the lock is taken and
    // the lists change.
    m_pHost->EntryLeavesSection(entry);
    std::vector<zcEntry*> renumbered;
    {
        zcDocumentWriteLock lock(doc);
        // The parent may be something other than a zcLanguage; from is then null, and both the
        // removal and the renumbering of the old group are skipped.
        if (from)
            from->RemoveLemma(entry);
        m_pTarget->InsertEntry(entry);
        entry->SetChanged(true, false);
        if (entry->HasHomNumAttribute()) {
            if (fixJoined)
                m_pTarget->FixHomonymNumbers(entry, renumbered);
            // Any remaining member can stand for the old group, so the first is passed. When the
            // entry was the only one with its headword, nothing is left to renumber.
            if (fixLeft && from && !left.empty())
                from->FixHomonymNumbers(left[0], renumbered);
        }
        for (zcEntry* e : renumbered)
            if (e != entry)
                e->SetChanged(true, true);
    }
    // Events are sent after the block above has released the write lock, so handlers do not run
    // under it. By then both sections and the homonym numbers are in their final state.
    Evt_EntryChanged.Trigger(nullptr, entry);
    zNodeModified(doc, entry, false, true);
    Evt_LemmaInserted.Trigger(nullptr, entry);
    for (zcEntry* e : renumbered)
        Evt_LemmaHomNumChanged.Trigger(nullptr, e);
    doc->SetDirty();
    ++m_nMoved;
}

void zcActionEntriesMoveToSection::DoStuffPostAll(zcDocument*)
{
    moLog("MoveToSection: %d entries moved, %d refused", m_nMoved, static_cast<int>(m_aRefused.size()));
    m_pHost->RequestRowsRedraw();
    if (m_aRefused.empty())
        return;
    std::wstring ids;
    // At most 200 IDs are listed, while the message still states the full number refused.
    for (size_t i = 0; i < m_aRefused.size() && i < 200; ++i)
        ids += (i ? L", " : L"") + std::to_wstring(m_aRefused[i]);
    m_pHost->Tell(L"MoveToSection: " + std::to_wstring(m_aRefused.size()) +
                  L" entries could not be checked out and stayed where they were. Entry IDs: " + ids);
}

zcLanguage* zChooseDocumentSection(zcDocument* doc, zcLanguage* def, zcBatchActionHost& host, bool unattended)
{
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    if (!dict)
        return nullptr;
    const int n = dict->GetNumSections();
    // A single section is returned even when def differs or the run is unattended.
    if (n == 1)
        return dict->GetLanguage(0);
    if (unattended)
        return def;
    std::vector<std::wstring> items;
    for (int i = 0; i < n; ++i) {
        const wchar_t* name = dict->GetSection(i)->GetAttributeSByID(1);
        // Lines count from 1 but the answer counts from 0: picking "2. ..." returns 1, which is
        // the index GetLanguage takes. A section without a name shows its number alone.
        items.push_back(std::to_wstring(i + 1) + L". " + (name ? name : L""));
    }
    const int pick = host.AskChoice(L"Move to which section?", items);
    // The range test turns a cancel (-1) into null, and with no sections every answer fails it.
    return pick >= 0 && pick < n ? dict->GetLanguage(pick) : nullptr;
}

zsSnapshotLoadResult zLoadSnapshotLines(const std::wstring& text, zcLanguage* section, zcSnapshots& store)
{
    zsSnapshotLoadResult result;
    int pauses = 0;
    // Pauses nest, so they are counted while being undone: a store paused twice is unpaused twice
    // here and paused twice after the load.
    for (; store.Paused(); ++pauses)
        store.Unpause();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring line = text.substr(start, end - start);
        start = end + 1;
        // Blank rows, including those between CR and LF, count neither as loaded nor as skipped.
        if (line.empty())
            continue;
        moID id = 0;
        std::wstring html;
        // The order matters: parsing fills id and html, which the next two calls use, and the ID
        // must belong to this section before anything is stored. Without a section every non-empty
        // line counts as skipped.
        if (section && zParseSnapshotLine(line, id, html) && section->FindEntryByID(id) &&
            store.CreateSnapshot(id, zToUTF8(zMakeHTMLInert(html)), "html", "Original"))
            ++result.nLoaded;
        else
            ++result.nSkipped;
    }
    while (pauses-- > 0)
        store.Pause();
    return result;
}
