/*
 * Turns compared pairs of dictionary entries into side-by-side HTML, either as one page held in
 * memory for a selection or as a report written row by row to a file. The page builder compares a
 * pair afresh before drawing it, which may change the item's stored result and the engine's
 * same/different totals; the report collects highlights but leaves stored results alone. Both
 * paths end in OutputEntry, which writes the rendered entry and below it a structured listing of
 * its nodes. Highlights made from the tree comparison are shared by these two parts, so their list
 * must outlive both.
 */
#include "editor/compare/comparepreview.h"
#include "editor/compare/stylesetkeeper.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <utility>

#include "Shared/editing/entryanalysis.h"
#include "Shared/htmlview/entryhtml.h"
#include "Shared/htmlview/pagehead.h"
#include "editor/compare/textdiff.h"
#include "quendle/base/log.h"
#include "quendle/base/stopwatch.h"
#include "quendle/model/border.h"
#include "quendle/model/clone.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/references.h"
#include "quendle/model/styles.h"
#include "quendle/text/escape.h"
#include "quendle/text/stream.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

std::string Esc(std::wstring_view text)
{
    return zToUTF8(zEscapeHTMLChars(text));
}

// A missing set and a set without a name both give the empty string, so two unnamed sets match
// each other when names are compared.
std::wstring StyleSetName(const zcStyles* set)
{
    const wchar_t* name = set ? set->GetName() : nullptr;
    return name ? name : L"";
}

// A null node or one that is no entry gives empty text, so the text comparison can be called
// without checking each side first. The class check also makes the static cast below valid.
std::wstring RenderText(zcNode* entry)
{
    if (!entry || !entry->IsKindOfClass(NODE_ENTRY))
        return std::wstring();
    return zEntryToFormattedText(zGetNodeSection(entry), static_cast<zcEntry*>(entry), nullptr, true);
}

// Reads the direction from the current document alone. If the document, its dictionary or the
// section is missing, the answer is false and the callers write left-to-right.
bool CurrentSectionIsRTL(zcCompareEngine& engine)
{
    zcDocument* doc = engine.GetCurrent();
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    zcLanguage* section = dict ? dict->GetLanguage(engine.GetSection()) : nullptr;
    return section && (section->GetOptions() & LANG_RTL) != 0;
}

// The entries `entry` refers to, from its references nodes as its listing met them.
std::vector<zcEntry*> Referred(zcNode* entry, const std::vector<zcNode*>& references)
{
    // The class check is on the entry while the list comes from its listing; when the entry is
    // null or another kind of node, the list is ignored and the result is empty.
    std::vector<zcEntry*> out;
    if (entry && entry->IsKindOfClass(NODE_ENTRY))
        zReferredEntries(references, out);
    return out;
}

// Declared ahead because the row writers call it, while its body needs the listing code defined
// further down.
void OutputEntry(std::string& html, zcCompareEntryRenderer& renderer, zcNode* entry,
                 std::vector<zsHighlight>* highlights, std::vector<zcNode*>* references);

// The rows of the pair's text as each style set of the current document renders it.
void WriteOutputTextRows(std::string& page, zcCompareEngine& engine, zsCompareItem& item)
{
    zcDocument* doc = engine.GetCurrent();
    zcDocument* other = engine.GetOther();
    // Both keepers are constructed before the loop first switches a style set and live until the
    // function returns, so they span all the switching done on the two documents.
    zcStyleSetKeeper keepCurrent(doc);
    zcStyleSetKeeper keepOther(other);
    const unsigned sets = doc ? doc->GetNumStyleSets() : 0;
    // Without a document or without style sets the loop still runs once, so the pair gets one row
    // in whatever style is current. With three sets it gives three rows.
    for (unsigned s = 0; s < std::max(sets, 1u); ++s) {
        if (sets) {
            doc->SetCurrentStyleSet(static_cast<int>(s));
            const std::wstring name = StyleSetName(doc->GetStyleSet(s));
            // Style sets are paired by name, not by index, since the two documents may hold them
            // in a different order. The first set with the same name wins.
            for (unsigned o = 0; other && o < other->GetNumStyleSets(); ++o)
                if (StyleSetName(other->GetStyleSet(o)) == name) {
                    other->SetCurrentStyleSet(static_cast<int>(o));
                    break;
                }
        }
        std::string left, right;
        zDoTextCompareHelper(RenderText(item.pNode) + L"\r\n\r\n", RenderText(item.pNodeOther) + L"\r\n\r\n", left,
                             right);
        // Line ends become HTML breaks after the comparison, so the inserted tags are neither
        // compared as text nor escaped with it.
        zStrReplaceAllA(left, "\n", "<br>");
        zStrReplaceAllA(right, "\n", "<br>");
        page += "<tr><td valign=top width=\"50%\">" + left + "</td><td valign=top width=\"50%\">" + right +
                "</td></tr>\n";
    }
}

