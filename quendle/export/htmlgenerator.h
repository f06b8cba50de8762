#pragma once
// zcHTMLGenerator: HTML5 (UTF-8) output of the formatted walk, for the exporters and for the
// program's entry views. The style set becomes CSS, one class per style ("zs<index>" for its
// character formatting, "zs<index>-p" for a paragraph style's block).
//
// Safety contract: every text from a document, a setting or a catalogue is escaped (text and
// attribute values); colours reach the CSS only when they are six hex digits; font names are
// CSS-escaped; a style's own CSS text is reduced to plain declarations; a hyperlink or media
// value becomes an href/src only when zIsSafeLinkURL accepts it (otherwise it is written as
// text); the generator writes no script. Command links (entry links, entrylinks.h) are made only from
// node IDs, and only when internal links are switched on, so no document text can produce one.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "quendle/export/outputgenerator.h"
#include "quendle/model/border.h"

class zcStyles;

class zcHTMLGenerator : public zcOutputGenerator
{
public:
    zcHTMLGenerator();

    // ---- slots -----------------------------------------------------------------------------
    void InitGenerator(zcOutStream* out) override;
    void WriteHeader(const std::wstring& title) override;
    void WriteFooter() override;
    void BeginRTL() override { OutStrA("<span dir=\"rtl\">"); }
    void EndRTL() override { OutStrA("</span>"); }
    void BeginLTR() override { OutStrA("<span dir=\"ltr\">"); }
    void EndLTR() override { OutStrA("</span>"); }
    void BeginHyperlinkAttr(zcNode* node, const zcAttribute* attr, bool clickable,
                            const std::wstring& url) override;
    void EndHyperlinkAttr(zcNode* node, const zcAttribute* attr) override;
    void BeginHyperlink(zcEntry* target, bool clickable, zcReferences* refs) override;
    void EndHyperlink() override;
    void WriteImageFile(const std::wstring& name) override;
    void WriteSoundFile(const std::wstring& name, const std::wstring& label) override;
    void WriteVideoFile(const std::wstring& name) override;
    void WriteEmbedCode(const std::wstring& code) override { WriteStr(code); }
    void WriteAnchorPoint(zcNode* node) override;
    void ParagraphBegin(const zcStyle* style) override;
    void ParagraphEnd(const zcStyle* style) override;
    void ParagraphB() override { OutStrA("<br>"); }
    void TableB(const zcStyle* style) override { OutStrA("<table>"); }
    void RowB(const zcStyle* style) override { OutStrA("<tr>"); }
    void ColB(const zcStyle* style) override { OutStrA("<td>"); }
    void TableHeaderRowB() override { OutStrA("<tr>"); }
    void TableHeading(const std::wstring& text) override;
    void TableHeaderRowE() override { OutStrA("</tr>"); }
    void ColE() override { OutStrA("</td>"); }
    void RowE() override { OutStrA("</tr>"); }
    void TableE() override { OutStrA("</table>"); }
    void ArticleBegin(zcEntry* entry) override;
    void ArticleEnd(zcEntry* entry) override;
    void BeginStyle(const zcStyle* style, bool attribute) override;
    void EndStyle(const zcStyle* style, bool attribute) override;
    void BeginElement(zcNode* node, const zcStyle* style) override;
    void EndElement(zcNode* node, const zcStyle* style) override;
    void BeginValue(zcNode* node, const zcAttribute* attr, zcNode* text, bool verbatim) override;
    void EndValue() override;
    void WriteStr(std::wstring_view text) override;
    void BeginInline(zeInlineFormat format) override;
    void EndInline(zeInlineFormat format) override;
    /// A span with the highlight's colours and borders (colours that are not six hexadecimal
    /// digits are left out); its before- and after-texts escaped inside.
    void BeginHighlight(const zsHighlight& highlight, bool first) override;
    void EndHighlight(const zsHighlight& highlight, bool last) override;

