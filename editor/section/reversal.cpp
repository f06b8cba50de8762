/*
 * Works out which translation equivalents of an entry can be turned round into the other section,
 * shows them as a page of links, and carries out the accepted ones. The constructor computes the
 * candidate list once; OnLink and SetExcluded change just the exclusion flags afterwards, and
 * BuildPage and zReverseEntryCandidates read the same list. Stored node pointers can go stale
 * while the page is open or a callback runs, so three node sets record which of them still exist.
 * For each accepted candidate the run either extends an entry or makes one, and both ways place
 * the headword through zAddFieldWhereItFits. zRunReverseHook runs the document's own script for
 * one finished equivalent.
 */
#include "editor/section/reversal.h"

#include <cwchar>

#include "Shared/editing/entryanalysis.h"
#include "Shared/editing/fields.h"
#include "Shared/editing/scriptruns.h"
#include "Shared/editing/stylelookup.h"
#include "Shared/htmlview/entryhtml.h"
#include "Shared/htmlview/pagehead.h"
#include "Shared/localisation/translate.h"
#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/escape.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace
{
// Looks the element up through the document's DTD, and gives null when the document or its DTD is
// missing, so callers need just one null test.
zcElement* Element(zcDocument* doc, moID id)
{
    return doc && doc->GetDTD() ? doc->GetDTD()->GetElementByID(id) : nullptr;
}

std::string U8(const std::wstring& text)
{
    return zToUTF8(text);
}

// Escapes first and converts to UTF-8 afterwards; BuildPage sends headwords, reversed texts and
// captions through here, because they may contain characters such as < or &.
std::string Esc(const std::wstring& text)
{
    return zToUTF8(zEscapeHTMLChars(text));
}

// For text that is already UTF-8, such as the font names and colours BuildPage puts between
// quotation marks in attributes.
std::string EscAttr(const std::string& text)
{
    return zEscapeHTMLChars8(text);
}

std::string T(const char* key)
{
    return Esc(zTranslate(key));
}
} // namespace

// ---- candidates

zcReverseCandidates::zcReverseCandidates(zcDocument* doc, zcEntry* source) : m_pDoc(doc), m_pSourceEntry(source)
{
    // A null document or source leaves an object with no candidates and no other section, which
    // zReverseEntryCandidates answers with an empty result.
    zcDebugInfo scope("zcReverseCandidates");
    if (!doc || !source)
        return;
    // The source is registered before the other section is looked up, so SourcePresent still works
    // for a document that turns out to have no second section.
    m_Source.AddNode(source);
    zcLanguage* own = zGetNodeSection(source);
    m_pOther = zGetReversalTargetSection(doc, own);
    // The assertion macro yields true when its condition fails, so this return is the failure
    // path; the same holds for ZSOFTASSERT in GetNthToReverse.
    if (ZASSERT(m_pOther != nullptr))
        return;
    // Candidates are collected field by field, not in the order of the nodes in the entry. A node
    // gives one candidate for each usable field with its element, so two attributes of the same
    // element make two candidates with the same pNode and different nAttrID.
    for (const zcAttributeDesc& field : zUsableTEFields(doc, own)) {
        std::vector<zcNode*> nodes;
        source->FindDescendantsOfElementType(field.elemID, nodes);
        for (zcNode* node : nodes) {
            zsCandidate c;
            c.pNode = node;
            c.nAttrID = field.attrID;
            c.sReversed = zGetReverseNodeText(node, field.attrID);
            if (c.sReversed.empty())
                continue;
            c.sHeadword = zGetReversalHeadword(node);
            m_aCandidates.push_back(std::move(c));
            m_Candidates.AddNode(node);
        }
    }
    const std::vector<zcAttributeDesc> otherFields = zUsableTEFields(doc, m_pOther);
    // Second pass, matching against the other section. Say the source "huis" has the equivalent
    // "house": the entries with lemma sign "house" are fetched, and one that has "huis" among its
    // own equivalents becomes pExisting, so there is nothing to reverse. If none has it, the first
    // "house" entry becomes pAttach and will receive "huis"; with no "house" entry both stay null
    // and a new entry is needed.
    for (zsCandidate& c : m_aCandidates) {
        const std::vector<zcEntry*> found = m_pOther->FindEntries(c.sReversed.c_str());
        for (zcEntry* entry : found) {
            bool translatesBack = false;
            for (const zcAttributeDesc& field : otherFields) {
                std::vector<zcNode*> nodes;
                entry->FindDescendantsOfElementType(field.elemID, nodes);
                // The comparison is the other section's lemma sign comparison and not plain string
                // equality, so texts which that section treats as equal count as translating back.
                for (zcNode* node : nodes)
                    if (m_pOther->CmpLemmaSignsSS(zGetReverseNodeText(node, field.attrID).c_str(),
                                                   c.sHeadword.c_str()) == 0) {
                        translatesBack = true;
                        break;
                    }
                if (translatesBack)
                    break;
            }
            if (translatesBack) {
                c.pExisting = entry;
                break;
            }
        }
        // This is the first entry found, even when a later homonym is the one that translates
        // back; that does no harm, because a candidate with pExisting is never handed out for
        // reversal.
        c.pAttach = found.empty() ? nullptr : found.front();
        m_Targets.AddNode(c.pExisting);
        m_Targets.AddNode(c.pAttach);
    }
}

