#pragma once
// zcExportFormatted: the formatted walk over a section's entries with a style set. It decides
// what is written and in which order, and hands every step to a zcOutputGenerator, which
// writes it in its format. The preview, the exporters and the printed page all use it.
//
// What the walk applies (SExportOptions and the style set):
// - entries: the section order or a given row list; the section's current filter (bUseFilter);
//   incomplete entries only with bIncludeIncomplete (marked "*" with bIncompleteMarker);
//   entries carrying a masked list value are left out unless SExportOptions::bShowMaskedEntries;
// - inside an entry: the style set's output order (hidden items left out unless bShowAll),
//   hidden styles and masked nodes left out, excluded elements and attributes (apExclude,
//   apExcludeElem), collapsed nodes written as their first value only; notes, frequency, time
//   stamps and user names only with their flags; style surrounding texts and group texts;
//   automatic numbering; "~" replaced by the headword (bExpandTildes); the document's entities
//   "&name;" replaced by their values (bEntities); content overrides; cross-references with the
//   section's reference label set and links to their targets;
// - smart-style modifiers (a style's Lua script) run only for trusted documents, once per node:
//   the script changes a copy of the style (gCurrentStyle, with gCurrentNode, gCurrentEntry and
//   gCurrentStyleAttribute set for it and restored after), and the copy formats that node. A
//   failing modifier is reported once per element and attribute ("[SmartStyle]elem::attr") and
//   is not run again in that walk: the nodes keep their stored style.
//
// Contract: the caller holds the document's read lock for the whole walk. Nothing throws.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "quendle/model/highlight.h"
#include "quendle/io/exportoptions.h"
#include "quendle/model/modeldefs.h"

class zcDocument;
class zcLanguage;
class zcEntry;
class zcNode;
class zcElement;
class zcAttribute;
class zcStyle;
class zcStyles;
class zcReferences;
class zcOutStream;
class zcMemoryOutStream;
class zcProgress;
class zcSortedEntry;
class zcOutputGenerator;

/// A problem met during a walk (an entry that could not be written, a file not written), or one
/// error of an entry's error list: its text, and the node and attribute it lies on (either may be
/// null; the node pointer is valid while the tree is unchanged).
struct zcError
{
    moID nNodeID = 0;
    std::wstring sText;
    zcNode* pNode = nullptr;
    zcAttribute* pAttribute = nullptr;

    void SetError(const std::wstring& text) { sText = text; }
    /// Also keeps the node's ID (0 for null).
    void SetNode(zcNode* node);
    void SetAttribute(zcAttribute* attr) { pAttribute = attr; }
};


class zcExportFormatted
{
public:
    zcExportFormatted();
    virtual ~zcExportFormatted();
    zcExportFormatted(const zcExportFormatted&) = delete;
    zcExportFormatted& operator=(const zcExportFormatted&) = delete;

