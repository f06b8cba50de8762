/*
 * Walks the entries of a dictionary section and turns their node trees into calls on an output
 * generator. Init binds the stream, options and generator and writes the header, Export writes a
 * section, and Done writes the footer and commits a file it owns. For an entry, WriteElement
 * recurses through attributes, text and child elements in the order the styles give, and the text
 * ends in Outs or OutsHighlighted. Styles come from the style sheet, possibly changed for one node
 * by a Lua modifier. The section set by SetLanguage decides which filter, notes setting and
 * reference labels apply.
 */
#include "quendle/export/exportformatted.h"

#include <algorithm>
#include <functional>

#include "quendle/export/outputgenerator.h"
#include "quendle/base/log.h"
#include "quendle/lua/luaglobals.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/filter/nodefilter.h"
#include "quendle/model/filter.h"
#include "quendle/model/mask.h"
#include "quendle/model/numbering.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/references.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/stream.h"

zcExportFormatted::zcExportFormatted() = default;
zcExportFormatted::~zcExportFormatted() = default;

bool zcExportFormatted::IsInitialized() const
{
    return m_bInitialized;
}

// m_bInitialized turns true only after the header is written, so after a failed Init both Export
// and Done refuse to work. The stream and the generator are borrowed and must live until Done.
bool zcExportFormatted::Init(zcOutStream& out, const SExportOptions& options,
                             zcOutputGenerator* generator)
{
    m_bInitialized = false;
    if (!generator)
        return false;
    m_Options = options;
    m_pGen = generator;
    m_pOut = &out;
    m_pDoc = generator->GetDoc();
    // Styles set before Init win; the document's current ones are only the fallback.
    if (!m_pStyles && m_pDoc)
        m_pStyles = m_pDoc->GetCurrentStyles();
    m_bCancelled = false;
    m_nWritten = 0;
    m_bTrustChecked = false;
    // The document was read from the generator before this call and is set again after it, so the
    // header is written with that document whatever InitGenerator does to the generator's state.
    generator->InitGenerator(&out);
    if (m_pDoc)
        generator->SetDoc(m_pDoc);
    InitFormattedExporter();
    std::wstring title = m_sTitle;
    // A title that was set counts even when it is empty; only an unset one is replaced by the
    // database name.
    if (!m_bTitleSet && m_pDoc && m_pDoc->GetDictionary() && m_pDoc->GetDictionary()->GetDatabaseName())
        title = m_pDoc->GetDictionary()->GetDatabaseName();
    generator->WriteHeader(title);
    if (generator->DoesPostWriteHeader())
        generator->PostWriteHeader();
    m_bInitialized = true;
    return true;
}

// Opens the target and hands over to the stream form of Init. The generator is checked first, so a
// null one creates no file, and m_pFile is replaced only once the new file has opened. A file left
// in m_pFile is what tells Done that there is something to commit.
bool zcExportFormatted::Init(const std::wstring& path, const SExportOptions& options,
                             zcOutputGenerator* generator)
{
    m_bInitialized = false;
    if (!generator)
        return false;
    auto file = std::make_unique<zcFileOutStream>(path, true);
    if (!file->IsOpened()) {
        AddError(nullptr, L"Cannot create " + path);
        return false;
    }
    m_pFile = std::move(file);
    return Init(*m_pFile, options, generator);
}

bool zcExportFormatted::Done()
{
    if (!m_bInitialized)
        return false;
    // The footer goes out before the stream's state is read, so a failure while writing it also
    // makes the result false.
    m_pGen->WriteFooter();
    m_bInitialized = false;
    bool ok = !m_pOut->Fail();
    if (m_pFile) {
        auto* file = static_cast<zcFileOutStream*>(m_pFile.get());
        // A cancelled export stops this condition before Commit, so a partial file does not
        // replace the target. For a stream the caller supplied, the result tells only whether the
        // stream failed; Export has already reported the cancellation.
        ok = !m_bCancelled && file->Commit() && ok;
        m_pFile.reset();  // an uncommitted file is discarded: the target stays as it was
    }
    m_pOut = nullptr;
    return ok;
}

void zcExportFormatted::SetLanguage(zcLanguage* section)
{
    m_pSection = section;
    // Stays -1 when the section or the document's dictionary is missing. A negative index switches
    // the filter off in IncludeArticle, and it is also the key for the per-section options.
    m_nSectionIndex = -1;
    if (section && m_pDoc && m_pDoc->GetDictionary())
        m_nSectionIndex = m_pDoc->GetDictionary()->FindIndex(section);
}

void zcExportFormatted::WriteLanguage(zcLanguage* section)
{
    Export(section, nullptr);
}

// Writes the section's entries in their own order, or the given rows in theirs. Entries refused by
// IncludeArticle are passed over but still count towards the progress total. When the user
// cancels, the entry in hand is already complete, the loop ends, WriteEntriesPost still runs, and
// the result is false.
bool zcExportFormatted::Export(zcLanguage* section, std::vector<zcSortedEntry*>* rows)
{
    if (!m_bInitialized || !section)
        return false;
    SetLanguage(section);
    WriteEntriesPre(section);
    const int total = rows ? (int)rows->size() : section->GetNumEntries();
    if (m_pProgress)
        m_pProgress->Init(L"", L"", total, zPROGRESS_CAN_ABORT);
    for (int i = 0; i < total && !m_bCancelled; ++i) {
        zcSortedEntry* row = rows ? (*rows)[i] : nullptr;
        zcEntry* entry = row ? row->GetEntry() : section->GetEntry(i);
        if (!entry || !IncludeArticle(entry))
            continue;
        if (row)
            WriteEntrySorted(entry, row);
        else
            WriteArticle(entry);
        ++m_nWritten;
        // Frees the style copies that modifiers made for this entry. This must wait until the
        // entry is finished, since the elements being written hold plain pointers to them.
        m_apModified.clear();
        if (m_pProgress && m_pProgress->ShouldUpdate() && !m_pProgress->Update(i + 1, L""))
            m_bCancelled = true;
    }
    WriteEntriesPost(section);
    return !m_bCancelled;
}