bool zcReverseCandidates::SourcePresent() const
{
    // The pointer is just looked up in the set and not dereferenced, so this may be asked after
    // the entry is gone. Once BuildPage has cleared m_pSourceEntry the answer stays false.
    return m_pSourceEntry && m_Source.NodeInSet(m_pSourceEntry);
}

void zcReverseCandidates::SetExcluded(size_t j, bool excluded)
{
    // An index past the end is ignored here, unlike in the inline getters, which index the vector
    // unchecked.
    if (j < m_aCandidates.size())
        m_aCandidates[j].bExcluded = excluded;
}

int zcReverseCandidates::GetNumToReverse() const
{
    // Counted afresh on each call, so a changed exclusion shows at once. Candidates whose nodes
    // were deleted still count; GetNthToReverse is what refuses them.
    int n = 0;
    for (const zsCandidate& c : m_aCandidates)
        if (!c.bExcluded && !c.pExisting)
            ++n;
    return n;
}

int zcReverseCandidates::IndexOfNthToReverse(int n) const
{
    // The counter rises just for candidates that pass both tests, because && stops early. With
    // four candidates of which number 1 is excluded, n = 1 skips index 1 and returns index 2.
    int seen = 0;
    for (size_t j = 0; j < m_aCandidates.size(); ++j)
        if (!m_aCandidates[j].bExcluded && !m_aCandidates[j].pExisting && seen++ == n)
            return static_cast<int>(j);
    return -1;
}

bool zcReverseCandidates::GetNthToReverse(int n, zcNode*& te, moID& attrID, std::wstring& headword,
                                          zcEntry*& attach) const
{
    // A negative n must not reach the search, so it is mapped to -1 and ends in the same soft
    // assertion as an n that is too large.
    const int j = n >= 0 ? IndexOfNthToReverse(n) : -1;
    if (ZSOFTASSERT(j >= 0, "no such candidate to reverse"))
        return false;
    const zsCandidate& c = m_aCandidates[static_cast<size_t>(j)];
    // Both nodes are checked before any output is written, so the caller's variables keep their
    // values when this returns false.
    if (c.pAttach && m_Targets.NodeNotInSet(c.pAttach))
        return false;
    if (m_Candidates.NodeNotInSet(c.pNode))
        return false;
    te = c.pNode;
    attrID = c.nAttrID;
    headword = c.sHeadword;
    attach = c.pAttach;
    return true;
}

bool zcReverseCandidates::OnLink(const std::wstring& url)
{
    std::wstring text = url;
    if (text.rfind(L"zedra://", 0) == 0)
        text.erase(0, 8);
    if (!text.empty() && text.back() == L'/')
        text.pop_back();
    const bool include = text.rfind(L"IN:", 0) == 0;
    const bool exclude = text.rfind(L"EX:", 0) == 0;
    if (!include && !exclude)
        return false;
    const std::wstring number = text.substr(3);
    // Nine digits at most keep the value within 32 bits. An empty, longer or non-numeric number
    // changes nothing, yet the function still returns true.
    bool digits = !number.empty() && number.size() <= 9;
    for (wchar_t c : number)
        digits = digits && c >= L'0' && c <= L'9';
    if (digits) {
        const size_t j = std::wcstoul(number.c_str(), nullptr, 10);
        if (j < m_aCandidates.size())
            m_aCandidates[j].bExcluded = exclude;
    }
    return true;
}

