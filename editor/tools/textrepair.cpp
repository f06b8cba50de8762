/*
 * Repairs entry content in three ways: regex rules run over an entry's XML, text nodes holding
 * markup are parsed into nodes, and hexadecimal character references are decoded. Each repair
 * first finds out whether there is anything to change, then asks for the entry's check-out, edits
 * under the document's write lock and announces the edit. OverEntries runs a repair over a list of
 * entries with progress and cancelling, and all outcomes gather in a zsTextRepairRun that
 * zTextRepairReport puts into words. The run may be null when a repair is called for a single
 * node. zFindSharedHeadwords stands apart and only compares two languages.
 */
#include "editor/tools/textrepair.h"

#include <algorithm>
#include <memory>
#include <set>

#include "Shared/editing/editgate.h"
#include "Shared/editing/entryanalysis.h"
#include "editor/entry/attributeedits.h"
#include "editor/tools/fieldtools.h"
#include "quendle/base/log.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/escape.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"
#include "quendle/text/textfile.h"

namespace
{
// Labels log lines and report items. The text is empty when the node has no entry or the entry no
// headword, and is cut to 200 characters to keep those lines short.
std::wstring HeadwordOf(const zcNode* node)
{
    const zcEntry* entry = zGetNodeEntry(const_cast<zcNode*>(node));
    const wchar_t* lemma = entry ? entry->GetLemmaSign() : nullptr;
    std::wstring text = lemma ? lemma : L"";
    if (text.size() > 200)
        text.resize(200);
    return text;
}

// The entry's check-out, asked once before its first change.
struct zsEntryCheckout
{
    zcEntry* pEntry = nullptr;
    bool bAsked = false;
    bool bGranted = false;
    bool Ask()
    {
        // The first answer is kept, so a second Ask neither repeats the request nor changes the
        // outcome. Without an entry the answer is false, which is why callers test pEntry first
        // when a node outside any entry may still be changed.
        if (!bAsked) {
            bAsked = true;
            bGranted = pEntry && zRequestModify(pEntry, true);
        }
        return bGranted;
    }
};

// Whether the text parses as XML in a node's place (the nodes made for the trial are freed).
bool TextParses(zcDocument* doc, const std::wstring& text)
{
    std::unique_ptr<zcText> probe(zNewTextNode(text));
    return probe->ParseXML(text, doc, 0, nullptr);
}

bool HoldsTag(const zcNode* node)
{
    // The class test has to come first, as the cast is valid only for text nodes. Text without "<"
    // holds no tags and is not worth a parse.
    return node->IsKindOfClass(NODE_TEXTNODE) && static_cast<const zcText*>(node)->GetText().find(L'<') != std::wstring::npos;
}

// True when some text below `node` holds "<" and parses.
bool AnyTextParses(zcDocument* doc, zcNode* node)
{
    // Stops at the first text that parses, since one is enough to need the check-out.
    for (zcNode* child : node->GetChildren()) {
        if (HoldsTag(child) && TextParses(doc, static_cast<zcText*>(child)->GetText()))
            return true;
        if (!child->IsKindOfClass(NODE_TEXTNODE) && !child->IsKindOfClass(NODE_CDATA) && AnyTextParses(doc, child))
            return true;
    }
    return false;
}

// The re-parse walk: the node's text children first, then every child it has afterwards.
void ReparseWalk(zcDocument* doc, zcNode* node, zsTextRepairRun* run)
{
    // The texts are gathered before any is parsed, because a successful parse changes the child
    // list this loop walks.
    std::vector<zcText*> texts;
    for (zcNode* child : node->GetChildren())
        if (HoldsTag(child))
            texts.push_back(static_cast<zcText*>(child));
    for (zcText* text : texts) {
        // An earlier parse in this loop may have taken the text out of this node; it is then no
        // longer this loop's to handle.
        if (text->GetParent() != node)
            continue;
        // A copy, so that the log and the run can quote the text after the parser has worked on
        // the node.
        const std::wstring value = text->GetText();
        if (!text->ParseXML(value, doc, 0, nullptr)) {
            const zsParseError& e = zGetLastParseError();
            moLog(L"Re-parse: text in [%ls] kept (%ls, column %d): %ls", HeadwordOf(node).c_str(),
                  zGetErrorText(e.nType).c_str(), e.nColumn, value.c_str());
            if (run)
                run->aUnparsed.push_back(L"[" + HeadwordOf(node) + L"] " + value);
            continue;
        }
        // The text node is out of the tree now and ours to free; the views let go of it first.
        Evt_NodeRemoved.Trigger(node, text);
        doc->DeleteTreeFromMem(text);
        if (run)
            ++run->nChangedNodes;
    }
    // Copied afresh after the parsing, so elements just made from text are walked too. From "a
    // <b>x</b>" the new b is visited here, and texts inside it get their turn.
    const std::vector<zcNode*> children(node->GetChildren().begin(), node->GetChildren().end());
    for (zcNode* child : children)
        if (!child->IsKindOfClass(NODE_TEXTNODE) && !child->IsKindOfClass(NODE_CDATA))
            ReparseWalk(doc, child, run);
}

// One value the hex tool changes: a text node (attr null) or an attribute of an element node.
struct zsHexChange
{
    // Collected before anything is altered. The pointers stay good while the list is applied,
    // because that step sets values and neither adds nor removes nodes.
    zcNode* pNode;
    const zcAttribute* pAttr;
    std::wstring sValue;
};

void CollectHexChanges(zcNode* node, std::vector<zsHexChange>& out)
{
    // An element node contributes its attributes and a text node its text; the recursion below
    // reaches the rest of the subtree.
    if (zcElement* elem = node->GetElement()) {
        for (unsigned i = 0; i < elem->GetNumAttributes(); ++i) {
            const zcAttribute* attr = elem->GetAttribute(i);
            if (!attr || attr->GetType() != ATTR_CDATA)
                continue;
            const wchar_t* value = node->GetAttributeS(attr);
            if (!value || !*value)
                continue;
            // Decoding works on a copy and the stored value stays as it is, so a refused check-out
            // leaves nothing to undo.
            std::wstring decoded = value;
            if (zDecodeHexHTMLEntities(decoded, true))
                out.push_back({node, attr, std::move(decoded)});
        }
    } else if (node->IsKindOfClass(NODE_TEXTNODE)) {
        std::wstring decoded = static_cast<zcText*>(node)->GetText();
        if (zDecodeHexHTMLEntities(decoded, true))
            out.push_back({node, nullptr, std::move(decoded)});
    }
    for (zcNode* child : node->GetChildren())
        CollectHexChanges(child, out);
}

// Runs `change` over the entries with the progress display; Cancel is looked at between entries.
template <typename F>
zsTextRepairRun OverEntries(const wchar_t* title, const std::vector<zcEntry*>& entries, zcProgress* progress, F change)
{
    zsTextRepairRun run;
    run.nTotal = static_cast<int>(entries.size());
    if (progress)
        progress->Init(title, zProgressCountText(0, run.nTotal), run.nTotal, zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL);
    for (zcEntry* entry : entries) {
        // A false Update means Cancel. Stopping here, before the next entry begins, leaves no
        // entry half done.
        if (progress && progress->ShouldUpdate() && !progress->Update(run.nDone, zProgressCountText(run.nDone, run.nTotal))) {
            run.bCancelled = true;
            break;
        }
        // The two counts are compared with their values after the call, so a repair reports
        // through the run alone. If nChangedNodes goes from 7 to 10, three nodes changed but
        // nChangedEntries rises by one.
        const int changedBefore = run.nChangedNodes;
        const int refusedBefore = run.nRefused;
        change(entry, run);
        if (run.nRefused > refusedBefore)
            moLog(L"%ls: entry [%d] '%ls' left unchanged (check-out refused)", title, static_cast<int>(entry->GetID()),
                  HeadwordOf(entry).c_str());
        if (run.nChangedNodes > changedBefore)
            ++run.nChangedEntries;
        // Refused and unchanged entries count as done too.
        ++run.nDone;
    }
    // The last entries may have passed without ShouldUpdate asking for a redraw, so the display is
    // brought to the full count here.
    if (progress && !run.bCancelled)
        progress->Update(run.nDone, zProgressCountText(run.nDone, run.nTotal));
    return run;
}
} // namespace