void zcExportFormatted::WriteEntriesPre(zcLanguage* section) {}
void zcExportFormatted::WriteEntriesPost(zcLanguage* section) {}
void zcExportFormatted::InitFormattedExporter() {}

bool zcExportFormatted::EntryRequiresLoadForIncludeCheck(zcEntry* entry)
{
    // Uses the same conditions as the filter check in IncludeArticle, so an entry is reported as
    // needing a load only when a filter would really be run on it and that filter asks for loaded
    // entries.
    zcFilter* filter = (m_Options.bUseFilter && m_pDoc && m_nSectionIndex >= 0)
                           ? m_pDoc->GetCurrentFilter((unsigned)m_nSectionIndex)
                           : nullptr;
    return filter && filter->RequiresLoadedEntries();
}

bool zcExportFormatted::EntryRequiresLoadAfterIncludeCheck(zcEntry* entry)
{
    return true;
}

// Decides whether an entry is exported: incomplete entries need their option, masked ones need
// bShowMaskedEntries, and the section's filter must pass the rest. Without styles no mask is
// tested, and a section without a current filter lets its entries through.
bool zcExportFormatted::IncludeArticle(zcEntry* entry)
{
    if (!entry)
        return false;
    if (entry->IsIncomplete() && !m_Options.bIncludeIncomplete)
        return false;
    if (!SExportOptions::bShowMaskedEntries && m_pStyles && zIsMasked(entry, m_pStyles))
        return false;
    if (m_Options.bUseFilter && m_pDoc && m_nSectionIndex >= 0)
        if (zcFilter* filter = m_pDoc->GetCurrentFilter((unsigned)m_nSectionIndex))
            if (!filter->Pass(entry))
                return false;
    return true;
}

void zcExportFormatted::WriteArticle(zcEntry* entry)
{
    // Makes the next HighlightsOn rebuild its index from the highlight list; the rest of the
    // article then reuses it.
    m_bHighlightsIndexed = false;
    m_pGen->ArticleBegin(entry);
    WriteEntry(entry);
    if (m_Options.bIncompleteMarker && entry->IsIncomplete())
        Outs(L" *");
    m_pGen->ArticleEnd(entry);
}

void zcExportFormatted::WriteEntrySorted(zcEntry* entry, zcSortedEntry* row)
{
    std::wstring value;
    m_pGen->ArticleBegin(entry);
    // The sort value is put in front only when it differs from the lemma sign: a row sorted under
    // "mice" for the entry "mouse" starts with "mice: ", while a row under "mouse" gets no prefix.
    if (row->GetVal(value) && value != entry->GetLemmaSignL()) {
        Outs(value);
        Outs(L": ");
    }
    WriteEntry(entry);
    m_pGen->ArticleEnd(entry);
}

void zcExportFormatted::WriteEntry(zcEntry* entry)
{
    // m_pEntry names the outermost entry being written. A nested call leaves it alone, and the
    // outermost call puts back the null it found.
    zcEntry* saved = m_pEntry;
    if (!m_pEntry)
        m_pEntry = entry;
    WriteElement(entry);
    m_pEntry = saved;
}

// ---- styles -----------------------------------------------------------------------------------

const zcStyle* zcExportFormatted::FindStyle(const zcElement* elem, const zcAttribute* attr) const
{
    if (!m_pStyles || !elem)
        return nullptr;
    if (attr)
        return m_pStyles->FindAttributeStyle(elem, attr);
    return m_pStyles->FindElementStyle(elem);
}

std::wstring zcExportFormatted::ModifierKey(zcNode* node, const zcAttribute* attr)
{
    // Names one modifier for the failure set and the log: "[SmartStyle]Sense::" is the element
    // style of Sense, and an attribute's name would follow the colons.
    return std::wstring(L"[SmartStyle]") + node->GetElementName() + L"::" +
           (attr ? std::wstring(attr->GetName()) : std::wstring());
}

// Returns the style to use for this node: the stored one, or a changed copy owned by m_apModified.
// The stored one is used when there is no modifier, when the options forbid scripts, when the
// document does not pass zIsDocumentTrusted, or when the modifier has failed. A returned copy
// lives until Export clears m_apModified, so callers may use it up to the matching end call but
// must not keep it.
const zcStyle* zcExportFormatted::ApplyModifier(const zcStyle* style, zcNode* node)
{
    if (!style || !node || !style->HasLuaModifier() || m_Options.bNoLuaTransforms)
        return style;
    // The document is asked once after an Init and the answer is kept, since this runs for a great
    // many nodes.
    if (!m_bTrustChecked) {
        m_bTrusted = m_pDoc && zIsDocumentTrusted(m_pDoc);
        m_bTrustChecked = true;
    }
    if (!m_bTrusted)
        return style;

    const bool attribute = style->GetType() == STYLE_ATTRIBUTE;
    zcAttribute* attr = attribute ? static_cast<const zcStyleAttribute*>(style)->pAttribute : nullptr;
    // One that failed is not run again in this walk (an endless loop would cost its limit per node).
    if (!m_setModifierFailures.empty() && m_setModifierFailures.count(ModifierKey(node, attr)))
        return style;
    std::wstring error;
    std::unique_ptr<zcStyle> copy = zRunStyleModifier(*style, node, error);
    if (!error.empty()) {
        // Once per element and attribute of a walk; the node keeps its stored style.
        const std::wstring key = ModifierKey(node, attr);
        if (m_setModifierFailures.insert(key).second) {
            moLogVisibleWarningStr(key + L" " + error);
            AddError(node, key + L" " + error);
        }
        return style;
    }
    // WriteElement holds a parent's copy while its children add theirs. Growing the vector moves
    // the unique_ptrs but not the styles they own, so the parent's pointer stays valid.
    m_apModified.push_back(std::move(copy));
    return m_apModified.back().get();
}