std::string zcReverseCandidates::BuildPage(const zsFormatSettings& settings)
{
    std::string page;
    page.reserve(16400);
    zGenerateHTMLHeader(page, "-", false,
                        "leftmargin=\"2\" topmargin=\"2\" rightmargin=\"2\" bottommargin=\"2\" marginwidth=\"2\"",
                        nullptr, nullptr, nullptr, nullptr);
    if (!m_pSourceEntry || m_Source.NodeNotInSet(m_pSourceEntry)) {
        if (m_pSourceEntry)
            moLogVisibleWarning("Selected source entry seems to have been deleted. This usually occurs if another user has deleted it.");
        // Clearing the pointer makes the warning appear once: later calls find null and return the
        // short page silently. It also makes SourcePresent false, so a reversal started afterwards
        // does nothing.
        m_pSourceEntry = nullptr;
        page += "Reverse: Selected source entry seems to have been deleted (or something else went wrong). This "
                "usually occurs if another user has deleted it.</body></html>\n";
        return page;
    }
    zcStyles* styles = m_pDoc->GetCurrentStyles();
    const std::string lemmaFace = EscAttr(GetStyleFont(styles, ELEMID_ENTRY, ATTRID_ENTRY_LEMMASIGN));
    const std::string lemmaColour = EscAttr(GetStyleColour(styles, ELEMID_ENTRY, ATTRID_ENTRY_LEMMASIGN));
    // A section without equivalents has no first descriptor; 0 for both IDs then stands in for it
    // in the style lookups below.
    const zcAttributeDesc otherFirst =
        m_pOther && !m_pOther->m_aTEDesc.empty() ? m_pOther->m_aTEDesc.front() : zcAttributeDesc(0, 0);
    const std::string otherFace =
        EscAttr(GetStyleFont(styles, static_cast<int>(otherFirst.elemID), static_cast<int>(otherFirst.attrID)));
    const std::string otherColour =
        EscAttr(GetStyleColour(styles, static_cast<int>(otherFirst.elemID), static_cast<int>(otherFirst.attrID)));
    const wchar_t* sourceLemma = m_pSourceEntry->GetLemmaSign();
    page += "<b><font face=\"" + lemmaFace + "\" size=+1>" + T("REVERSE_REVERSE") + " " +
            Esc(sourceLemma && *sourceLemma ? sourceLemma : L"?") + "</font></b><p>";
    page += "<p>" + T("REVERSE_CANDIDATES");
    page += "<p><table border=1 cellspacing=0 cellpadding=2 width=\"100%\">";

    // Headword and equivalent side by side, each in its own field's style. It reads c.pNode, so
    // callers must have checked that the node is still in m_Candidates.
    auto pair = [&](const zsCandidate& c) {
        const std::string face = EscAttr(GetStyleFont(styles, static_cast<int>(c.pNode->GetElementTypeID()), static_cast<int>(c.nAttrID)));
        const std::string colour = EscAttr(GetStyleColour(styles, static_cast<int>(c.pNode->GetElementTypeID()), static_cast<int>(c.nAttrID)));
        return "<font face=\"" + lemmaFace + "\" color=\"#" + lemmaColour + "\">" + Esc(c.sHeadword) +
               "</font> <font face=\"" + face + "\" color=\"#" + colour + "\">" + Esc(c.sReversed) + "</font>";
    };
    // A target deleted meanwhile gives an empty cell, because rendering it would read a dead node.
    auto entryHtml = [&](zcEntry* entry) {
        std::string html;
        if (m_Targets.NodeInSet(entry))
            Entry2HTML(html, entry, settings, nullptr, false, false, false, nullptr, styles);
        return html;
    };

    int included = 0;
    bool anyExisting = false;
    for (size_t j = 0; j < m_aCandidates.size(); ++j) {
        const zsCandidate& c = m_aCandidates[j];
        if (c.pExisting) {
            anyExisting = true;
            continue;
        }
        // A deleted equivalent loses its row, but the links below carry the index j into
        // m_aCandidates and not a row number, so the remaining links still reach the right
        // candidates.
        if (m_Candidates.NodeNotInSet(c.pNode))
            continue;
        page += "<tr>";
        if (c.bExcluded) {
            page += "<td width=\"90\"><a href=\"zedra://IN:" + std::to_string(j) + "/\">" + T("REVERSE_NOT_INCLUDED") + "</a></td>";
        } else {
            page += "<td width=\"90\"><a href=\"zedra://EX:" + std::to_string(j) + "/\">" + T("REVERSE_INCLUDED") + "</a></td>";
            ++included;
        }
        page += "<td width=\"36%\">" + pair(c) + "</td><td>";
        if (c.pAttach) {
            page += "<i>" + T("REVERSE_ATTACH") + "</i><br>" + entryHtml(c.pAttach);
            page += "<br><br>(<font color=\"#" + otherColour + "\">" + Esc(c.sHeadword) + "</font>)";
        } else {
            page += "<i>" + T(c.bExcluded ? "REVERSE_DONT_ADD" : "REVERSE_ADD") + "</i> ";
            page += "<font face=\"" + lemmaFace + "\" color=\"#" + lemmaColour + "\"><b>" + Esc(c.sReversed) +
                    "</b></font> <font face=\"" + otherFace + "\" color=\"#" + otherColour + "\">" +
                    Esc(c.sHeadword) + "</font>";
        }
        page += "</td></tr>";
    }
    // The total counts rows that are shown and included. It can be lower than GetNumToReverse,
    // which does not look for deleted nodes.
    page += "<tr><td colspan=2><font size=+1><b>" + T("REVERSE_TOTAL") + "</b></font></td><td><font size=+1><b>" +
            std::to_string(included) + "</b></font></td></tr></table>";
    if (anyExisting) {
        page += "<p>" + T("REVERSE_EXIST") + "<p><table border=1 cellspacing=0 cellpadding=2>";
        for (const zsCandidate& c : m_aCandidates)
            if (c.pExisting && m_Candidates.NodeInSet(c.pNode))
                page += "<tr><td>" + pair(c) + "</td><td>" + entryHtml(c.pExisting) + "</td></tr>";
        page += "</table>";
    }
    page += "</body></html>\n";
    return page;
}