    // ---- settings --------------------------------------------------------------------------
    /// The style set whose classes the output uses (and GenerateCSS writes into the header).
    void SetStyles(const zcStyles* styles);
    /// One rule per style of the set, plus the page and entry rules.
    static std::string GenerateCSS(const zcStyles* styles);
    /// Folders (or addresses) put before image and sound file names; "" = as stored.
    void SetBasePath(const std::wstring& path) { m_sBasePath = path; }
    void SetSoundPath(const std::wstring& path) { m_sSoundPath = path; }
    /// The href of a link to an entry; "" means the target is not in the output (no link).
    /// Default: "#e<id>" (or the entry link of entrylinks.h with internal links).
    void SetEntryLinker(std::function<std::string(zcEntry*)> linker) { m_fnLinker = std::move(linker); }
    /// Links to entries as the program's command links, for its own views (whose pages then carry
    /// no "e<id>" anchors: an entry may be shown more than once on them).
    void SetInternalLinks(bool on) { m_bInternalLinks = on; }
    /// Whole pages (doctype, head with CSS, body); off: the body's content only.
    void SetFullPage(bool on) { m_bFullPage = on; }
    /// A page template: the text before and after the content (the user's own markup).
    void SetTemplate(const std::string& before, const std::string& after);
    /// Style classes (true) or inline style attributes (false).
    void SetUseCSS(bool on) { m_bUseCSS = on; }
    void SetSimpleView(bool on) { m_bSimpleView = on; }
    void SetShowWhitespace(bool on) { m_bShowWhitespace = on; }
    /// Edit mode: element spans carry the page IDs "e<entry>-<node>" (class
    /// editinpreviewelemmarker) and an empty end marker "e<entry>-<node>end" (class
    /// editinpreviewelemmarkerend); a cross-reference node's span is "ref<entry>-<node>", without
    /// end marker; each value is a span with the page ID
    /// "a<entry>-<node>_<attribute>" or "t<entry>-<parent>_<child index>", editable
    /// (contenteditable, class zEditValue) when it is shown verbatim, else class zReadOnlyValue.
    void SetEditMode(bool on) { m_bEditMode = on; }
    void SetNewAudioTags(bool on, bool controls = true, bool noDownload = true);
    /// Off: media named by an address with a scheme (http, https) are not loaded; each is shown
    /// as a placeholder span (class zRemoteMedia) with its address as text. On by default.
    void SetRemoteMedia(bool on) { m_bRemoteMedia = on; }
    void SetAlwaysOutputClassNames(bool on) { m_bAlwaysClassNames = on; }
    /// Extra markup for the head (already safe: made by the exporter, not from the document).
    void SetHeadExtra(const std::string& html) { m_sHeadExtra = html; }

private:
    std::string ClassOf(const zcStyle* style) const;
    std::string MediaURL(const std::wstring& folder, const std::wstring& name) const;
    /// True (and the placeholder written) when `name` is an address that may not be loaded.
    bool WriteRemoteMediaPlaceholder(const std::wstring& name);

    const zcStyles* m_pStyles = nullptr;
    std::map<const zcStyle*, unsigned> m_mapIndex;
    std::wstring m_sBasePath, m_sSoundPath;
    std::function<std::string(zcEntry*)> m_fnLinker;
    std::string m_sTemplateBefore, m_sTemplateAfter, m_sHeadExtra;
    bool m_bHasTemplate = false;
    bool m_bInternalLinks = false;
    bool m_bFullPage = true;
    bool m_bUseCSS = true;
    bool m_bSimpleView = false;
    bool m_bShowWhitespace = false;
    bool m_bEditMode = false;
    bool m_bRemoteMedia = true;
    bool m_bAudioTag = true, m_bAudioControls = true, m_bAudioNoDownload = true;
    bool m_bAlwaysClassNames = false;
    zcEntry* m_pArticle = nullptr;
    std::vector<bool> m_abLinkOpen;  ///< per open hyperlink: whether an <a> was written
    std::vector<bool> m_abSpanOpen;  ///< per open style: whether a <span> was written
    std::vector<bool> m_abValueOpen;  ///< per open value: whether a <span> was written
    std::string m_sHighlightOpen;  ///< BeginHighlight's opening of the last look it drew
    /// What that opening was made from: a comparison frames every differing value alike, and
    /// an opening of the same look is written again as it is.
    struct zsHighlightLook
    {
        std::wstring sColourF, sColourB;
        zcBorder top, right, bottom, left;
    };
    zsHighlightLook m_HighlightLook;
    bool m_bHighlightLookKept = false;
};