bool zParseRegexRules(const std::vector<std::wstring>& lines, std::vector<zsRegexRule>& rules, std::wstring* error)
{
    rules.clear();
    // Rules are built aside and handed over only when all lines are read; after an invalid pattern
    // the caller's list stays empty, not half filled.
    std::vector<zsRegexRule> read;
    int number = 0;
    for (const std::wstring& line : lines) {
        // Counts comments and blank lines as well, so the number in an error message matches the
        // file.
        ++number;
        // Has to be tested before the comment check below, which would otherwise swallow it as a
        // line starting with "#".
        if (zStrStartsWithW(line, L"#!exit"))
            break;
        if (line.empty() || line[0] == L'#')
            continue;
        // The first underscore separates the two parts: "colour_color" replaces colour with color,
        // and "a_b_c" replaces a with "b_c". A pattern therefore cannot contain an underscore
        // itself, while a replacement can.
        zsRegexRule rule{zStrBeforeFirst(line, L"_"), zStrAfterFirst(line, L"_"), number, nullptr};
        if (rule.sPattern.empty())
            continue;
        // Compiled once here and shared by copies of the rule, so running it over many entries
        // does not compile it again.
        auto compiled = std::make_shared<const zcRegEx>(rule.sPattern, true);
        if (!compiled->IsValid()) {
            if (error)
                *error = L"Line " + std::to_wstring(number) + L": the pattern \"" + rule.sPattern +
                         L"\" is not a valid regular expression (" + compiled->GetError() + L").";
            return false;
        }
        rule.pCompiled = std::move(compiled);
        read.push_back(std::move(rule));
    }
    rules = std::move(read);
    return true;
}