// ---- a field where the entry's structure suggests it

zcNode* zAddFieldWhereItFits(zcDocument* doc, const std::vector<zcAttributeDesc>& choices, zcEntry* entry,
                             const std::wstring& text, zcNode* scoringNode)
{
    zcDebugInfo scope("zAddFieldWhereItFits");
    zcElement* entryElem = Element(doc, ELEMID_ENTRY);
    if (!doc || !entry || !entryElem)
        return nullptr;
    // Scoring may use another entry than the one that is changed. A reversal passes the source
    // entry, so a new and still empty entry gets a structure like the source's.
    zcNode* scoring = scoringNode ? scoringNode : entry;
    // The level of a node: 1 plus its parent steps up to the nearest entry node.
    auto levelOf = [](zcNode* node) {
        int level = 0;
        for (zcNode* n = node; n && n->GetElementTypeID() != ELEMID_ENTRY; n = n->GetParent())
            ++level;
        return level;
    };
    // The choices are tried in order, and the first one for which a field can be made wins; scores
    // are not compared between choices.
    for (const zcAttributeDesc& choice : choices) {
        std::vector<zcFieldsList> fields;
        zBuildFieldsList(fields, entryElem, choice.attrID == 0, choice.attrID != 0);
        int best = -1;
        double bestScore = -1.0;
        for (int index : zFindFields(fields, choice.elemID, choice.attrID)) {
            const std::vector<zcField>& path = fields[static_cast<size_t>(index)].aFields;
            // Paths that end in the wrong kind of field are dropped: a choice with attribute ID 0
            // needs a path ending in an element, any other choice one ending in an attribute.
            if (path.empty() || (choice.attrID == 0) != (path.back().pAttribute == nullptr))
                continue;
            const size_t n = path.size();
            // k counts the element steps without the closing attribute. The test k >= 2 in the
            // loop also protects k - 1, which would wrap round for an unsigned 0.
            const size_t k = path.back().pAttribute ? n - 1 : n;
            // Example: an element path of three steps whose second and third elements both occur
            // at their levels scores 1 + 100/1/1 + 100/2/2 = 126, divided by 3 gives 42; without a
            // match it is 1/3. Steps near the entry weigh most, the first step is not scored, and
            // the division favours short paths. The starting 1 lets length decide between paths
            // that match nothing.
            double sum = 1.0;
            for (size_t j = 1; k >= 2 && j <= k - 1; ++j) {
                const zcField& step = path[j];
                // A step without a level of its own is expected at its position in the path.
                const int m = step.nLevel > 0 ? step.nLevel : static_cast<int>(j);
                std::vector<zcNode*> nodes;
                if (step.pElement)
                    scoring->FindDescendantsOfElementType(step.pElement->GetID(), nodes);
                for (zcNode* node : nodes)
                    if (levelOf(node) == m) {
                        sum += 100.0 / static_cast<double>(j) / static_cast<double>(m);
                        break;
                    }
            }
            const double score = sum / static_cast<double>(n);
            // The strict comparison keeps the earlier path on equal scores, and the start value of
            // -1 lets any path win at first.
            if (score > bestScore) {
                bestScore = score;
                best = index;
            }
        }
        if (best < 0)
            continue;
        moLog("FOUND! %d", best + 1);
        const std::vector<zcField>& path = fields[static_cast<size_t>(best)].aFields;
        const int elementSteps = static_cast<int>(path.back().pAttribute ? path.size() - 1 : path.size());
        // The attribute is not a step to build, so elementSteps leaves it out. If the result is
        // null or the entry itself, no field was made and the next choice is tried.
        zcNode* leaf = zBuildTreeFromFieldList(entry, path, elementSteps, false, false, false);
        if (!leaf || leaf == entry)
            continue;
        if (!text.empty()) {
            if (zcAttribute* attr = path.back().pAttribute) {
                if (attr->GetType() == ATTR_CDATA)
                    leaf->SetAttributeS(attr, text.c_str());
                else
                    leaf->SetAttributeDisplayByString(attr, text.c_str(), true);
            } else if (leaf->GetElement() && leaf->GetElement()->AllowsPCDATA()) {
                leaf->AddChildLast(doc->AllocateTextNodeWithValue(text));
            }
        }
        return leaf;
    }
    return nullptr;
}