// Pairs the referred entries by position: the first on the left stands beside the first on the
// right, whether or not they correspond. They are written without highlights and without noting
// their own references, so the rows go one level deep.
void WriteReferredRows(std::string& page, zcCompareEntryRenderer& renderer, zsCompareItem& item,
                       const zsComparePreviewLimits& limits, const std::vector<zcNode*>& referencesLeft,
                       const std::vector<zcNode*>& referencesRight)
{
    const std::vector<zcEntry*> left = Referred(item.pNode, referencesLeft),
                                right = Referred(item.pNodeOther, referencesRight);
    // The longer side sets the number of rows, and the shorter one is padded with blank cells.
    // With no referred entries on either side nothing is written and the timer is not started.
    const size_t m = std::max(left.size(), right.size());
    if (!m)
        return;
    zcStopWatchAuto watch("CMP: referenced entries");
    // Kept outside the loop because the closing row needs to know where writing stopped, be it at
    // the end, at the row limit or at the time limit.
    size_t written = 0;
    const auto cell = [&](const std::vector<zcEntry*>& side, size_t i) {
        if (i < side.size())
            zCompareOutputEntry(page, renderer, side[i], nullptr);
        else
            page += "&nbsp;";
    };
    for (; written < m && written < limits.nMaxReferred; ++written) {
        // Checked before a row is begun, so a row is always finished once started and a slow one
        // can run past the budget.
        if (watch.GetTime() >= limits.nReferredBudgetMs)
            break;
        page += "<tr><td valign=top width=\"50%\">";
        cell(left, written);
        page += "</td><td valign=top width=\"50%\">";
        cell(right, written);
        page += "</td></tr>\n";
    }
    // Dots appear just on the side that has entries left. With 5 on the left, 2 on the right and a
    // stop after 3 rows, the left cell gets dots and the right one a blank.
    if (written < m)
        page += std::string("<tr><td valign=top width=\"50%\">") + (left.size() > written ? "..." : "&nbsp;") +
                "</td><td valign=top width=\"50%\">" + (right.size() > written ? "..." : "&nbsp;") + "</td></tr>\n";
}

std::wstring HighlightColour(zcCompareEngine& engine)
{
    zcDocument* doc = engine.GetCurrent();
    return zFromUTF8(zGetColourF(doc ? doc->GetCurrentStyles() : nullptr));
}

// Writes one table per item, with further rows for the referred entries. The order matters: the
// comparison comes first because it fills the highlight lists, and the listings come before the
// referred rows because they collect the references those rows are built from.
void WritePreviewRow(std::string& page, zcCompareEngine& engine, zsCompareItem& item, zcCompareEntryRenderer& renderer,
                     std::vector<zsCompareItem*>* changed, const zsComparePreviewLimits& limits)
{
    std::vector<zsHighlight> left, right;
    // The comparison runs even when the caller passes no `changed` list, since it stands first in
    // the condition. The list receives pointers to the caller's items, so these must outlive it.
    if (zCompareRecompareRow(engine, item, left, right) && changed)
        changed->push_back(&item);
    page += "<p><table border=1 cellspacing=0 cellpadding=2 width=\"100%\">\n";
    const bool outputText = engine.GetCompareOutputText();
    // The listings note the references nodes of the two entries for the referenced-entry rows.
    std::vector<zcNode*> referencesLeft, referencesRight;
    // An item with one side missing is listed in full and without highlights, also when output
    // text is being compared; that mode affects just the drawing of complete pairs.
    if (!item.pNode) {
        page += "<tr><td width=\"50%\">&nbsp;</td><td valign=top width=\"50%\">";
        OutputEntry(page, renderer, item.pNodeOther, nullptr, &referencesRight);
        page += "</td></tr>\n";
    } else if (!item.pNodeOther) {
        page += std::string("<tr><td") + (CurrentSectionIsRTL(engine) ? " DIR=\"RTL\"" : " DIR=\"LTR\"") +
                " valign=top width=\"50%\">";
        OutputEntry(page, renderer, item.pNode, nullptr, &referencesLeft);
        page += "</td><td width=\"50%\">&nbsp;</td></tr>\n";
    } else if (outputText) {
        WriteOutputTextRows(page, engine, item);
    } else {
        page += "<tr><td valign=top width=\"50%\">";
        OutputEntry(page, renderer, item.pNode, &left, &referencesLeft);
        page += "</td><td valign=top width=\"50%\">";
        OutputEntry(page, renderer, item.pNodeOther, &right, &referencesRight);
        page += "</td></tr>\n";
    }
    // In output-text mode the referred rows are left out, for one-sided items as well as for
    // pairs.
    if (!outputText)
        WriteReferredRows(page, renderer, item, limits, referencesLeft, referencesRight);
    page += "</table>\n";
}