// Runs the style's Lua modifier on a copy and hands the copy to the caller. Null means that the
// style has no modifier. After a failure the copy is still returned, perhaps half changed, so
// callers must look at error before using it.
std::unique_ptr<zcStyle> zRunStyleModifier(const zcStyle& style, zcNode* node, std::wstring& error)
{
    error.clear();
    if (!style.HasLuaModifier())
        return nullptr;
    // The modifier changes a copy of the style, seen as gCurrentStyle, for this one node.
    const bool attribute = style.GetType() == STYLE_ATTRIBUTE;
    zcAttribute* attr = attribute ? static_cast<const zcStyleAttribute&>(style).pAttribute : nullptr;
    std::unique_ptr<zcStyle> copy;
    // Copied as its concrete type; a copy made as plain zcStyle would lose the attribute or
    // element part.
    if (attribute)
        copy = std::make_unique<zcStyleAttribute>(static_cast<const zcStyleAttribute&>(style));
    else
        copy = std::make_unique<zcStyleElement>(static_cast<const zcStyleElement&>(style));
    // The script finds its style, node, entry and attribute in these globals. The former values
    // are put back afterwards, so a run started inside another one leaves the outer context
    // intact, and no global goes on pointing at the copy, which the caller may soon free.
    zcStyle* const savedStyle = gCurrentStyle;
    zcNode* const savedNode = gCurrentNode;
    zcEntry* const savedEntry = gCurrentEntry;
    zcAttribute* const savedAttr = gCurrentStyleAttribute;
    gCurrentStyle = copy.get();
    gCurrentNode = node;
    gCurrentEntry = node ? zGetNodeEntry(node, false) : nullptr;
    gCurrentStyleAttribute = attr;
    std::wstring result;
    const int rc = zLuaRunTrustedDocumentScript(style.GetLuaModifier(), result, "main", {});
    gCurrentStyle = savedStyle;
    gCurrentNode = savedNode;
    gCurrentEntry = savedEntry;
    gCurrentStyleAttribute = savedAttr;
    // Callers recognise a failure by a non-empty error, so a script that fails without a message
    // gets a stock one.
    if (rc != zLUA_OK)
        error = result.empty() ? L"the modifier failed" : result;
    return copy;
}

void zcExportFormatted::StyleBegin(const zcStyle* style, bool attribute)
{
    m_pGen->BeginStyle(style, attribute);
}

void zcExportFormatted::StyleEnd(const zcStyle* style, bool attribute)
{
    m_pGen->EndStyle(style, attribute);
}

void zcExportFormatted::BeginGroup(zcNode* first, const zcStyle* style)
{
    if (style && !style->sBeforeG.empty())
        Outs(style->sBeforeG, true);
}

void zcExportFormatted::InGroup(zcNode* node, const zcStyle* style)
{
    if (style && !style->sBetween.empty())
        Outs(style->sBetween, true);
}

void zcExportFormatted::EndGroup(zcNode* last, const zcStyle* style)
{
    if (style && !style->sAfterG.empty())
        Outs(style->sAfterG, true);
}

namespace {

// Writes a surrounding text of a style between the generator's markers for it.
template <class B, class E>
void StyleText(zcExportFormatted& ex, const zcStyle* style, const std::wstring& text, B begin, E end)
{
    // An empty text skips the markers too, so the generator gets no begin and end pair with
    // nothing between them.
    if (text.empty())
        return;
    begin(style);
    ex.Outs(text, true);
    end(style);
}

}  // namespace

// Opens a node from the outside in: highlight frames, the generator's element, the paragraph, the
// text before the style, the style itself, and the text inside it. With sBeforeO "[" and sBeforeI
// "(", the "[" stands outside the style's formatting and the "(" within it. EndElement must undo
// exactly these steps in reverse, so a change to one needs the same change in the other.
void zcExportFormatted::BeginElement(zcNode* node, const zcStyle* style)
{
    for (const zsHighlight* h : NodeFrames(node))
        m_pGen->BeginHighlight(*h, true);
    m_pGen->BeginElement(node, style);
    // An element without a style still opens a null style, because EndElement closes one; the
    // generator's BeginStyle and EndStyle calls stay paired.
    if (!style) {
        StyleBegin(nullptr, false);
        return;
    }
    if (style->bParagraph)
        m_pGen->ParagraphBegin(style);
    StyleText(*this, style, style->sBeforeO, [&](auto s) { m_pGen->BeginStyleBeforeO(s); },
              [&](auto s) { m_pGen->EndStyleBeforeO(s); });
    StyleBegin(style, false);
    StyleText(*this, style, style->sBeforeI, [&](auto s) { m_pGen->BeginStyleBeforeI(s); },
              [&](auto s) { m_pGen->EndStyleBeforeI(s); });
}

void zcExportFormatted::EndElement(zcNode* node, const zcStyle* style)
{
    if (!style) {
        StyleEnd(nullptr, false);
        m_pGen->EndElement(node, style);
    } else {
        StyleText(*this, style, style->sAfterI, [&](auto s) { m_pGen->BeginStyleAfterI(s); },
                  [&](auto s) { m_pGen->EndStyleAfterI(s); });
        StyleEnd(style, false);
        StyleText(*this, style, style->sAfterO, [&](auto s) { m_pGen->BeginStyleAfterO(s); },
                  [&](auto s) { m_pGen->EndStyleAfterO(s); });
        if (style->bParagraph)
            m_pGen->ParagraphEnd(style);
        m_pGen->EndElement(node, style);
    }
    // Closed in the opposite order of their opening.
    const std::vector<const zsHighlight*> frames = NodeFrames(node);
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        m_pGen->EndHighlight(**it, true);
}