// ---- the reversal

zsReversalResult zReverseEntryCandidates(zcReverseCandidates& candidates, const zsReversalHost& host)
{
    zcDebugInfo scope("zReverseEntryCandidates");
    zsReversalResult result;
    zcDocument* doc = candidates.GetDocument();
    zcLanguage* other = candidates.GetOtherSection();
    zcEntry* source = candidates.GetSourceEntry();
    if (!doc || !other || !source)
        return result;
    zcNodeSet watch;
    auto warn = [&](const std::wstring& text) {
        if (host.fnWarn)
            host.fnWarn(text);
        else
            moLogVisibleWarningStr(text);
    };
    // Read once for the whole run; both branches below use the same fields in the same order of
    // preference.
    const std::vector<zcAttributeDesc> otherFields = zUsableTEFields(doc, other);
    // The loop does not take reversed candidates out of the count, so n has to advance past done
    // and skipped ones alike.
    for (int n = 0; n < candidates.GetNumToReverse(); ++n) {
        zcNode* te = nullptr;
        moID attrID = 0;
        std::wstring headword;
        zcEntry* attach = nullptr;
        // A vanished source takes its equivalents with it: the run stops instead of skipping
        // each of them.
        if (!candidates.SourcePresent()) {
            result.eEnd = zeReversalEnd::SourceGone;
            break;
        }
        if (!candidates.GetNthToReverse(n, te, attrID, headword, attach)) {
            warn(L"Reverse: Skipping entry - it seems to have been deleted (probably remotely by another user, or the "
                 L"source entry's translation equivalent(s) have changed or been removed)");
            ++result.nSkipped;
            continue;
        }
        headword = zStripMarkup(headword);
        zcEntry* target = nullptr;
        zcNode* field = nullptr;
        if (attach) {
            if (host.fnRequestModify && !host.fnRequestModify(attach)) {
                warn(L"Reverse: Skipping attaching to existing entry - user either cancelled the checkout, or the "
                     L"entry has been remotely modified or deleted");
                ++result.nSkipped;
                continue;
            }
            // The check-out request runs outside code, which may have let the source vanish; it is
            // asked again because the source is about to be used for scoring.
            if (!candidates.SourcePresent()) {
                result.eEnd = zeReversalEnd::SourceGone;
                break;
            }
            // The lock is taken after the check-out request and released at the end of this
            // branch, so fnAfterEach below runs without it.
            zcDocumentWriteLock lock(doc);
            target = attach;
            attach->SetChanged(true, true);
            attach->SetIncomplete(true);
            field = zAddFieldWhereItFits(doc, otherFields, attach, headword, source);
            doc->SetDirty();
            ++result.nAttached;
        } else {
            if (!candidates.SourcePresent() || !candidates.CandidatePresent(te)) {
                result.eEnd = zeReversalEnd::SourceOrTEGone;
                break;
            }
            const std::wstring lemma = zGetReverseNodeText(te, attrID);
            zcDocumentWriteLock lock(doc);
            auto* entry = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
            if (!entry)
                break;
            // Lemma sign, flags and field are all set before InsertEntry, so the section receives
            // a finished entry.
            entry->SetLemmaSign(lemma.c_str());
            entry->SetChanged(true, true);
            entry->SetNew(true, true);
            entry->SetIncomplete(true);
            // The other section's TE fields, or element 8 with its text when it has none.
            field = zAddFieldWhereItFits(doc, otherFields, entry, headword, source);
            other->InsertEntry(entry);
            Helper_OnInsertNewLemma(entry, true);
            target = entry;
            ++result.nCreated;
            if (host.fnInserted)
                host.fnInserted(entry);
        }
        // An entry that two candidates attach to is listed twice, once for each equivalent.
        result.apEntries.push_back(target);
        // The set is consulted after the loop, since a later callback can delete an entry that an
        // earlier round added to the result.
        watch.AddNode(target);
        if (host.fnAfterEach)
            host.fnAfterEach(target, field, source, te);
    }
    // Entries deleted meanwhile (by the hook, say) leave the result.
    std::vector<zcEntry*> alive;
    for (zcEntry* e : result.apEntries)
        if (watch.NodeInSet(e))
            alive.push_back(e);
    result.apEntries.swap(alive);
    return result;
}