// The two highlight lists of a pair, whatever its stored result.
void CollectHighlights(zcCompareEngine& engine, zsCompareItem& item, std::vector<zsHighlight>& left,
                       std::vector<zsHighlight>& right, bool* equal)
{
    // A copy, so the switches, counters and lists set below do not alter the engine's own context.
    // Both nodes of the item must be present, as the comparison starts from the first and is given
    // the second.
    zsCompareContext ctx = engine.Merge().m_CompareContext;
    const zsCompareTreeOptions& options = engine.TreeOptions();
    ctx.bStrictAttributeTypes = options.bAttrTypesStrict;
    ctx.bCompareElementIDs = options.bCompareElementTypeIDs;
    ctx.bCompareElementTypesByName = options.bCompareElementTypesByName;
    ctx.bCompareNodeIDs = options.bCompareNodeIDs;
    ctx.bCountDifferences = true;
    ctx.bCollectHighlights = true;
    // The copied context may carry counts and highlights from an earlier comparison; without the
    // reset they would be added to this pair's.
    ctx.nChanged = ctx.nOnlyHere = ctx.nOnlyThere = 0;
    ctx.aHighlightsL.clear();
    ctx.aHighlightsR.clear();
    const bool same = item.pNode->CompareTree(item.pNodeOther, ctx);
    // The pointer also decides whether the item is updated. Given one, the tree comparison
    // replaces the stored result and the three counts; given null, as the report does, the item
    // stays as it was.
    if (equal) {
        *equal = same;
        item.nResult = same ? 0 : 1;
        item.nDiffChanged = ctx.nChanged;
        item.nDiffOnlyCurrent = ctx.nOnlyHere;
        item.nDiffOnlyOther = ctx.nOnlyThere;
    }
    // Fetched once and used for both sides, so the two lists come out in the same colour.
    const std::wstring colour = HighlightColour(engine);
    left = zCompareMakeHighlights(ctx.aHighlightsL, colour);
    right = zCompareMakeHighlights(ctx.aHighlightsR, colour);
}

} // namespace

// Anything but an entry adds nothing to the page. OutputEntry still writes the structured listing
// for such a node, so it does not vanish from the preview.
void zcCompareHTMLRenderer::Render(std::string& html, zcNode* entry, std::vector<zsHighlight>* highlights)
{
    if (!entry || !entry->IsKindOfClass(NODE_ENTRY))
        return;
    zsFormatSettings settings;
    settings.bShowWhitespace = m_bShowWhitespace;
    Entry2HTML(html, static_cast<zcEntry*>(entry), settings, highlights, false, false, false, nullptr);
}

// Converts comparison marks into highlights in the same order, keeping the counterpart on the
// other side with each one. The listing later uses the other node to mark differing characters. A
// mark with an attribute gets a dotted border, one for a whole node a solid border.
std::vector<zsHighlight> zCompareMakeHighlights(const std::vector<zcCompareHighlight>& list,
                                                const std::wstring& colour)
{
    std::vector<zsHighlight> out;
    if (list.empty())
        return out;
    // Every highlight of a kind looks alike: its border is made once, the colour checked once.
    zsHighlight node, attribute;
    node.SetBorder(1.0f, colour, BORDER_SOLID);
    attribute.SetBorder(1.0f, colour, BORDER_DOTTED);
    out.reserve(list.size());
    for (const zcCompareHighlight& c : list) {
        zsHighlight& h = out.emplace_back(c.pNode, c.pAttr, -1, -1);
        h.otherNode = c.pNodeOther;
        h.otherAttr = c.pAttrOther;
        // One prepared side is copied to all four, which spares parsing the colour again for each
        // mark.
        const zcBorder& border = (c.pAttr ? attribute : node).style.BorderT;
        h.style.BorderT = h.style.BorderB = h.style.BorderL = h.style.BorderR = border;
    }
    return out;
}

