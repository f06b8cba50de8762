// The formatted XML exporter ("exportxmlf"): each language section as an XML file that follows
// the current style set. Every element and attribute the formatted walk visits becomes an XML
// element (an attribute as "<element>.<attribute>"), the styles' surrounding texts are written
// around the tags, paragraph styles break lines and inline formatting becomes the eight
// formatting elements (Italic, AlwaysItalic, Bold, AlwaysBold, Underline, Superscript,
// Subscript, Strikeout).
//
// Contract:
// - The file is "<root>" ... "</root>", UTF-8, well-formed: every text is escaped (& < > ' "),
//   tag names pass zMakeValidXMLName, inline formats nest properly and close at the end of
//   their value. Pictures, sounds and videos leave no trace.
// - Formatting element names never equal a DTD element name (bumped: Italic1, Italic2, ...).
// - A node whose smart-style modifier changes its formatting gets a numbered variant of its tag
//   ("sense__2"); the numbering is per file.
// - Each file is written aside and renamed into place; the user's XSLT passes then run on it.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quendle/export/exportformatted.h"
#include "quendle/export/outputgenerator.h"
#include "quendle/model/style.h"

class zcDictionary;
class zcDTD;
class zcLanguage;
class zcProperties;

/// The formatting element names, in the order italic, always-italic, bold, always-bold,
/// underline, superscript, subscript, strikeout.
using zsXMLFNames = std::array<std::wstring, 8>;
/// The default names made different from every element name of the DTD (null: the defaults).
/// A name equal to an element name B<n> (or B) becomes B<n+1> (B1), until none is equal.
zsXMLFNames zXMLFFormattingNames(const zcDTD* dtd);

/// "/Exporters/XMLFormatted": the entry-ID and reference-target attribute names (empty: none),
/// made valid XML names.
struct zsXMLFSettings
{
    std::wstring sEntryIDAttribute;
    std::wstring sReferenceTargetAttribute;
};
zsXMLFSettings zXMLFSettings(const zcProperties& options);

/// Writes tags and escaped text; inline formats become the formatting elements.
class CXMLFGenerator : public zcOutputGenerator
{
public:
    explicit CXMLFGenerator(const zsXMLFNames& names);
    ~CXMLFGenerator() override;

    void WriteHeader(const std::wstring& title) override;
    void WriteFooter() override;
    void BeginRTL() override {}
    void EndRTL() override {}
    void WriteImageFile(const std::wstring& name) override {}
    void WriteSoundFile(const std::wstring& name, const std::wstring& label) override {}
    void WriteVideoFile(const std::wstring& name) override {}
    void WriteHyperlink(const std::wstring& text) override { WriteStr(text); }
    /// A line feed before a paragraph, except at the start of an entry.
    void ParagraphBegin(const zcStyle* style) override;
    /// A line feed after a paragraph.
    void ParagraphEnd(const zcStyle* style) override;
    /// "%n" inside a value: a line feed.
    void ParagraphB() override;
    void ArticleEnd(zcEntry* entry) override;
    /// Escaped text.
    void WriteStr(std::wstring_view text) override;
    void BeginInline(zeInlineFormat format) override;
    void EndInline(zeInlineFormat format) override;

    /// "<name>" or, with an attribute, "<name attribute='value'>"; "</name>".
    void OpenTag(const std::wstring& name, const std::wstring& attribute = {}, unsigned long value = 0);
    void CloseTag(const std::wstring& name);

private:
    const std::wstring& Name(zeInlineFormat format) const;

    zsXMLFNames m_asNames;
    bool m_bLineStart = true;
};

/// The walk with every element and attribute written as an element.
class CXMLF : public zcExportFormatted
{
public:
    explicit CXMLF(const zsXMLFSettings& settings);
    ~CXMLF() override;

    void BeginElement(zcNode* node, const zcStyle* style) override;
    void EndElement(zcNode* node, const zcStyle* style) override;
    void BeginAttribute(zcNode* node, zcElement* elem, const zcAttribute* attr, const zcStyle* style,
                        const std::wstring& value) override;
    void EndAttribute(zcNode* node, zcElement* elem, const zcAttribute* attr, const zcStyle* style) override;

    /// The tag name with its variant suffix: unchanged without a modifier or with the base
    /// style's formatting, else "__<n>", n the style's 1-based place among the name's variants.
    std::wstring NameStyleVariant(const std::wstring& name, const zcStyle* style, const zcStyle* base);

private:
    CXMLFGenerator& Gen() const;
    void Text(const std::wstring& text);

    zsXMLFSettings m_Settings;
    std::map<std::wstring, std::vector<std::unique_ptr<zcStyle>>> m_Variants;
    std::vector<std::wstring> m_asOpen;  ///< tag names of the open elements and attributes
};

/// Writes one section to `path` (aside, then renamed). False when the file cannot be written;
/// `error` then says which path.
bool zExportSectionXMLF(zcDocument* doc, zcLanguage* section, const std::wstring& path,
                        const SExportOptions& options, const zsXMLFNames& names, const zsXMLFSettings& settings,
                        std::wstring* error = nullptr);

/// "<dictionary> - <section>.xml" when both have names, else "<section number>.xml" (1-based),
/// made a valid file name.
std::wstring zXMLFDefaultFileName(zcDictionary* dict, zcLanguage* section, int index);


/// The registered export procedure (`extra` a zsExportRequest). Attended (no target) it asks
/// for each non-empty section's file (zsXMLExportDialogs); with a target the first section goes there and the others
/// beside it as "<section name>.xml". 1 done (or nothing to export), 0 cancelled, -1 a file could
/// not be written (the request's error list, when given, says which).
int Export_XMLF(zcDocument* doc, const SExportOptions& options, void* extra);

extern const wchar_t* const XMLFEXPORTER_GUID;