// Returns the highlights placed on a node, in list order. The first call for an article builds a
// sorted index and a small bit filter, so that the many nodes without a highlight cost one bit
// test. The index holds pointers into *m_pHighlights, so that list must not change while an
// article is being written.
std::vector<const zsHighlight*> zcExportFormatted::HighlightsOn(const zcNode* node) const
{
    std::vector<const zsHighlight*> out;
    if (!m_pHighlights || m_pHighlights->empty() || !node)
        return out;
    // The filter's bit of a node: a multiplicative hash of its address.
    const auto bit = [](const zcNode* n) {
        // The product is shifted before it is cut, so the top ten of its 64 bits remain, a number
        // from 0 to 1023. It is split into a word and a bit: 200 is bit 8 of word 3, as 3 * 64 + 8
        // = 200. The filter therefore needs 16 words.
        return static_cast<unsigned>((reinterpret_cast<uintptr_t>(n) >> 3) * 0x9E3779B97F4A7C15ull >> 54);
    };
    if (!m_bHighlightsIndexed) {
        m_HighlightIndex.clear();
        m_HighlightFilter.fill(0);
        m_bAnyNodeFrame = false;
        for (const zsHighlight& h : *m_pHighlights)
            if (h.node && h.HasStyle()) {
                m_HighlightIndex.emplace_back(h.node, &h);
                const unsigned b = bit(h.node);
                m_HighlightFilter[b >> 6] |= uint64_t(1) << (b & 63);
                m_bAnyNodeFrame = m_bAnyNodeFrame || (h.bFrameNode && !h.attr);
            }
        // A stable sort keeps several highlights on one node in list order, which is the order
        // their frames open in. std::less is used because a plain < on pointers to unrelated
        // objects has no guaranteed order.
        std::stable_sort(m_HighlightIndex.begin(), m_HighlightIndex.end(),
                         [](const auto& a, const auto& b) { return std::less<const zcNode*>()(a.first, b.first); });
        m_bHighlightsIndexed = true;
    }
    // A clear bit proves that the node has no highlight. A set bit may come from another node with
    // the same hash, so the search below decides.
    if (const unsigned b = bit(node); !(m_HighlightFilter[b >> 6] >> (b & 63) & 1))
        return out;
    auto it = std::lower_bound(
        m_HighlightIndex.begin(), m_HighlightIndex.end(), node,
        [](const std::pair<const zcNode*, const zsHighlight*>& e, const zcNode* n) { return std::less<const zcNode*>()(e.first, n); });
    for (; it != m_HighlightIndex.end() && it->first == node; ++it)
        out.push_back(it->second);
    return out;
}

std::vector<const zsHighlight*> zcExportFormatted::NodeFrames(const zcNode* node) const
{
    // The shortcut holds only once the index is built, because m_bAnyNodeFrame is computed along
    // with it; before that, HighlightsOn has to run. BeginElement and EndElement both ask here and
    // need the same answer to keep the frames paired.
    if (m_bHighlightsIndexed && !m_bAnyNodeFrame)
        return {};
    std::vector<const zsHighlight*> out = HighlightsOn(node);
    out.erase(std::remove_if(out.begin(), out.end(), [](const zsHighlight* h) { return !h->bFrameNode || h->attr; }),
              out.end());
    return out;
}

// Opens an attribute with the same nesting as BeginElement, but without highlight frames or an
// element call. The true passed to StyleBegin tells the generator that an attribute's style opens.
void zcExportFormatted::BeginAttribute(zcNode* node, zcElement* elem, const zcAttribute* attr,
                                       const zcStyle* style, const std::wstring& value)
{
    if (!style) {
        StyleBegin(nullptr, true);
        return;
    }
    if (style->bParagraph)
        m_pGen->ParagraphBegin(style);
    StyleText(*this, style, style->sBeforeO, [&](auto s) { m_pGen->BeginStyleBeforeO(s); },
              [&](auto s) { m_pGen->EndStyleBeforeO(s); });
    StyleBegin(style, true);
    StyleText(*this, style, style->sBeforeI, [&](auto s) { m_pGen->BeginStyleBeforeI(s); },
              [&](auto s) { m_pGen->EndStyleBeforeI(s); });
}

// Mirrors BeginAttribute from the inside out; the paragraph opened first is closed last.
void zcExportFormatted::EndAttribute(zcNode* node, zcElement* elem, const zcAttribute* attr,
                                     const zcStyle* style)
{
    if (!style) {
        StyleEnd(nullptr, true);
        return;
    }
    StyleText(*this, style, style->sAfterI, [&](auto s) { m_pGen->BeginStyleAfterI(s); },
              [&](auto s) { m_pGen->EndStyleAfterI(s); });
    StyleEnd(style, true);
    StyleText(*this, style, style->sAfterO, [&](auto s) { m_pGen->BeginStyleAfterO(s); },
              [&](auto s) { m_pGen->EndStyleAfterO(s); });
    if (style->bParagraph)
        m_pGen->ParagraphEnd(style);
}

// ---- elements ---------------------------------------------------------------------------------

bool zcExportFormatted::IsElementHidden(zcNode* node) const
{
    // A node without an element type is not hidden here. Exclusion lists, mask conditions and
    // masks hide an element even under bShowAll, which lifts only the style's own hidden setting.
    zcElement* elem = node->GetElement();
    if (!elem)
        return false;
    if (std::find(m_Options.apExcludeElem.begin(), m_Options.apExcludeElem.end(), elem) !=
        m_Options.apExcludeElem.end())
        return true;
    if (m_Options.pMaskConditions && m_Options.pMaskConditions->match(node))
        return true;
    if (!SExportOptions::bShowMaskedEntries && m_pStyles && zIsMasked(node, m_pStyles))
        return true;
    if (!m_Options.bShowAll)
        if (const zcStyle* style = FindStyle(elem))
            if (style->IsHidden())
                return true;
    return false;
}