namespace
{
/// What the listing asks of every node: the highlights as it uses them (the first of each node,
/// and the highlighted (node, attribute) pairs; looked up by node), and the escaped names of the
/// element and attribute types met so far (a listing meets a few types many times).
class zcListingContext
{
public:
    // Keeps pointers into the given vector, so it must neither be changed nor destroyed while this
    // object is in use. With a null list the filter stays all zero and Match gives null at once.
    explicit zcListingContext(const std::vector<zsHighlight>* highlights)
    {
        if (!highlights)
            return;
        m_First.reserve(highlights->size());
        m_Attributes.reserve(highlights->size());
        for (const zsHighlight& h : *highlights) {
            m_First.emplace_back(h.node, &h);
            m_Attributes.emplace_back(h.node, h.attr);
            // The upper bits of the hash choose the word and the lower six the bit in it: hash 130
            // sets bit 2 of word 2.
            const unsigned b = Bit(h.node);
            m_Filter[b >> 6] |= uint64_t(1) << (b & 63);
        }
        // Sorted with the same order that Highlighted searches by; the binary search would miss
        // pairs if the two differed.
        std::sort(m_Attributes.begin(), m_Attributes.end(), PairLess());
        // By node, the first of each node kept (a stable sort keeps the given order among equals).
        std::stable_sort(m_First.begin(), m_First.end(),
                         [](const auto& a, const auto& b) { return std::less<const zcNode*>()(a.first, b.first); });
        m_First.erase(std::unique(m_First.begin(), m_First.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      m_First.end());
    }
    const zsHighlight* Match(const zcNode* node) const
    {
        // A clear bit proves that the node has no highlight. A set bit may come from another node
        // with the same hash, so the sorted list then decides.
        if (const unsigned b = Bit(node); !(m_Filter[b >> 6] >> (b & 63) & 1))
            return nullptr;
        auto it = std::lower_bound(m_First.begin(), m_First.end(), node, [](const auto& e, const zcNode* n) {
            return std::less<const zcNode*>()(e.first, n);
        });
        return it != m_First.end() && it->first == node ? it->second : nullptr;
    }
    bool Highlighted(const zcNode* node, const zcAttribute* attr) const
    {
        // Looks for the exact pair, so a highlight on the node as a whole, stored with a null
        // attribute, does not mark its attributes.
        return std::binary_search(m_Attributes.begin(), m_Attributes.end(), std::make_pair(node, attr), PairLess());
    }
    /// The element type's name, escaped, in bold.
    const std::string& Name(const zcElement* type)
    {
        return Named(type, "<b>", [type] { return type->GetName(); }, "</b>");
    }
    /// A child's new line at `line` (written by `writeLine`) and the element type's name in bold.
    template <class WriteLine>
    const std::string& LineAndName(const zcElement* type, int line, const WriteLine& writeLine)
    {
        // Each type and depth maps to one of 16 slots, and a newcomer overwrites what was there,
        // so both parts of the key are checked before reuse. Adding the depth puts one type at
        // neighbouring depths into different slots. Append the returned text at once, as a later
        // call may rewrite the slot.
        auto& slot = m_Lines[((reinterpret_cast<uintptr_t>(type) >> 4) + static_cast<unsigned>(line)) % m_Lines.size()];
        if (slot.pType != type || slot.nLine != line) {
            slot.pType = type;
            slot.nLine = line;
            slot.sText.clear();
            // The writer is not part of the key, so what it writes must depend on `line` alone.
            writeLine(slot.sText);
            slot.sText += Name(type);
        }
        return slot.sText;
    }
    /// A blank, the attribute type's name escaped and the opening of its value.
    const std::string& Name(const zcAttribute* attr)
    {
        return Named(attr, " ", [attr] { return attr->GetName(); }, "=\"");
    }
    /// Where the references nodes met go (null: nowhere).
    void NoteReferences(std::vector<zcNode*>* references) { m_pReferences = references; }
    // Called in the order the listing reaches the nodes, which thus becomes the order in which the
    // referred entries are looked up.
    void Met(zcNode* references)
    {
        if (m_pReferences)
            m_pReferences->push_back(references);
    }
    // These buffers are lent out to keep their capacity from node to node. Their users clear them
    // first and finish with them before the listing moves on to child nodes, so the recursion does
    // not disturb their contents.
    std::wstring& Scratch() { return m_sScratch; }
    std::wstring& Text() { return m_sText; }
    std::wstring& OtherText() { return m_sOtherText; }
    std::vector<zsTextRun>& Runs() { return m_Runs; }
    std::vector<zsTextRun>& OtherRuns() { return m_OtherRuns; }

private:
    // Builds the escaped text for a type once and finds it again by address. The text before and
    // after is stored with it, so a given type must always come with the same pair, as the Name
    // overloads see to. The type must not be null, because an unused recent slot holds null and
    // would seem to match.
    template <class GetName>
    const std::string& Named(const void* type, const char* before, const GetName& name, const char* after)
    {
        // The types met last by their address: a listing goes back and forth between a few.
        auto& recent = m_Recent[(reinterpret_cast<uintptr_t>(type) >> 4) % m_Recent.size()];
        if (recent.first == type)
            return *recent.second;
        // On a miss in the recent slots the whole list is searched, so a type pushed out of its
        // slot is found again and not added twice.
        for (const auto& known : m_Names)
            if (known.first == type) {
                recent = {type, &known.second};
                return known.second;
            }
        // Adding at the end of a deque leaves its existing elements where they are. The recent
        // slots and the returned references rely on that; a vector could move the strings when it
        // grows.
        std::string& text = m_Names.emplace_back(type, before).second;
        zAppendEscapedHTML(text, name());
        text += after;
        recent = {type, &text};
        return text;
    }

    /// The bit of a node in the filter: a multiplicative hash of its address.
    static unsigned Bit(const zcNode* n)
    {
        // The product is 64 bits wide and the shift by 54 leaves its top 10, giving 0 to 1023: one
        // value for each bit of the 16 filter words. A change to the filter's size needs a
        // matching shift.
        return static_cast<unsigned>((reinterpret_cast<uintptr_t>(n) >> 3) * 0x9E3779B97F4A7C15ull >> 54);
    }

    std::vector<std::pair<const zcNode*, const zsHighlight*>> m_First;
    // A bit per hash of the highlighted nodes: most nodes of a listing are told unmarked at once.
    std::array<uint64_t, 16> m_Filter{};
    // Pointers compared as std::less orders them (a total order, as the set's was).
    struct PairLess
    {
        bool operator()(const std::pair<const zcNode*, const zcAttribute*>& a,
                        const std::pair<const zcNode*, const zcAttribute*>& b) const
        {
            if (a.first != b.first)
                return std::less<const zcNode*>()(a.first, b.first);
            return std::less<const zcAttribute*>()(a.second, b.second);
        }
    };
    std::vector<std::pair<const zcNode*, const zcAttribute*>> m_Attributes;  ///< sorted
    // A listing meets a few types: a list read from the front is quicker than a hash.
    std::deque<std::pair<const void*, std::string>> m_Names;
    std::array<std::pair<const void*, const std::string*>, 8> m_Recent{};
    struct zsLine
    {
        const zcElement* pType = nullptr;
        // Depths passed in are zero or more, so -1 marks a slot not yet filled.
        int nLine = -1;
        std::string sText;
    };
    std::array<zsLine, 16> m_Lines;
    std::vector<zcNode*>* m_pReferences = nullptr;
    std::wstring m_sScratch, m_sText, m_sOtherText;
    std::vector<zsTextRun> m_Runs, m_OtherRuns;
};

/// A child's new line: a line break and `count` non-breaking spaces in small type.
void AppendChildLine(std::string& html, int count)
{
    constexpr int kPrepared = 16;
    // Built on first use and shared by all later calls. Entry n holds 4 * n spaces, so 12 spaces
    // come from entry 3, while 64 would need entry 16 and goes through the loop below.
    static const std::vector<std::string> kLines = [] {
        std::vector<std::string> lines;
        for (int n = 0; n < kPrepared; ++n) {
            std::string line = "<br><font size=\"-1\">";
            for (int k = 0; k < 4 * n; ++k)
                line += "&nbsp;";
            lines.push_back(line + "</font>");
        }
        return lines;
    }();
    if (count % 4 == 0 && count / 4 < kPrepared) {
        html += kLines[static_cast<size_t>(count / 4)];
        return;
    }
    html += "<br><font size=\"-1\">";
    for (int k = 0; k < count; ++k)
        html += "&nbsp;";
    html += "</font>";
}

/// Appends the node's value of `attr` (the attribute at `index`) escaped, as its text form reads
/// (GetAttributeDeprecatedAsStringByIndex); false, and nothing appended, when it is empty. A text
/// is read where it is kept (`scratch` holds a wide one on its way).
bool AppendAttributeValue(std::string& html, const zcNode* node, const zcAttribute* attr, unsigned index,
                          std::wstring& scratch)
{
    const zcAttrValue* slot = node->GetValueSlot(index);
    // The slot is read directly just when the attribute really is the one at this index of the
    // node's own element. Otherwise, and for kinds of value not handled here, the general text
    // form below is used.
    if (slot && attr->GetAttributeIndex() == static_cast<int>(index) && attr->GetOwnerElement() == node->GetElement()) {
        if (slot->Kind() == zcAttrValue::EMPTY)
            return false;
        // The stored bytes are already UTF-8 and are escaped as they are, without a detour through
        // a wide string.
        if (slot->Kind() == zcAttrValue::UTF8) {
            const std::string_view bytes = slot->UTF8Text();
            if (bytes.empty())
                return false;
            zAppendEscapedHTMLUTF8(html, bytes);
            return true;
        }
        if (slot->Kind() == zcAttrValue::TEXT) {
            scratch.clear();
            slot->AppendText(scratch);
            if (scratch.empty())
                return false;
            zAppendEscapedHTML(html, scratch);
            return true;
        }
    }
    const std::wstring value = node->GetAttributeDeprecatedAsStringByIndex(index);
    if (value.empty())
        return false;
    zAppendEscapedHTML(html, value);
    return true;
}

/// Appends the node's text escaped, its characters that differ from `other`'s framed.
void AppendMarkedText(std::string& html, const zcNode* node, const zcNode* other, zcListingContext& listing)
{
    static const char* const kDeletion = "<u><span style=\"border:1px dotted navy\">|</span></u>";
    static const char* const kInsStart = "<u><span style=\"border:1px dotted navy\">";
    static const char* const kInsEnd = "</span></u>";
    std::wstring& text = listing.Text();
    std::wstring& otherText = listing.OtherText();
    text.clear();
    otherText.clear();
    zFromUTF8Append(static_cast<const zcText*>(node)->GetUTF8(), text);
    if (other && (other->IsKindOfClass(NODE_TEXTNODE) || other->IsKindOfClass(NODE_CDATA)))
        zFromUTF8Append(static_cast<const zcText*>(other)->GetUTF8(), otherText);
    std::vector<zsTextRun>& mine = listing.Runs();
    std::vector<zsTextRun>& theirs = listing.OtherRuns();
    mine.clear();
    theirs.clear();
    zDiffCharacterRuns(text.c_str(), otherText.c_str(), mine, theirs);
    // The runs in order, none reaching into the next (as the diff gives them): the frames go
    // between the escaped pieces of the text, where the markers would have been put.
    const auto clamp = [size = text.size()](long long at) {
        return static_cast<size_t>(std::clamp<long long>(at, 0, static_cast<long long>(size)));
    };
    bool ordered = true;
    // Checks that no run starts before the previous one ends. Runs at 2 with length 3 and at 4
    // with length 1 fail, as 4 lies before 5; the direct path would then compute a negative piece
    // length.
    for (size_t i = 0, end = 0; i < mine.size() && ordered; ++i) {
        const size_t start = clamp(mine[i].nStart);
        ordered = start >= end;
        end = mine[i].nLength > 0 ? clamp(static_cast<long long>(mine[i].nStart) + mine[i].nLength) : start;
    }
    // A text holding something like a marker of its own is marked replacing each kind in turn,
    // as the markers were always replaced.
    if (ordered && text.find(L"___zd") == std::wstring::npos) {
        const std::wstring_view whole(text);
        size_t from = 0;
        // `from` is the first character not yet written. For "abcdef" with runs at 2 of length 2
        // and at 5 of length 0, this gives "ab", a framed "cd", "e", a framed bar and, after the
        // loop, "f".
        for (const zsTextRun& run : mine) {
            const size_t start = clamp(run.nStart);
            zAppendEscapedHTML(html, whole.substr(from, start - from));
            if (run.nLength > 0) {
                const size_t end = clamp(static_cast<long long>(run.nStart) + run.nLength);
                html += kInsStart;
                zAppendEscapedHTML(html, whole.substr(start, end - start));
                html += kInsEnd;
                from = end;
            } else {
                html += kDeletion;
                from = start;
            }
        }
        zAppendEscapedHTML(html, whole.substr(from));
        return;
    }
    // Here the markers go into the raw text first and become tags after escaping. The other way
    // round, the frames' own tags would be escaped and shown as text.
    std::wstring marked = text;
    zMarkTextRuns(marked, mine);
    std::string escaped = Esc(marked);
    zStrReplaceAllA(escaped, zToUTF8(kTextMarkDeletion), kDeletion);
    zStrReplaceAllA(escaped, zToUTF8(kTextMarkInsStart), kInsStart);
    zStrReplaceAllA(escaped, zToUTF8(kTextMarkInsEnd), kInsEnd);
    html += escaped;
}

// `line`: the depth of the new line the node starts on, or -1 when it stays on its parent's.
void WriteStructured(std::string& html, zcNode* node, int& depth, zcListingContext& listing, int line = -1)
{
    if (!node) {
        // A null child still takes up its line, which leaves a visible gap.
        if (line >= 0)
            AppendChildLine(html, 4 * line);
        return;
    }
    const zsHighlight* match = listing.Match(node);
    // A node is of the kind its class type names (a CDATA node is a text only by its own type).
    const int cls = node->GetClassType();
    // Null for texts, CDATA and error nodes, which makes the code below skip the name and the
    // attributes for them.
    zcElement* const type =
        cls == NODE_TEXTNODE || cls == NODE_CDATA || cls == NODE_ERROR ? nullptr : node->GetElement();
    // The combined text serves unhighlighted nodes alone: for a highlighted one the red font tag
    // must go between the line break and the name.
    if (line >= 0 && !match && type) {
        // The new line and the element's name, kept together for the next of its kind.
        html += listing.LineAndName(type, line, [line](std::string& text) { AppendChildLine(text, 4 * line); });
    } else {
        if (line >= 0)
            AppendChildLine(html, 4 * line);
        if (match)
            html += "<font color=\"#FF3030\">";
        if (type)
            html += listing.Name(type);
    }
    if (cls == NODE_REFERENCES)
        listing.Met(node);
    if (cls == NODE_TEXTNODE) {
        html += " text:'";
        // Characters are compared just when the highlight names a counterpart; a marked text
        // without one is written whole inside the red.
        if (match && match->otherNode) {
            AppendMarkedText(html, node, match->otherNode, listing);
        } else {
            zAppendEscapedHTMLUTF8(html, static_cast<const zcText*>(node)->GetUTF8());
        }
        html += "'";
    } else if (cls == NODE_CDATA) {
        html += " cdata:'";
        zAppendEscapedHTMLUTF8(html, static_cast<const zcText*>(node)->GetUTF8());
        html += "'";
    } else if (cls == NODE_ERROR) {
        html += " [errornode]";
    } else if (type) {
        for (unsigned i = 0; i < type->GetNumAttributes(); ++i) {
            zcAttribute* attr = type->GetAttribute(i);
            const bool highlighted = match && listing.Highlighted(node, attr);
            // The name and the opening are written first and taken back when the value is empty.
            const size_t before = html.size();
            html += listing.Name(attr);
            html += highlighted ? "<font color=\"#FF00FF\">" : "<font color=\"#007700\">";
            // An empty value drops the attribute unless it is highlighted. A highlighted one
            // stays, so a value that is empty on this side but not on the other still shows as a
            // difference.
            if (!AppendAttributeValue(html, node, attr, i, listing.Scratch()) && !highlighted) {
                html.resize(before);
                continue;
            }
            html += "</font>\"";
        }
    }
    // Closed before the children, so the red covers the node's own name and content and not the
    // subtree below it.
    if (match)
        html += "</font>";
    const int n = node->GetNumChildren();
    // A single child without an element, such as the text of a simple element, stays on its
    // parent's line and adds no depth. Other children start new lines: from depth 0 they are
    // indented by 4 spaces and their own children by 8.
    const bool inlineChild = n == 1 && !node->GetChild(0)->GetElement();
    if (!inlineChild)
        ++depth;
    for (int i = 0; i < n; ++i)
        WriteStructured(html, node->GetChild(i), depth, listing, inlineChild ? -1 : depth);
    if (!inlineChild)
        --depth;
}
} // namespace

// The first node continues on the current line, and its children are indented from the `depth`
// passed in. The name caches last for this one call.
void zWriteNodeStructured(std::string& html, zcNode* node, int& depth, const std::vector<zsHighlight>* highlights)
{
    zcListingContext listing(highlights);
    WriteStructured(html, node, depth, listing);
}

namespace
{
// Writes the rendered entry and then the listing in a ruled box. A null entry leaves an empty box.
void OutputEntry(std::string& html, zcCompareEntryRenderer& renderer, zcNode* entry,
                 std::vector<zsHighlight>* highlights, std::vector<zcNode*>* references)
{
    if (entry)
        renderer.Render(html, entry, highlights);
    html += "<div style=\"border-top:2px solid #808080;margin:20px 10px 10px 10px;padding:4px;\">";
    if (entry) {
        html += "<font face=\"Arial\" style=\"font-size:1em\">";
        int depth = 0;
        // Made after the renderer has run, because the renderer receives the highlights as a
        // changeable list and this object keeps pointers into it.
        zcListingContext listing(highlights);
        listing.NoteReferences(references);
        WriteStructured(html, entry, depth, listing);
        html += "</font>";
    }
    html += "</div>";
}
} // namespace

// The form for callers that do not follow references: the listing is the same, but the references
// nodes it meets are not noted.
void zCompareOutputEntry(std::string& html, zcCompareEntryRenderer& renderer, zcNode* entry,
                         std::vector<zsHighlight>* highlights)
{
    OutputEntry(html, renderer, entry, highlights, nullptr);
}

// Brings the item's result, its counts and the engine's totals up to date, and returns whether its
// class changed. Highlights are filled just for a complete pair compared as a tree; in the other
// cases both lists come back empty.
bool zCompareRecompareRow(zcCompareEngine& engine, zsCompareItem& item, std::vector<zsHighlight>& left,
                          std::vector<zsHighlight>& right)
{
    left.clear();
    right.clear();
    // Taken before anything is compared, as the steps below overwrite the fields of the item.
    const zeCompareClass before = zGetCompareClass(item);
    const bool wasSame = before == COMPARE_SAME;
    if (!item.pNode || !item.pNodeOther || engine.GetCompareOutputText()) {
        engine.Recompare(item, item.pNode, item.pNodeOther);
    } else {
        zcLanguage* section = zGetNodeSection(item.pNode);
        // A pair whose section cannot be found counts as different.
        item.nResult = section ? engine.Merge().CompareEntries(section, item.pNode, item.pNodeOther) : 1;
        // Zero is not yet the final word: the tree comparison that follows collects the highlights
        // and may still set the result to 1.
        if (item.nResult == 0) {
            bool equal = false;
            CollectHighlights(engine, item, left, right, &equal);
        } else {
            // No tree comparison was made here, so counts left from an earlier one must not stay
            // beside the new result.
            item.nDiffChanged = item.nDiffOnlyCurrent = item.nDiffOnlyOther = 0;
        }
    }
    const zeCompareClass after = zGetCompareClass(item);
    if (item.pNode && item.pNodeOther) {
        const bool isSame = after == COMPARE_SAME;
        // Moves the pair from one total to the other and leaves their sum alone: a pair that was
        // the same and now differs lowers the first by 1 and raises the second by 1. One-sided
        // items do not touch these two totals here.
        if (wasSame != isSame) {
            engine.m_nSame += isSame ? 1 : -1;
            engine.m_nDifferent += isSame ? -1 : 1;
        }
    }
    return before != after;
}

std::string zCompareBuildPreviewPage(zcCompareEngine& engine, const std::vector<zsCompareItem*>& selected,
                                     zcCompareEntryRenderer& renderer, std::vector<zsCompareItem*>* changed,
                                     const zsComparePreviewLimits& limits)
{
    std::string page;
    if (selected.empty()) {
        zGenerateHTMLHeader(page, "-", false, nullptr, nullptr, nullptr, nullptr, nullptr);
        page += "<p></body></html>";
        return page;
    }
    // Selected items beyond the limit are neither drawn nor compared again, so they cannot turn up
    // in `changed`.
    const size_t n = std::min(selected.size(), limits.nMaxRows);
    zGenerateHTMLHeader(page, "-", false, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Marks where the rows begin, so that the first row can be measured without the header. With a
    // header of 1000 bytes, 5000 after the first of 4 rows, the reserve is 5000 + 4000 * 3 * 5 / 4
    // = 20000.
    const size_t head = page.size();
    for (size_t i = 0; i < n; ++i) {
        // Goes through the selection from its end. With 5 items and a limit of 2, the items at
        // index 4 and 3 are drawn, in that order.
        WritePreviewRow(page, engine, *selected[selected.size() - 1 - i], renderer, changed, limits);
        // Room for the other rows, as large as the first and a quarter more, taken once: the
        // page is not copied again and again as it grows (a larger row only lets it grow).
        if (i == 0 && n > 1)
            page.reserve(page.size() + (page.size() - head) * (n - 1) * 5 / 4);
    }
    page += "</body></html>\n";
    return page;
}

// Writes a table of three columns: the verdict, the current entry and the other one. Rows go to
// the file one at a time, so memory holds one row and not the whole report. Leaving early, by
// failure or by cancelling, skips Commit.
zeCompareReport zCompareWriteReport(const std::wstring& path, zcCompareEngine& engine,
                                    const std::vector<zsCompareItem*>& rows, const zsCompareReportHead& head,
                                    zcCompareEntryRenderer& renderer,
                                    const std::function<bool(size_t, size_t)>& progress)
{
    zcFileOutStream file(path);
    // A write counts as done just when all its bytes were taken; a short write ends the report as
    // failed.
    const auto write = [&file](const std::string& bytes) { return file.Write(bytes) == bytes.size(); };
    if (!file.IsOpened()) {
        moLog("CMP: the report file could not be made");
        return zeCompareReport::Failed;
    }
    std::string text;
    zGenerateHTMLHeader(text, zToUTF8(head.sTitle).c_str(), false, nullptr, nullptr, nullptr, nullptr, nullptr);
    text += "<p style=\"font-family: verdana; font-size: 1.1em\">Compared: " + Esc(head.sCurrentName) + " (" +
            Esc(head.sCurrentSource) + ")<br>\nTo: " + Esc(head.sOtherName) + " (" + Esc(head.sOtherSource) +
            ")<br>Date: " + Esc(head.sDate);
    text += "<p><table border=1 cellspacing=0 style=\"font-family: verdana; font-size: 1.1em\">\n";
    if (!write(text))
        return zeCompareReport::Failed;
    std::vector<zsHighlight> left, right;
    const char* direction = CurrentSectionIsRTL(engine) ? " DIR=\"RTL\"" : " DIR=\"LTR\"";
    for (size_t i = 0; i < rows.size(); ++i) {
        zsCompareItem& item = *rows[i];
        // Clearing keeps the string's storage, so later rows reuse the space of earlier ones.
        text.clear();
        text.reserve(1024);
        if (item.pNode && !item.pNodeOther) {
            text += std::string("<tr><td>&nbsp;</td><td") + direction + " valign=top>";
            zCompareOutputEntry(text, renderer, item.pNode, nullptr);
            text += "</td><td>&nbsp;</td></tr>\n";
        } else if (!item.pNode && item.pNodeOther) {
            text += "<tr><td>&nbsp;</td><td>&nbsp;</td><td valign=top>";
            zCompareOutputEntry(text, renderer, item.pNodeOther, nullptr);
            text += "</td></tr>\n";
        } else if (item.pNode) {
            // Collected afresh for the borders, with null passed so that the item keeps its
            // result. The verdict in the first column is therefore the one stored by the last
            // comparison.
            CollectHighlights(engine, item, left, right, nullptr);
            text += std::string("<tr><td>") + (item.nResult != 0 ? "DIFF." : "EQUAL") + "</td><td valign=top>";
            zCompareOutputEntry(text, renderer, item.pNode, &left);
            text += "</td><td valign=top>";
            zCompareOutputEntry(text, renderer, item.pNodeOther, &right);
            text += "</td></tr>\n";
        }
        if (!write(text))
            return zeCompareReport::Failed;
        // Reported after the row is written, counting from 1. The callback may still cancel after
        // the last row, in which case the closing tags are not written.
        if (progress && !progress(i + 1, rows.size()))
            return zeCompareReport::Cancelled;
    }
    // Commit is reached just when the closing tags were written, and the report counts as written
    // only if both succeed.
    if (!write("</table></body></html>\n") || !file.Commit()) {
        moLog("CMP: the report could not be written");
        return zeCompareReport::Failed;
    }
    return zeCompareReport::Written;
}