// ---- the document's hook

std::wstring zRunReverseHook(zcDocument* doc, zcEntry* target, zcNode* field, zcEntry* source, zcNode* sourceTE)
{
    if (!doc || !doc->GetProperties())
        return {};
    // The hook is stored in the document's properties; an empty script means there is none, which
    // counts as success.
    const std::wstring script = doc->GetProperties()->GetString(L"Lua", L"OnReverse", L"");
    if (script.empty())
        return {};
    zcDebugInfo scope("LuaOnReverse");
    // Run after each equivalent with no lock held; the reversal reports a failure itself.
    zsScriptRun run;
    run.eKind = zeScriptRunKind::DocumentHook;
    run.sName = L"OnReverse";
    run.bReport = false;
    // The field may be null when no place for the headword was found, and it is passed to the
    // script as it is.
    run.pNode = field;
    run.pEntry = target;
    std::wstring result;
    const int rc = zRunScript(run, [&](std::wstring& e) {
        return zLuaRunDocumentScript(doc, script, e, "OnReverse",
                                     {zsLuaArg::Object("zcDocument", doc), zsLuaArg::Object("zcEntry", target),
                                      zsLuaArg::Object("zcNode", field), zsLuaArg::Object("zcEntry", source),
                                      zsLuaArg::Object("zcNode", sourceTE)});
    }, result);
    // An empty string means success to the caller, so a failure that brought no message is given a
    // fixed text.
    if (rc == zLUA_OK)
        return {};
    return result.empty() ? std::wstring(L"the script failed") : result;
}