void zcExportFormatted::WriteChildElementsOfType(zcNode* parent, zcElement* elem)
{
    // Hidden children are dropped before the group is written, so the separator falls only between
    // children that are shown: with "; " between them and the second of a, b, c hidden, the result
    // is "a; c". If none is left, the group's opening and closing texts are not written either.
    std::vector<zcNode*> children;
    for (zcNode* child : parent->GetChildren())
        if (child->GetElement() == elem && !IsElementHidden(child))
            children.push_back(child);
    if (children.empty())
        return;
    const zcStyle* style = FindStyle(elem);
    BeginGroup(children.front(), style);
    for (size_t i = 0; i < children.size(); ++i) {
        if (i)
            InGroup(children[i], style);
        WriteElement(children[i]);
    }
    EndGroup(children.back(), style);
}

void zcExportFormatted::WriteTextNodes(zcNode* node)
{
    for (zcNode* child : node->GetChildren())
        if (child->IsKindOfClass(NODE_TEXTNODE) || child->IsKindOfClass(NODE_CDATA))
            WriteTextNode(node, child);
}

void zcExportFormatted::WriteTextNode(zcNode* node, zcNode* child)
{
    const std::wstring stored = static_cast<zcText*>(child)->GetText();
    std::wstring text = ExpandText(node, stored);
    if (text.empty())
        return;
    // The last argument is true only for an ordinary text node shown exactly as stored; CDATA and
    // expanded text pass false.
    m_pGen->BeginValue(node, nullptr, child, child->IsKindOfClass(NODE_TEXTNODE) && text == stored);
    m_pGen->BeginChunks();
    // Highlight ranges count characters of the stored text: drawn only while it is unchanged.
    if (text == stored)
        OutsHighlighted(child, nullptr, text);
    else
        Outs(text, true);
    m_pGen->EndChunks();
    m_pGen->EndValue();
}

void zcExportFormatted::WriteMixedContent(zcNode* node, const std::vector<zcElement*>& inlineTypes)
{
    // Keeps the document order of text and child elements. A child whose type is not listed is
    // left out, and a listed one forms a group of its own, so it gets the texts before and after a
    // group but no separator.
    for (zcNode* child : node->GetChildren()) {
        if (child->IsKindOfClass(NODE_TEXTNODE) || child->IsKindOfClass(NODE_CDATA)) {
            WriteTextNode(node, child);
            continue;
        }
        zcElement* type = child->GetElement();
        if (!type || std::find(inlineTypes.begin(), inlineTypes.end(), type) == inlineTypes.end() || IsElementHidden(child))
            continue;
        const zcStyle* style = FindStyle(type);
        BeginGroup(child, style);
        WriteElement(child);
        EndGroup(child, style);
    }
}

void zcExportFormatted::WriteElementCollapsed(zcNode* node)
{
    // Stands in for a collapsed node: the first attribute that is allowed and has text, then an
    // ellipsis. Children and the remaining attributes are left out.
    const zcStyle* style = ApplyModifier(FindStyle(node->GetElement()), node);
    BeginElement(node, style);
    for (unsigned i = 0; i < node->GetNumAttributes(); ++i) {
        const zcAttribute* attr = node->GetAttributeDescriptor((int)i);
        if (!IsAttributeExcluded(node, attr) && !GetValueText(node, attr).empty()) {
            WriteAttribute(node, attr, (int)i, 0);
            break;
        }
    }
    Outs(L" …");
    EndElement(node, style);
}

// Writes a node with all that belongs to it, and is the point the recursion returns to. Hidden
// nodes and nodes without an element type write nothing. References get their own path, while
// other elements follow the order items of the styles, or the structure's order when there are
// none. The style found at the start is used to the end, so the table, row and column calls made
// before the content are matched after it.
void zcExportFormatted::WriteElement(zcNode* node)
{
    if (!node || !node->GetElement() || IsElementHidden(node))
        return;
    if (m_setCollapsed.count(node->GetID())) {
        WriteElementCollapsed(node);
        return;
    }
    zcElement* elem = node->GetElement();
    const zcStyle* style = ApplyModifier(FindStyle(elem), node);
    if (style) {
        if (style->m_bTable)
            m_pGen->TableB(style);
        if (style->m_bRow)
            m_pGen->RowB(style);
        if (style->m_bCol)
            m_pGen->ColB(style);
    }
    if (node->IsKindOfClass(NODE_REFERENCES)) {
        auto* refs = static_cast<zcReferences*>(node);
        // Must come before BeginElement, because it sets the target that the generator can read
        // when the element opens.
        WriteReferencesBegin(refs);
        BeginElement(node, style);
        WriteReferences(refs);
        EndElement(node, style);
        WriteReferencesEnd(refs);
    } else {
        BeginElement(node, style);
        zcElementOrderItems* items =
            m_pStyles && m_pStyles->GetOrder() ? m_pStyles->GetOrder()->GetOrderElement(elem) : nullptr;
        int count = 0;
        if (items) {
            // In an element that holds text, the child elements the order shows stand inside
            // the text where they are (written with it); the others by their order items.
            std::vector<zcElement*> written;
            for (unsigned i = 0; i < items->GetNumOrderItems(); ++i) {
                zcOrderItem* item = items->GetOrderItem(i);
                // Items switched off in the order are skipped unless bShowAll is set; this covers
                // attributes, text and child elements alike.
                if (!item->IsVisible() && !m_Options.bShowAll)
                    continue;
                switch (item->GetType()) {
                case ORDER_ATTRIBUTE: {
                    const zcAttribute* attr = static_cast<zcOrderAttribute*>(item)->GetAttribute();
                    int index = node->GetAttributeIndexByID(attr ? attr->GetID() : 0);
                    // A negative index means that this node has no such attribute, so the item is
                    // passed over.
                    if (index >= 0)
                        WriteAttribute(node, attr, index, count++);
                    break;
                }
                case ORDER_PCDATA: {
                    if (!elem->AllowsPCDATA()) {
                        WriteTextNodes(node);
                        break;
                    }
                    // Collects the shown element types that have not been written yet, wherever
                    // they stand in the order. With the order A, text, B, the A children come
                    // first as a group, the B children appear inside the text, and the later item
                    // B finds its type in written and adds nothing. Without that record the B
                    // children would be output twice.
                    std::vector<zcElement*> inlineTypes;
                    for (unsigned j = 0; j < items->GetNumOrderItems(); ++j) {
                        zcOrderItem* other = items->GetOrderItem(j);
                        zcElement* type = other->GetType() == ORDER_ELEMENT ? static_cast<zcOrderElement*>(other)->GetElement() : nullptr;
                        if (type && (other->IsVisible() || m_Options.bShowAll) &&
                            std::find(written.begin(), written.end(), type) == written.end())
                            inlineTypes.push_back(type);
                    }
                    WriteMixedContent(node, inlineTypes);
                    written.insert(written.end(), inlineTypes.begin(), inlineTypes.end());
                    break;
                }
                case ORDER_ELEMENT:
                    if (zcElement* child = static_cast<zcOrderElement*>(item)->GetElement())
                        if (std::find(written.begin(), written.end(), child) == written.end()) {
                            WriteChildElementsOfType(node, child);
                            written.push_back(child);
                        }
                    break;
                }
            }
        } else {
            // No order for this element type: attributes, text, then children by type in the
            // order the structure permits them; in an element that holds text, the children
            // stand inside the text where they are.
            for (unsigned i = 0; i < node->GetNumAttributes(); ++i)
                WriteAttribute(node, node->GetAttributeDescriptor((int)i), (int)i, count++);
            if (elem->AllowsPCDATA()) {
                std::vector<zcElement*> inlineTypes;
                for (unsigned i = 0; i < elem->GetNumChildren(); ++i)
                    if (zcElement* child = elem->GetChildElement(i))
                        inlineTypes.push_back(child);
                WriteMixedContent(node, inlineTypes);
            } else {
                WriteTextNodes(node);
                for (unsigned i = 0; i < elem->GetNumChildren(); ++i)
                    if (zcElement* child = elem->GetChildElement(i))
                        WriteChildElementsOfType(node, child);
            }
        }
        EndElement(node, style);
    }
    // Closed in the reverse of the opening order, column before row before table, so that the
    // generator's structures nest.
    if (style) {
        if (style->m_bCol)
            m_pGen->ColE();
        if (style->m_bRow)
            m_pGen->RowE();
        if (style->m_bTable)
            m_pGen->TableE();
    }
}

