#pragma once
// zcRTFGenerator: RTF 1.x output of the formatted walk, for word processors. The style set's
// fonts, sizes, switches, colours (zsRTFOptions::bColors), indents, spacing, alignment and
// borders become RTF character and paragraph formatting; each entry is a paragraph.
//
// Text contract: printable ASCII is written as is with "\", "{" and "}" escaped; every other
// character is written as "\uN?" per UTF-16 unit, N the unit as a signed 16-bit number (so a
// character outside the BMP is a surrogate pair of two such words); control characters other
// than tab and line feed are dropped. Font names and link targets are escaped the same way.
// The running header shows the first and last headword of each page through STYLEREF fields
// on the character style "Headword", which the headword field (element and attribute ID of the
// options) carries.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "quendle/export/exportrecords.h"
#include "quendle/export/outputgenerator.h"

class zcStyles;

class zcRTFGenerator : public zcOutputGenerator
{
public:
    explicit zcRTFGenerator(const zsRTFOptions& options = {});

    void InitGenerator(zcOutStream* out) override;
    void WriteHeader(const std::wstring& title) override;
    void WriteFooter() override;
    void BeginRTL() override;
    void EndRTL() override;
    void BeginLTR() override;
    void EndLTR() override;
    void BeginHyperlinkAttr(zcNode* node, const zcAttribute* attr, bool clickable,
                            const std::wstring& url) override;
    void EndHyperlinkAttr(zcNode* node, const zcAttribute* attr) override;
    void BeginHyperlink(zcEntry* target, bool clickable, zcReferences* refs) override;
    void EndHyperlink() override;
    void WriteSoundFile(const std::wstring& name, const std::wstring& label) override;
    void WriteAnchorPoint(zcNode* node) override;
    void ParagraphBegin(const zcStyle* style) override;
    void ParagraphEnd(const zcStyle* style) override;
    void ParagraphB() override { OutStrA("\\line "); }
    void ColE() override { OutStrA("\\tab "); }
    void RowE() override { OutStrA("\\line "); }
    void ArticleBegin(zcEntry* entry) override;
    void ArticleEnd(zcEntry* entry) override;
    void BeginStyle(const zcStyle* style, bool attribute) override;
    void EndStyle(const zcStyle* style, bool attribute) override;
    void WriteStr(std::wstring_view text) override;
    void BeginInline(zeInlineFormat format) override;
    void EndInline(zeInlineFormat format) override;

    /// The style set whose fonts and colours the header declares.
    void SetStyles(const zcStyles* styles);
    /// Where a link to an entry goes when the export is split into several files: false when the
    /// target is not in the output (no link); otherwise `file` is the relative address of the
    /// target's file ("" = this file). Default: every target is in this file.
    void SetEntryLinker(std::function<bool(zcEntry*, std::string& file)> linker) { m_fnLinker = std::move(linker); }
    /// A heading paragraph (a section's name).
    void WriteHeading(const std::wstring& text);
    /// Text escaped as RTF (see the contract above).
    static std::string EscapeText(std::wstring_view text);

private:
    std::string CharFormat(const zcStyle& style) const;
    std::string ParaFormat(const zcStyle* style) const;
    int ColourIndex(const std::wstring& colour) const;
    void Content();

    zsRTFOptions m_Options;
    const zcStyles* m_pStyles = nullptr;
    std::map<std::wstring, int> m_mapFonts;    ///< font name -> \f index
    std::map<std::wstring, int> m_mapColours;  ///< RRGGBB (upper case) -> \cf index
    std::map<const zcStyle*, int> m_mapParaStyles;  ///< paragraph style -> \s index
    std::vector<const zcStyle*> m_apParagraphs;     ///< open paragraph styles
    std::vector<bool> m_abLinkOpen;
    std::function<bool(zcEntry*, std::string&)> m_fnLinker;
    bool m_bParaHasContent = false;
};
