// The CSV export driver ("exportcsv"): the selected language section written as one
// comma-separated UTF-8 file by the formatted walk. A paragraph of the formatted output is a
// row, and so is an entry whose style set gives it no paragraph; every text the walk writes is
// a field.
//
// Contract: no byte-order mark, no header row, a line feed after every row. Each field goes
// through zEscapeCSVString: a value holding a comma, a double quote, a line break or leading or
// trailing blanks is quoted, quotes doubled, so that spreadsheets and our CSV importer read
// every row back with its fields; the text itself is written as it is. Each attribute the style
// set shows is a field, an empty field when it has no value, so that its column keeps its place
// from row to row (the entry's incomplete mark, which no export shows, is none). Group and style
// decorations (also the texts before and after elements and attributes), media fields and
// direction marks write nothing. The file is written aside and renamed into place: a failed export leaves an existing
// file as it was.
#pragma once

#include <string>

#include "quendle/export/exportformatted.h"
#include "quendle/export/outputgenerator.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"

class zcDictionary;

/// The output generator: fields per WriteStr, rows per paragraph.
class CCSVGenerator : public zcOutputGenerator
{
public:
    CCSVGenerator();
    ~CCSVGenerator() override;

    void WriteHeader(const std::wstring& title) override {}
    void WriteFooter() override {}
    void BeginRTL() override {}
    void EndRTL() override {}
    void WriteImageFile(const std::wstring& name) override {}
    void WriteSoundFile(const std::wstring& name, const std::wstring& label) override {}
    void WriteVideoFile(const std::wstring& name) override {}
    void WriteHyperlink(const std::wstring& text) override { WriteStr(text); }
    void ParagraphBegin(const zcStyle* style) override;
    void ParagraphEnd(const zcStyle* style) override;
    /// An entry starts a row and ends the row it left open: a style set without paragraphs
    /// still gives a row per entry.
    void ArticleBegin(zcEntry* entry) override;
    void ArticleEnd(zcEntry* entry) override;
    void WriteStr(std::wstring_view text) override;

private:
    int m_nFieldCount = 0;
    bool m_bRowOpen = false;  ///< a field was written since the last line feed
};

/// The formatted walk with group and style decorations silenced (the texts before and after
/// elements and attributes too: they are no values) and empty values kept as fields, so that
/// each attribute the style set shows keeps its column.
class CCSV : public zcExportFormatted
{
public:
    void BeginGroup(zcNode* first, const zcStyle* style) override {}
    void InGroup(zcNode* node, const zcStyle* style) override {}
    void EndGroup(zcNode* last, const zcStyle* style) override {}
    void StyleBegin(const zcStyle* style, bool attribute) override {}
    void StyleEnd(const zcStyle* style, bool attribute) override {}
    void BeginElement(zcNode* node, const zcStyle* style) override;
    void EndElement(zcNode* node, const zcStyle* style) override;
    void BeginAttribute(zcNode* node, zcElement* elem, const zcAttribute* attr, const zcStyle* style,
                        const std::wstring& value) override;
    void EndAttribute(zcNode* node, zcElement* elem, const zcAttribute* attr, const zcStyle* style) override;
    void WriteAttribute(zcNode* node, const zcAttribute* attr, int index, int count) override;
    void WriteAttributeValue(zcNode* node, const zcAttribute* attr, const zcStyle* style,
                             std::wstring& value) override;
};

/// The storage driver. It never loads; ExportDictionary writes the selected section.
class CExporterCSV : public zcIO
{
public:
    CExporterCSV();
    ~CExporterCSV() override;

    /// Only accepts (1); the path comes with ExportDictionary.
    int OpenDatasource(const std::wstring& datasource) override;
    /// The path of the last export.
    std::wstring GetDatasource() const override;
    /// 0 when the section was written; -1 without a document or section, or when the file could
    /// not be written.
    int ExportDictionary(const std::wstring& path, const SExportOptions& options,
                         zcProgress* progress = nullptr) override;

private:
    std::wstring m_sPath;
};

/// Writes `section` of `doc` as CSV to `path` (the driver's work). False when the file could not
/// be written.
bool zExportSectionCSV(zcDocument* doc, zcLanguage* section, const std::wstring& path,
                       const SExportOptions& options);

/// The section the editor has selected (the application context's selected section), the
/// first one when none is; null without a dictionary.
zcLanguage* zCSVExportSection(zcDocument* doc);

/// "<dictionary name> - <section name>.csv" made a valid file name; "(Unnamed)" stands for an
/// empty name.
std::wstring zCSVExportDefaultName(zcDictionary* dict, zcLanguage* section);

zcIO* AllocateIO_ExportCSV();

/// Registers the driver: GUID {A5435A3E-15DD-404E-8B52-C10BE63226DC}, flags IOFLAG_EXPORT, tag
/// "exportcsv", under the caption and with the file selector given. False when refused.
bool zRegisterCSVExporter(zcIORegistry* registry, const std::wstring& caption,
                          IO_SELECTDATASOURCE select = nullptr);
extern const wchar_t* const CSVEXPORTER_GUID;