// ---- attributes -------------------------------------------------------------------------------

bool zcExportFormatted::IsAttributeExcluded(zcNode* node, const zcAttribute* attr) const
{
    // Decides whether an attribute is kept out of the output. Script attributes, those flagged for
    // no output, excluded ones, and timestamps, user names, notes or frequencies whose option is
    // off stay out even under bShowAll; that option lifts only the visibility test at the end. A
    // null attribute counts as excluded, so callers may pass one.
    if (!attr)
        return true;
    if (attr->GetType() == ATTR_LUASCRIPT || (attr->GetFlags() & ATTRFLAG_NOOUTPUT))
        return true;
    if (std::find(m_Options.apExclude.begin(), m_Options.apExclude.end(), attr) != m_Options.apExclude.end())
        return true;
    switch (attr->GetDefaultType()) {
    case ATTRDEF_DATECREATED:
    case ATTRDEF_DATECHANGED:
        if (!m_Options.bTimestamps)
            return true;
        break;
    case ATTRDEF_USERCREATED:
    case ATTRDEF_USERCHANGED:
        if (!m_Options.bUsernames)
            return true;
        break;
    default:
        break;
    }
    const moID elemID = node->GetElementTypeID();
    if (zcLanguage* section = m_pSection) {
        if (!NotesShown() && zHasDesc(section->m_aNotesDesc, elemID, attr->GetID()))
            return true;
        // Both IDs have to match, so an attribute with the same ID on another element type is not
        // taken for the frequency.
        if (!m_Options.bFrequency && section->m_FreqDesc.elemID == elemID &&
            section->m_FreqDesc.attrID == attr->GetID())
            return true;
    }
    if (!m_Options.bShowAll && m_pStyles && !zIsAttributeVisible(node, attr, m_pStyles))
        return true;
    return false;
}

// Gives the text an attribute is shown with, before tildes and entities are expanded. An empty
// result means that there is nothing to show, and WriteAttribute then writes neither the value nor
// the texts around it.
std::wstring zcExportFormatted::GetValueText(zcNode* node, const zcAttribute* attr) const
{
    if (!node || !attr)
        return L"";
    if (zIsEntryNode(node)) {
        // The incomplete flag has no text of its own; WriteArticle adds a marker for it when the
        // option asks for one.
        if (attr->GetID() == ATTRID_ENTRY_INCOMPLETE)
            return L"";
        if (attr->GetID() == ATTRID_ENTRY_HOMNUM && node->GetElementTypeID() == ELEMID_ENTRY) {
            int n = node->GetAttributeI(attr);
            // A homonym number of 0 or less means none, so the entry shows no number.
            return n > 0 ? std::to_wstring(n) : L"";
        }
    }
    // The number is worked out from the node and its style, not read from a stored value.
    if (attr->GetDefaultType() == ATTRDEF_AUTONUMBER) {
        const zcStyleAttribute* style =
            m_pStyles ? m_pStyles->FindAttributeStyle(node->GetElement(), attr) : nullptr;
        return zGetAutoNumberString(node, attr, style, false, m_pStyles);
    }
    if (attr->GetType() == ATTR_NDATA) {
        int n = node->GetAttributeI(attr);
        // Zero is treated as no value, so a numeric attribute holding 0 is not shown.
        return n ? std::to_wstring(n) : L"";
    }
    return node->GetAttributeDisplayAsString(attr, L", ");
}