    // ---- virtual slots, in slot order ------------------------------------------------------
    /// True between a successful Init and Done.
    virtual bool IsInitialized() const;
    /// Writes to `out` (not owned) through `generator` (not owned). False for a null generator.
    virtual bool Init(zcOutStream& out, const SExportOptions& options, zcOutputGenerator* generator);
    /// Writes to the file `path`: the bytes go to a file beside it that Done renames into
    /// place, so a failed export leaves an existing file as it was.
    virtual bool Init(const std::wstring& path, const SExportOptions& options,
                      zcOutputGenerator* generator);
    /// Finishes (and for a file, commits) the output; false when the file could not be written.
    virtual bool Done();
    /// Writes every included entry of the section (header and footer are the caller's).
    virtual void WriteLanguage(zcLanguage* section);
    virtual void SetLanguage(zcLanguage* section);
    /// Group texts around consecutive siblings of one element type.
    virtual void BeginGroup(zcNode* first, const zcStyle* style);
    virtual void InGroup(zcNode* node, const zcStyle* style);
    virtual void EndGroup(zcNode* last, const zcStyle* style);
    virtual void StyleBegin(const zcStyle* style, bool attribute);
    virtual void StyleEnd(const zcStyle* style, bool attribute);
    virtual void BeginElement(zcNode* node, const zcStyle* style);
    virtual void EndElement(zcNode* node, const zcStyle* style);
    virtual void BeginAttribute(zcNode* node, zcElement* elem, const zcAttribute* attr,
                                const zcStyle* style, const std::wstring& value);
    virtual void EndAttribute(zcNode* node, zcElement* elem, const zcAttribute* attr,
                              const zcStyle* style);
    /// Whether the include test needs the entry in memory (filters that read the tree).
    virtual bool EntryRequiresLoadForIncludeCheck(zcEntry* entry);
    virtual bool EntryRequiresLoadAfterIncludeCheck(zcEntry* entry);
    /// The entry passes filter, completeness and masks.
    virtual bool IncludeArticle(zcEntry* entry);
    /// One entry: ArticleBegin, the entry, ArticleEnd.
    virtual void WriteArticle(zcEntry* entry);
    /// One row of an entry list (the row's value leads when it is not the headword).
    virtual void WriteEntrySorted(zcEntry* entry, zcSortedEntry* row);
    virtual void WriteEntry(zcEntry* entry);
    /// The headword attribute of an entry, with the entry's anchor.
    virtual void WriteLemmaNode(zcEntry* entry, const zcAttribute* attr, const zcStyle* style,
                                const std::wstring& value);
    /// The visible children of `parent` of one element type, with group texts.
    virtual void WriteChildElementsOfType(zcNode* parent, zcElement* elem);
    virtual void WriteElement(zcNode* node);
    virtual void WriteElementCollapsed(zcNode* node);
    /// Attribute `index` of the node's element; `count` the number written so far.
    virtual void WriteAttribute(zcNode* node, const zcAttribute* attr, int index, int count);
    /// The value text, after tilde and entity expansion, with its inline markup.
    virtual void WriteAttributeValue(zcNode* node, const zcAttribute* attr, const zcStyle* style,
                                     std::wstring& value);
    virtual void WriteReferencesBegin(zcReferences* refs);
    virtual void WriteReferencesEnd(zcReferences* refs);
    /// Before the first and after the last entry of a section.
    virtual void WriteEntriesPre(zcLanguage* section);
    virtual void WriteEntriesPost(zcLanguage* section);
    /// Called by Init once the generator and options are set.
    virtual void InitFormattedExporter();

    // ---- driving ---------------------------------------------------------------------------
    /// Writes the section (its included entries); with `rows`, those rows in their order.
    /// False when cancelled through the progress or not initialised.
    bool Export(zcLanguage* section, std::vector<zcSortedEntry*>* rows = nullptr);
    /// Writes text (document text: the generator escapes it); with markup, "%b" etc. format.
    void Outs(const std::wstring& text, size_t len, bool markup);
    void Outs(const std::wstring& text, bool markup = false) { Outs(text, text.size(), markup); }
    /// Writes a stored value with inline markup and the highlights that carry a style and lie
    /// on (node, attribute; null for the text of a text or CDATA node).
    void OutsHighlighted(const zcNode* node, const zcAttribute* attr, const std::wstring& text);

    /// The style set to use (default: the document's current one).
    void SetStyles(zcStyles* styles) { m_pStyles = styles; }
    zcStyles* GetStyles() const { return m_pStyles; }
    /// The highlights to draw (null: none). The list is read again at each article, so it may
    /// change between two articles but not while one is written.
    void SetHighlights(std::vector<zsHighlight>* highlights)
    {
        m_pHighlights = highlights;
        m_bHighlightsIndexed = false;
    }
    /// Node IDs written collapsed (their first value only).
    void SetCollapse(const std::set<moID>& collapsed) { m_setCollapsed = collapsed; }
    /// Where problems go (not owned; null: dropped).
    void SetErrorCatcher(std::vector<zcError>* errors) { m_pErrors = errors; }
    /// Told once per entry; its Update returning false cancels the walk.
    void SetProgress(zcProgress* progress) { m_pProgress = progress; }
    zcOutputGenerator* GetOutputGenerator() const { return m_pGen; }
    const SExportOptions& GetOptions() const { return m_Options; }
    /// The target entry while a references node is written (null otherwise).
    zcEntry* GetCurrentReferenceTarget() const { return m_pRefTarget; }
    /// The title the header gets (default: the dictionary's name); set before Init.
    void SetTitle(const std::wstring& title) { m_sTitle = title; m_bTitleSet = true; }
    /// Entries written since Init.
    int GetNumWritten() const { return m_nWritten; }
    bool WasCancelled() const { return m_bCancelled; }