bool zReadRegexRuleFile(const std::wstring& path, std::vector<zsRegexRule>& rules, std::wstring* error)
{
    rules.clear();
    int bom = 0;
    zTEXT_HANDLE file = zOpenTextFile(path, bom);
    if (!file) {
        if (error)
            *error = L"The rule file " + path + L" could not be opened.";
        return false;
    }
    std::vector<std::wstring> lines;
    {
        // The inner block destroys the reader before the handle it reads from is closed.
        zcTextFileLineReader reader(file, bom, g_nEncoding);
        std::wstring line;
        while (reader.ReadLineIntoStr(line))
            lines.push_back(line);
    }
    zCloseTextFile(file);
    return zParseRegexRules(lines, rules, error);
}

size_t zRegexRuleGrowthLimit(size_t length)
{
    // The fixed part gives short texts room to grow: 1,000 characters may become 64,000 +
    // 1,048,576 = 1,112,576, and an empty text 1,048,576.
    return length * 64 + (size_t(1) << 20);
}

std::wstring zApplyRegexRules(const std::wstring& text, const std::vector<zsRegexRule>& rules,
                              std::vector<std::wstring>* warnings)
{
    // Rules run in list order, each on what the previous one left.
    std::wstring work = text;
    for (const zsRegexRule& rule : rules) {
        // Rules that did not come through zParseRegexRules may lack a compiled pattern; it is then
        // made for this call only. An invalid pattern is passed over without a warning.
        std::shared_ptr<const zcRegEx> compiled = rule.pCompiled;
        if (!compiled)
            compiled = std::make_shared<const zcRegEx>(rule.sPattern, true);
        const zcRegEx& re = *compiled;
        if (!re.IsValid() || !re.Contains(work))
            continue;
        // Measured once per rule, before its first pass, so the allowance does not grow along with
        // the text.
        const size_t growthLimit = zRegexRuleGrowthLimit(work.size());
        int passes = 0;
        bool runaway = false;
        // A rule repeats until it no longer matches. Two spaces => one space turns four spaces
        // into two and then into one, where matching ends after two passes.
        do {
            std::wstring out, why;
            // When the replacement fails the rule ends without a warning, and the result of its
            // earlier passes stands.
            if (!re.Replace(work, rule.sReplacement, out, why))
                break;
            // A rule whose result keeps matching and growing ("a" => "aa") doubles the text on
            // every pass: it stops at the pass that would pass the limit.
            if (out.size() > growthLimit) {
                // The oversized result is dropped and work keeps the previous pass. For "a" =>
                // "aa" on a single "a" the limit is 64 + 1,048,576 = 1,048,640; unless the pass
                // cap ends it sooner, the text stays at 1,048,576 characters, as the next doubling
                // would exceed that.
                runaway = true;
                break;
            }
            work.swap(out);
            ++passes;
        } while (passes < kMaxRuleReplacements && re.Contains(work));
        if (runaway || passes >= kMaxRuleReplacements) {
            const std::wstring warning =
                L"Possible infinite replacement broken (" + rule.sPattern + L"=>" + rule.sReplacement + L")";
            moLog(L"%ls", warning.c_str());
            if (warnings)
                warnings->push_back(warning);
        }
    }
    return work;
}

