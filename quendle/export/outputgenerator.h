#pragma once
// zcOutputGenerator: the target format of a formatted export. The walk (zcExportFormatted)
// decides what is written and in which order; the generator turns each step into its format
// (plain text, HTML, RTF, ...). The base writes nothing but the text it is given, unchanged,
// so a generator overrides only the steps its format marks.
//
// Contract:
// - Every text handed to WriteStr is document, setting or catalogue text: a generator escapes
//   it for its format. Only the generator itself writes markup (OutStrA).
// - Begin/End calls come in properly nested pairs from the walk.
// - Nothing here throws.
#include <string>
#include <string_view>
#include <vector>

class zcDocument;
class zcEntry;
class zcNode;
class zcAttribute;
class zcStyle;
class zcOutStream;
class zcReferences;
struct zsHighlight;

/// Inline formatting of field values ("%b" bold, "%i" italic, "%u" underline, "%k"
/// strike-through, "%r" superscript, "%l" subscript, "%I" always-italic, "%B" always-bold).
/// The always- forms are italic and bold that a format may keep apart from the plain ones;
/// generators without that distinction show them as italic and bold.
enum zeInlineFormat { zINLINE_BOLD = 0, zINLINE_ITALIC, zINLINE_UNDERLINE, zINLINE_STRIKE,
                      zINLINE_SUPERSCRIPT, zINLINE_SUBSCRIPT, zINLINE_ALWAYS_ITALIC, zINLINE_ALWAYS_BOLD,
                      zINLINE_COUNT };

class zcOutputGenerator
{
public:
    zcOutputGenerator() = default;
    virtual ~zcOutputGenerator() = default;
    zcOutputGenerator(const zcOutputGenerator&) = delete;
    zcOutputGenerator& operator=(const zcOutputGenerator&) = delete;

    // ---- virtual slots, in slot order ------------------------------------------------------
    /// Binds the generator to the stream it writes to (not owned) and resets its state.
    virtual void InitGenerator(zcOutStream* out);
    virtual void SetDoc(zcDocument* doc) { m_pDoc = doc; }
    virtual void SetStream(zcOutStream* out) { m_pOut = out; }
    /// The start of a file and its end (title: the document's or section's name).
    virtual void WriteHeader(const std::wstring& title) {}
    /// True when PostWriteHeader must run after the first section's header.
    virtual bool DoesPostWriteHeader() { return false; }
    virtual void PostWriteHeader() {}
    virtual void WriteFooter() {}
    /// Direction runs of right-to-left and left-to-right text.
    virtual void BeginRTL() {}
    virtual void EndRTL() {}
    virtual void BeginLTR() {}
    virtual void EndLTR() {}
    /// A hyperlink attribute's value (`url` as stored in the document); the walk writes its
    /// text between the two calls.
    virtual void BeginHyperlinkAttr(zcNode* node, const zcAttribute* attr, bool clickable,
                                    const std::wstring& url) {}
    virtual void EndHyperlinkAttr(zcNode* node, const zcAttribute* attr) {}
    /// A link to another entry (a cross-reference target); the target's text follows.
    virtual void BeginHyperlink(zcEntry* target, bool clickable, zcReferences* refs) {}
    virtual void EndHyperlink() {}
    /// Media fields: the file name as stored (relative to the document's folders).
    virtual void WriteImageFile(const std::wstring& name) {}
    virtual void WriteSoundFile(const std::wstring& name, const std::wstring& label) {}
    virtual void WriteVideoFile(const std::wstring& name) {}
    virtual void WriteEmbedCode(const std::wstring& code) {}
    virtual void WriteHyperlinkB(const std::wstring& url) {}
    /// A link text written as text.
    virtual void WriteHyperlink(const std::wstring& text) { WriteStr(text); }
    virtual void WriteHyperlinkE() {}
    /// Between two targets of a cross-reference.
    virtual void WriteReferenceSeparator() { WriteStr(L", "); }
    /// A point other entries can link to (the entry's anchor).
    virtual void WriteAnchorPoint(zcNode* node) {}
    /// A paragraph style's block around an element or attribute.
    virtual void ParagraphBegin(const zcStyle* style) {}
    virtual void ParagraphEnd(const zcStyle* style) {}
    /// A line break between paragraphs inside a value ("%n").
    virtual void ParagraphB() {}
    virtual void ParagraphE() {}
    /// Table roles of styles.
    virtual void TableB(const zcStyle* style) {}
    virtual void RowB(const zcStyle* style) {}
    virtual void ColB(const zcStyle* style) {}
    virtual void TableHeaderRowB() {}
    virtual void TableHeading(const std::wstring& text) { WriteStr(text); }
    virtual void TableHeaderRowE() {}
    virtual void ColE() {}
    virtual void RowE() {}
    virtual void TableE() {}
    /// One entry.
    virtual void ArticleBegin(zcEntry* entry) {}
    virtual void ArticleEnd(zcEntry* entry) {}
    /// Character formatting of an element or attribute style; `attribute` tells which.
    virtual void BeginStyle(const zcStyle* style, bool attribute) {}
    virtual void EndStyle(const zcStyle* style, bool attribute) {}
    /// Around the style's surrounding texts (before/after, inside/outside).
    virtual void BeginStyleBeforeI(const zcStyle* style) {}
    virtual void EndStyleBeforeI(const zcStyle* style) {}
    virtual void BeginStyleBeforeO(const zcStyle* style) {}
    virtual void EndStyleBeforeO(const zcStyle* style) {}
    virtual void BeginStyleAfterI(const zcStyle* style) {}
    virtual void EndStyleAfterI(const zcStyle* style) {}
    virtual void BeginStyleAfterO(const zcStyle* style) {}
    virtual void EndStyleAfterO(const zcStyle* style) {}
    /// An element node and its end.
    virtual void BeginElement(zcNode* node, const zcStyle* style) {}
    virtual void EndElement(zcNode* node, const zcStyle* style) {}
    /// Around the text chunks of one value.
    virtual void BeginChunks() {}
    virtual void EndChunks() {}
    /// Around one stored value as the walk shows it: an attribute value of `node` (`attr` given,
    /// `text` null) or the text node `text`, a child of `node` (`attr` null). `verbatim`: what is
    /// shown is exactly the stored text with its inline markup (no expansion, override, list or
    /// number display), so an editor may take the shown text back as the value.
    virtual void BeginValue(zcNode* node, const zcAttribute* attr, zcNode* text, bool verbatim) {}
    virtual void EndValue() {}
    /// Text: escaped for the format by the generator. The base writes it as UTF-8.
    virtual void WriteStr(std::wstring_view text);