std::wstring zcExportFormatted::ExpandText(zcNode* node, const std::wstring& text) const
{
    std::wstring out = text;
    // Tildes are handled before entities, so text that an entity brings in is not searched for
    // tildes. Callers compare the result with their input to learn whether anything was expanded.
    if (m_Options.bExpandTildes)
        zExpandTilde(out, node);
    if (m_Options.bEntities && m_pDoc && m_pDoc->GetDTD())
        out = zExpandEntities(m_pDoc->GetDTD(), out);
    return out;
}

void zcExportFormatted::WriteLemmaNode(zcEntry* entry, const zcAttribute* attr, const zcStyle* style,
                                       const std::wstring& value)
{
    // The anchor goes out before the lemma's formatting and surrounding texts, so a jump to the
    // entry lands in front of them.
    m_pGen->WriteAnchorPoint(entry);
    std::wstring text = value;
    BeginAttribute(entry, entry->GetElement(), attr, style, text);
    m_pGen->BeginValue(entry, attr, nullptr, IsShownVerbatim(entry, attr, style, value));
    WriteAttributeValue(entry, attr, style, text);
    m_pGen->EndValue();
    EndAttribute(entry, entry->GetElement(), attr, style);
}

// Tells the generator whether the shown text equals the stored one. The value must be passed
// before WriteAttributeValue expands it; the test expands it separately, so a value with a tilde
// or entity that would be replaced gives false.
bool zcExportFormatted::IsShownVerbatim(zcNode* node, const zcAttribute* attr, const zcStyle* style,
                                        const std::wstring& value) const
{
    // Only a plain text value shown as stored can be taken back from an editable view.
    if (!node || !attr || attr->GetType() != ATTR_CDATA || (style && style->HasContentOverride()))
        return false;
    const int def = attr->GetDefaultType();
    if (def != ATTRDEF_VALUE && def != ATTRDEF_REQUIRED && def != ATTRDEF_IMPLIED)
        return false;
    // A copy: the wide form a UTF-8 value gives through GetAttributeS would stay with the value.
    return value == node->GetAttributeDeprecatedAsString(attr) && ExpandText(node, value) == value;
}

void zcExportFormatted::WriteAttribute(zcNode* node, const zcAttribute* attr, int index, int count)
{
    if (IsAttributeExcluded(node, attr))
        return;
    std::wstring value = GetValueText(node, attr);
    const zcStyle* style = ApplyModifier(FindStyle(node->GetElement(), attr), node);
    // An override replaces a value but does not create one: an attribute that is empty on this
    // node stays out even if its style has override text. An empty override removes the attribute
    // from the output.
    if (style && style->HasContentOverride() && !value.empty())
        value = style->GetContentOverride();
    if (value.empty())
        return;
    zcElement* elem = node->GetElement();
    switch (attr->GetDefaultType()) {
    case ATTRDEF_SOUNDFILE:
    case ATTRDEF_IMAGEFILE:
    case ATTRDEF_VIDEOFILE:
        BeginAttribute(node, elem, attr, style, value);
        // The file name is passed as a label only when the option asks for it; otherwise the label
        // is empty. Media values go to the generator as they are, without expansion.
        if (attr->GetDefaultType() == ATTRDEF_SOUNDFILE)
            m_pGen->WriteSoundFile(value, m_Options.bShowFileNameForSounds ? value : std::wstring());
        else if (attr->GetDefaultType() == ATTRDEF_IMAGEFILE)
            m_pGen->WriteImageFile(value);
        else
            m_pGen->WriteVideoFile(value);
        EndAttribute(node, elem, attr, style);
        return;
    case ATTRDEF_HYPERLINK:
        BeginAttribute(node, elem, attr, style, value);
        m_pGen->BeginHyperlinkAttr(node, attr, true, value);
        WriteAttributeValue(node, attr, style, value);
        m_pGen->EndHyperlinkAttr(node, attr);
        EndAttribute(node, elem, attr, style);
        return;
    default:
        break;
    }
    // The lemma sign takes its own path because it also carries the anchor that links to the entry
    // need.
    if (zIsEntryNode(node) && attr->GetID() == ATTRID_ENTRY_LEMMASIGN) {
        WriteLemmaNode(static_cast<zcEntry*>(node), attr, style, value);
        return;
    }
    BeginAttribute(node, elem, attr, style, value);
    m_pGen->BeginValue(node, attr, nullptr, IsShownVerbatim(node, attr, style, value));
    WriteAttributeValue(node, attr, style, value);
    m_pGen->EndValue();
    EndAttribute(node, elem, attr, style);
}

void zcExportFormatted::WriteAttributeValue(zcNode* node, const zcAttribute* attr,
                                            const zcStyle* style, std::wstring& value)
{
    // Keeps the text as passed in, since value is overwritten with the expanded form. Only when
    // both agree do the highlight ranges, which count stored characters, still fit.
    const std::wstring raw = value;
    value = ExpandText(node, value);
    // The attribute's direction wins and the element's is the fallback. Negative is right to left,
    // positive is left to right, and 0 writes no direction marks; the same tests after the text
    // close what was opened.
    int dir = attr ? attr->GetDirection() : 0;
    if (!dir && node && node->GetElement())
        dir = node->GetElement()->GetDirection();
    if (dir < 0)
        m_pGen->BeginRTL();
    else if (dir > 0)
        m_pGen->BeginLTR();
    m_pGen->BeginChunks();
    if (value == raw && node && attr)
        OutsHighlighted(node, attr, value);
    else
        Outs(value, true);
    m_pGen->EndChunks();
    if (dir < 0)
        m_pGen->EndRTL();
    else if (dir > 0)
        m_pGen->EndLTR();
}

bool zcExportFormatted::NotesShown() const
{
    // A section's own setting beats the general one: 0 hides its notes, a positive number shows
    // them, and a negative one leaves the choice to bNotes.
    auto it = m_Options.mapSections.find(m_nSectionIndex);
    if (it != m_Options.mapSections.end() && it->second.nNotes >= 0)
        return it->second.nNotes != 0;
    return m_Options.bNotes;
}

// ---- cross-references -------------------------------------------------------------------------