bool zXMLRegexReplaceNode(zcDocument* doc, zcNode* node, const std::vector<zsRegexRule>& rules, zsTextRepairRun* run)
{
    // False is kept for a refused check-out. Nothing to do, no change and a result that does not
    // parse all return true, the last of them recorded in the run.
    if (!doc || !node || !node->GetElement())
        return true;
    // The children alone are turned into XML, so the rules cannot reach the node's own tag and
    // attributes.
    const std::wstring before = node->GenerateXMLChildren(false, true);
    std::vector<std::wstring> warnings;
    const std::wstring after = zApplyRegexRules(before, rules, &warnings);
    // Each rule's warning is listed once, however many entries it stopped in.
    for (std::wstring& warning : warnings)
        if (run && std::find(run->aWarnings.begin(), run->aWarnings.end(), warning) == run->aWarnings.end())
            run->aWarnings.push_back(std::move(warning));
    // Equal text means no match or no net effect, so neither a check-out nor a lock is asked for.
    if (after == before)
        return true;
    // The result is read aside first: nothing goes before its replacement is known to be sound.
    std::unique_ptr<zcNode> scratch(doc->AllocateElement(node->GetElement(), false, true));
    if (!scratch || !scratch->ParseXML(after, doc, 0)) {
        const zsParseError& e = zGetLastParseError();
        const std::wstring why = L"[" + HeadwordOf(node) + L"] " + zGetErrorText(e.nType) + L", line " +
                                 std::to_wstring(e.nLine) + L", column " + std::to_wstring(e.nColumn);
        moLog(L"XML regex replace: result not taken, entry left as it was: %ls", why.c_str());
        if (run)
            run->aNotWellFormed.push_back(why);
        return true;
    }
    // Asked only now that the new content has parsed, so an unusable result does not check the
    // entry out for nothing.
    zcEntry* entry = zGetNodeEntry(node);
    if (entry && !zRequestModify(entry, true)) {
        if (run)
            ++run->nRefused;
        return false;
    }
    // A copy taken before the edit, to tell afterwards whether the new children altered the
    // headword.
    const std::wstring lemma = entry ? entry->GetLemmaSignL() : L"";
    moLog(L"BEFORE : %ls", before.c_str());
    moLog(L"AFTER  : %ls", after.c_str());
    {
        zcDocumentWriteLock lock(doc);
        // The old children leave through the document, announced; then the new ones come.
        while (node->GetNumChildren() > 0)
            zDeleteNodeAnnounced(doc, node->GetChild(0));
        while (scratch->GetNumChildren() > 0) {
            zcNode* child = scratch->GetChild(0);
            // The child leaves scratch before node takes it. If it stayed, both would hold it, and
            // freeing scratch on return would take it away from node.
            scratch->RemoveChildByIndex(0);
            node->AddChildLast(child);
        }
        zAnnounceNodeEdit(doc, node);
    }
    // Runs after the lock's block has ended, and only when the headword text really differs.
    if (entry && entry->GetLemmaSignL() != lemma)
        zLemmaSignHasChanged(entry, false);
    if (run)
        ++run->nChangedNodes;
    return true;
}

zsTextRepairRun zXMLRegexReplaceOverEntries(zcDocument* doc, const std::vector<zcEntry*>& entries,
                                            const std::vector<zsRegexRule>& rules, zcProgress* progress)
{
    // The returned bool can be ignored, because a refusal is already counted in the run.
    return OverEntries(L"Replace", entries, progress, [&](zcEntry* entry, zsTextRepairRun& run) {
        zXMLRegexReplaceNode(doc, entry, rules, &run);
    });
}

bool zParseTextNodes(zcDocument* doc, zcNode* node, zsTextRepairRun* run)
{
    if (!doc || !node)
        return true;
    if (!AnyTextParses(doc, node)) {
        // Nothing will change: the walk only lists what does not parse.
        ReparseWalk(doc, node, run);
        return true;
    }
    zsEntryCheckout checkout{zGetNodeEntry(node)};
    // A node outside any entry has nothing to check out and goes straight to the walk.
    if (checkout.pEntry && !checkout.Ask()) {
        if (run)
            ++run->nRefused;
        return false;
    }
    // Held for the rest of the function, so the walk and its announcement fall under one lock.
    zcDocumentWriteLock lock(doc);
    ReparseWalk(doc, node, run);
    zAnnounceNodeEdit(doc, node);
    return true;
}