    // ---- after the slots ------------------------------------------------------------------
    /// Inline formatting switched on and off inside a value.
    virtual void BeginInline(zeInlineFormat format) {}
    virtual void EndInline(zeInlineFormat format) {}
    /// A highlighted range of a value starts or (re)opens; `first` at its real start (where
    /// its before-text belongs). Ranges are reopened around nested markup, so pairs nest.
    virtual void BeginHighlight(const zsHighlight& highlight, bool first) {}
    /// The range ends or closes for a moment; `last` at its real end (its after-text).
    virtual void EndHighlight(const zsHighlight& highlight, bool last) {}
    /// Markup or raw bytes of the format, UTF-8, unescaped.
    void OutStrA(const char* utf8);
    void OutStrA(std::string_view utf8);

    zcDocument* GetDoc() const { return m_pDoc; }
    zcOutStream* GetStream() const { return m_pOut; }

protected:
    zcDocument* m_pDoc = nullptr;
    zcOutStream* m_pOut = nullptr;
};

/// Writes a value with inline markup through the generator: "%b" "%i" "%u" "%k" "%r" "%l" "%I" "%B"
/// switch their format on and off (each run is closed at the end of the value), "%n" is a
/// paragraph break, "%%" a percent sign; a "%" before any other character stays as written.
void zWriteMarkedUpText(zcOutputGenerator& gen, std::wstring_view text);
/// The same with highlighted ranges (positions in `text` as given, markup counted): each range
/// is opened and closed through the generator's BeginHighlight/EndHighlight, nested properly
/// with the inline formats and with overlapping ranges. Ranges outside the text are clipped;
/// empty ones are left out.
void zWriteMarkedUpText(zcOutputGenerator& gen, std::wstring_view text,
                        const std::vector<const zsHighlight*>& highlights);
/// The value without its inline markup ("%%" gives "%", "%n" a line feed).
std::wstring zStripInlineMarkup(std::wstring_view text);