void zcExportFormatted::WriteReferencesBegin(zcReferences* refs)
{
    // The references element opens holding its first target, so that a generator can name it.
    m_pRefTarget = nullptr;
    // Stops at the first target that is not null; if there is none, m_pRefTarget stays null while
    // the element opens.
    for (int i = 0; refs && i < refs->GetNumRefEntries() && !m_pRefTarget; ++i)
        m_pRefTarget = refs->GetRefEntry(i);
}
void zcExportFormatted::WriteReferencesEnd(zcReferences* refs)
{
    m_pRefTarget = nullptr;
}

void zcExportFormatted::WriteReferences(zcReferences* refs)
{
    zcDTD* dtd = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    // Label set 0 is used unless the section names another; a negative number there means no
    // choice.
    int labelSet = 0;
    auto it = m_Options.mapSections.find(m_nSectionIndex);
    if (it != m_Options.mapSections.end() && it->second.nRefLabelSet >= 0)
        labelSet = it->second.nRefLabelSet;
    zcRefLabelSet* labels = dtd ? dtd->GetRefLabelSet(labelSet) : nullptr;
    // Consecutive references of one type share their label.
    struct Group { moID type; std::vector<zcEntry*> targets; };
    std::vector<Group> groups;
    for (int i = 0; i < refs->GetNumRefEntries(); ++i) {
        zcEntry* target = refs->GetRefEntry(i);
        if (!target)
            continue;  // a deleted target is not written
        moID type = refs->GetRefType(i);
        // Only neighbours are joined, so the stored order is kept: types 1, 1, 2, 1 make three
        // groups, not two. Deleted targets were dropped before this test and so do not split a
        // group.
        if (groups.empty() || groups.back().type != type)
            groups.push_back({type, {}});
        groups.back().targets.push_back(target);
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        if (g)
            Outs(L"; ");
        const Group& group = groups[g];
        const wchar_t* label = nullptr;
        // The plural label is chosen by the targets left in the group, so two references of which
        // one was deleted get the singular. Without a label the targets follow directly.
        if (labels)
            label = group.targets.size() > 1 ? labels->GetLabelP((int)group.type)
                                             : labels->GetLabelS((int)group.type);
        if (label && *label) {
            Outs(label, true);
            Outs(L" ");
        }
        for (size_t t = 0; t < group.targets.size(); ++t) {
            zcEntry* target = group.targets[t];
            if (t)
                m_pGen->WriteReferenceSeparator();
            // Set before the link opens, so that the generator can ask which target is being
            // written.
            m_pRefTarget = target;
            m_pGen->BeginHyperlink(target, true, refs);
            Outs(target->GetLemmaSignL());
            // A homonym number above 0 follows the lemma as superscript and inside the link, so it
            // belongs to the clickable text.
            if (target->HasHomNumAttribute() && target->GetHomNum() > 0) {
                m_pGen->BeginInline(zINLINE_SUPERSCRIPT);
                Outs(std::to_wstring(target->GetHomNum()));
                m_pGen->EndInline(zINLINE_SUPERSCRIPT);
            }
            m_pGen->EndHyperlink();
        }
    }
}

// ---- output -----------------------------------------------------------------------------------

void zcExportFormatted::Outs(const std::wstring& text, size_t len, bool markup)
{
    if (!m_pGen || text.empty() || !len)
        return;
    // A length beyond the end is cut to the text, so callers can pass a large one to mean all of
    // it. With markup the text is interpreted; without it, as for lemmas, it goes out literally.
    std::wstring_view view(text.data(), std::min(len, text.size()));
    if (markup)
        zWriteMarkedUpText(*m_pGen, view);
    else
        m_pGen->WriteStr(view);
}

void zcExportFormatted::OutsHighlighted(const zcNode* node, const zcAttribute* attr, const std::wstring& text)
{
    if (!m_pGen || text.empty())
        return;
    // HighlightsOn returns what lies on the node as a whole, so marks that belong to another
    // attribute are removed here. The text must be the stored one, which callers check first.
    std::vector<const zsHighlight*> marks = HighlightsOn(node);
    marks.erase(std::remove_if(marks.begin(), marks.end(), [&](const zsHighlight* h) { return !h->IsOn(node, attr); }),
                marks.end());
    zWriteMarkedUpText(*m_pGen, text, marks);
}

void zcError::SetNode(zcNode* node)
{
    pNode = node;
    nNodeID = node ? node->GetID() : 0;
}

void zcExportFormatted::AddError(zcNode* node, const std::wstring& text)
{
    // Without an error list the message is dropped; an error that belongs to no node gets ID 0.
    if (m_pErrors)
        m_pErrors->push_back({node ? node->GetID() : 0, text});
}

// Lists the entries an export with these options would contain, one list per section in the
// dictionary's order, so a section with none still has its empty list. A real exporter is set up
// on a memory stream, which takes the header and is thrown away; this way IncludeArticle sees the
// same styles, options and filters as in an export.
std::vector<std::vector<zcEntry*>> zGetIncludedEntries(zcDocument* doc, const SExportOptions& options)
{
    std::vector<std::vector<zcEntry*>> out;
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    if (!dict)
        return out;
    zcMemoryOutStream sink;
    zcOutputGenerator gen;
    // Must precede Init, which takes the document, and with it the styles, from the generator.
    gen.SetDoc(doc);
    zcExportFormatted walk;
    walk.SetTitle(L"");
    walk.Init(sink, options, &gen);
    for (int s = 0; s < dict->GetNumLanguages(); ++s) {
        zcLanguage* section = dict->GetLanguage(s);
        // Needed before the entries are tested, because the filter is looked up by the section's
        // index.
        walk.SetLanguage(section);
        out.emplace_back();
        for (int i = 0; i < section->GetNumEntries(); ++i)
            if (zcEntry* e = section->GetEntry(i); e && walk.IncludeArticle(e))
                out.back().push_back(e);
    }
    return out;
}