    /// The style of an element or attribute in the style set in use (null when none).
    const zcStyle* FindStyle(const zcElement* elem, const zcAttribute* attr = nullptr) const;
    /// The text the walk writes for an attribute value (lists by their item texts, numbering,
    /// homonym numbers, ...), before tilde and entity expansion; "" when nothing is written.
    std::wstring GetValueText(zcNode* node, const zcAttribute* attr) const;
    /// "[SmartStyle]element::attribute" of a modifier's reports.
    static std::wstring ModifierKey(zcNode* node, const zcAttribute* attr);

protected:
    void AddError(zcNode* node, const std::wstring& text);
    bool IsAttributeExcluded(zcNode* node, const zcAttribute* attr) const;
    bool IsElementHidden(zcNode* node) const;
    /// A copy of the style changed by its smart-style modifier for `node`; the style itself when
    /// it has none, the document is not trusted or the modifier failed.
    const zcStyle* ApplyModifier(const zcStyle* style, zcNode* node);
    std::wstring ExpandText(zcNode* node, const std::wstring& text) const;
    void WriteTextNodes(zcNode* node);
    void WriteTextNode(zcNode* node, zcNode* text);
    /// Mixed content: the text nodes and the children of the given element types, in the order
    /// they stand in the node (inline elements such as styling elements inside a text).
    void WriteMixedContent(zcNode* node, const std::vector<zcElement*>& inlineTypes);
    /// The value is shown exactly as stored (a plain text attribute, nothing expanded or replaced).
    bool IsShownVerbatim(zcNode* node, const zcAttribute* attr, const zcStyle* style,
                         const std::wstring& value) const;
    void WriteReferences(zcReferences* refs);
    /// Whether notes are written in the current section: its own choice when the options hold
    /// one, else bNotes.
    bool NotesShown() const;

    SExportOptions m_Options;
    zcOutputGenerator* m_pGen = nullptr;
    zcDocument* m_pDoc = nullptr;
    zcLanguage* m_pSection = nullptr;
    int m_nSectionIndex = -1;
    zcStyles* m_pStyles = nullptr;
    zcEntry* m_pEntry = nullptr;       ///< top entry being written
    zcEntry* m_pRefTarget = nullptr;
    std::vector<zsHighlight>* m_pHighlights = nullptr;
    /// The node-frame highlights of `node` (bFrameNode), in list order.
    std::vector<const zsHighlight*> NodeFrames(const zcNode* node) const;
    /// The highlights that carry a style and lie on `node`, in list order: looked up by node in
    /// an index of the list made when first needed in an article (a walk asks for every node).
    std::vector<const zsHighlight*> HighlightsOn(const zcNode* node) const;
    mutable std::vector<std::pair<const zcNode*, const zsHighlight*>> m_HighlightIndex;
    /// A bit per hash of the indexed nodes: most nodes of a walk carry no highlight and are
    /// told so without a search.
    mutable std::array<uint64_t, 16> m_HighlightFilter{};
    mutable bool m_bHighlightsIndexed = false;
    /// Whether the index holds a node frame: a comparison's highlights hold none, and its walk
    /// then asks no element for its frames.
    mutable bool m_bAnyNodeFrame = false;
    std::set<moID> m_setCollapsed;
    std::vector<zcError>* m_pErrors = nullptr;
    zcProgress* m_pProgress = nullptr;
    std::vector<std::unique_ptr<zcStyle>> m_apModified;  ///< styles made by modifiers (this entry's)
    std::set<std::wstring> m_setModifierFailures;       ///< "[SmartStyle]element::attribute" reported
    std::wstring m_sTitle;
    bool m_bTitleSet = false;
    bool m_bInitialized = false;
    bool m_bCancelled = false;
    int m_nWritten = 0;

private:
    zcOutStream* m_pOut = nullptr;
    std::unique_ptr<zcOutStream> m_pFile;
    bool m_bTrusted = false;
    bool m_bTrustChecked = false;
};

/// Runs `style`'s smart-style modifier for one node as the walk does, whatever the document's
/// trust (the caller decides that): on a copy of the style seen as gCurrentStyle, with
/// gCurrentNode, gCurrentEntry and gCurrentStyleAttribute set for the run and restored after.
/// Returns the copy as the modifier left it, also when the run failed (`error` then holds its
/// text, else ""); null for a style without a modifier.
std::unique_ptr<zcStyle> zRunStyleModifier(const zcStyle& style, zcNode* node, std::wstring& error);

/// The entries of every section that a walk with these options writes, in section order
/// (filter, incomplete entries and masks applied with the document's current style set).
std::vector<std::vector<zcEntry*>> zGetIncludedEntries(zcDocument* doc, const SExportOptions& options);