bool zHexEntityCollapseNode(zcDocument* doc, zcNode* node, zsTextRepairRun* run)
{
    if (!doc || !node)
        return true;
    std::vector<zsHexChange> changes;
    CollectHexChanges(node, changes);
    // Without a reference to decode the entry is not checked out at all.
    if (changes.empty())
        return true;
    zcEntry* entry = zGetNodeEntry(node);
    if (entry && !zRequestModify(entry, true)) {
        if (run)
            ++run->nRefused;
        return false;
    }
    const std::wstring lemma = entry ? entry->GetLemmaSignL() : L"";
    {
        zcDocumentWriteLock lock(doc);
        for (const zsHexChange& change : changes) {
            // A null attribute marks the change as one to a text node, the only other kind
            // CollectHexChanges records.
            if (change.pAttr)
                change.pNode->SetAttributeP(change.pAttr, change.sValue.c_str());
            else
                static_cast<zcText*>(change.pNode)->SetText(change.sValue);
        }
        zAnnounceNodeEdit(doc, node);
    }
    if (entry && entry->GetLemmaSignL() != lemma)
        zLemmaSignHasChanged(entry, false);
    // Counts values, so two attributes of one element add two.
    if (run)
        run->nChangedNodes += static_cast<int>(changes.size());
    return true;
}

zsTextRepairRun zParseTextNodesOverDocument(zcDocument* doc, zcProgress* progress)
{
    return OverEntries(L"Re-parse text nodes", zFieldToolWorkList(doc, nullptr, false), progress,
                       [&](zcEntry* entry, zsTextRepairRun& run) { zParseTextNodes(doc, entry, &run); });
}

zsTextRepairRun zHexEntityCollapseOverDocument(zcDocument* doc, zcProgress* progress)
{
    return OverEntries(L"Hex character references", zFieldToolWorkList(doc, nullptr, false), progress,
                       [&](zcEntry* entry, zsTextRepairRun& run) { zHexEntityCollapseNode(doc, entry, &run); });
}

zsSharedHeadwords zFindSharedHeadwords(zcLanguage* first, zcLanguage* second)
{
    zsSharedHeadwords out;
    if (!first || !second)
        return out;
    // Keeps a second-language entry from being listed again when several headwords of the first
    // language find it.
    std::set<zcEntry*> seen;
    std::vector<zcEntry*> matches;
    for (int i = 0; i < first->GetNumEntries(); ++i) {
        zcEntry* entry = first->GetEntry(i);
        const wchar_t* lemma = entry ? entry->GetLemmaSign() : nullptr;
        if (!lemma || !*lemma)
            continue;
        matches.clear();
        second->FindEntries(lemma, matches);
        if (matches.empty())
            continue;
        // Two first-language entries with the same headword are both listed, though their matches
        // count once.
        out.aFirst.push_back(entry);
        for (zcEntry* match : matches)
            if (seen.insert(match).second)
                out.aSecond.push_back(match);
    }
    // The second section's entries in its own order.
    std::vector<zcEntry*> ordered;
    // The matches were found in the first language's order. If that runs b, a and the second
    // language holds a1, b1, b2, they were found as b1, b2, a1; this pass puts them back as a1,
    // b1, b2.
    for (int i = 0; i < second->GetNumEntries(); ++i)
        if (seen.count(second->GetEntry(i)))
            ordered.push_back(second->GetEntry(i));
    out.aSecond = std::move(ordered);
    return out;
}

std::wstring zTextRepairReport(const std::wstring& tool, const zsTextRepairRun& run, size_t named)
{
    std::wstring text = tool + L": ";
    if (run.bCancelled)
        text += L"cancelled after " + std::to_wstring(run.nDone) + L" of " + std::to_wstring(run.nTotal) +
                L" entries (the entries done keep their changes). ";
    else
        text += std::to_wstring(run.nTotal) + L" entries processed. ";
    text += std::to_wstring(run.nChangedEntries) + L" entries changed.";
    if (run.nRefused > 0)
        text += L"\n" + zRefusedEntriesNote(run.nRefused, named);
    // Adds nothing for an empty list, so a run without trouble gives just the opening line and its
    // counts.
    const auto list = [&](const std::vector<std::wstring>& items, const wchar_t* heading) {
        if (items.empty())
            return;
        text += L"\n\n" + std::to_wstring(items.size()) + heading;
        // With 25 items the heading says 25, the first 20 follow and the last line points to the
        // log, where the repairs wrote each item as it arose.
        const size_t shown = std::min<size_t>(items.size(), 20);
        for (size_t i = 0; i < shown; ++i)
            text += L"\n" + items[i];
        if (items.size() > shown)
            text += L"\n... (see the log for the rest)";
    };
    list(run.aNotWellFormed, L" entries were left as they were: the rules made XML that is not well-formed:");
    list(run.aWarnings, L" rules stopped at the replacement limit:");
    list(run.aUnparsed, L" texts hold \"<\" but are not well-formed XML and were kept as text:");
    return text;
}
