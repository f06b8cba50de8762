/*
 * Turns one language section into rows of comma-separated fields. The driver chooses the section
 * and passes it to zExportSectionCSV, which holds the document's read lock while CCSV walks the
 * entries. CCSV turns styled paragraphs into row starts and ends and sends values to
 * CCSVGenerator, which writes the separators. The field count and open-row flag kept there decide
 * where commas and line feeds go.
 */
#include "editor/formats/csvexport.h"

#include "quendle/base/debug.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/escape.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

const wchar_t* const CSVEXPORTER_GUID = L"{A5435A3E-15DD-404E-8B52-C10BE63226DC}";

CCSVGenerator::CCSVGenerator()
{
    zDebugContextEnter(L"CSVGen");
}

CCSVGenerator::~CCSVGenerator()
{
    zDebugContextLeave(L"CSVGen");
}

void CCSVGenerator::ParagraphBegin(const zcStyle*)
{
    // With the count at zero, the next field is written without a comma before it.
    m_nFieldCount = 0;
}

void CCSVGenerator::ParagraphEnd(const zcStyle*)
{
    OutStrA("\n");
    // Clearing the flag here keeps ArticleEnd from adding a second line feed after a row that its
    // paragraph already ended.
    m_bRowOpen = false;
}

void CCSVGenerator::ArticleBegin(zcEntry*)
{
    if (m_bRowOpen)
        ParagraphEnd(nullptr);
    m_nFieldCount = 0;
}

void CCSVGenerator::ArticleEnd(zcEntry*)
{
    if (m_bRowOpen)
        ParagraphEnd(nullptr);
}

void CCSVGenerator::WriteStr(std::wstring_view text)
{
    m_bRowOpen = true;
    // The comma goes before a field, from the second on, and empty fields count too: "a", "" and
    // "c" give a,,c.
    if (++m_nFieldCount >= 2)
        OutStrA(",");
    if (!text.empty())
        OutStrA(zToUTF8(zEscapeCSVString(text)));
}

// Elements and attributes open and close rows where their style makes paragraphs, and write no
// text of their own.
void CCSV::BeginElement(zcNode* node, const zcStyle* style)
{
    m_pGen->BeginElement(node, style);
    if (style && style->bParagraph)
        m_pGen->ParagraphBegin(style);
}

void CCSV::EndElement(zcNode* node, const zcStyle* style)
{
    if (style && style->bParagraph)
        m_pGen->ParagraphEnd(style);
    m_pGen->EndElement(node, style);
}

void CCSV::BeginAttribute(zcNode*, zcElement*, const zcAttribute*, const zcStyle* style, const std::wstring&)
{
    if (style && style->bParagraph)
        m_pGen->ParagraphBegin(style);
}

void CCSV::EndAttribute(zcNode*, zcElement*, const zcAttribute*, const zcStyle* style)
{
    if (style && style->bParagraph)
        m_pGen->ParagraphEnd(style);
}

// The formatted walk writes nothing for an attribute without a value: here it is an empty field.
// The entry's incomplete mark, which no export shows, is no column.
void CCSV::WriteAttribute(zcNode* node, const zcAttribute* attr, int index, int count)
{
    // This test comes before the one for empty values, since an unset mark would otherwise add an
    // empty field and shift the columns after it.
    if (zIsEntryNode(node) && attr && attr->GetID() == ATTRID_ENTRY_INCOMPLETE)
        return;
    // An excluded attribute gets no field here; it goes on to the base walk like one with a value.
    if (!IsAttributeExcluded(node, attr) && GetValueText(node, attr).empty()) {
        m_pGen->WriteStr(L"");
        return;
    }
    zcExportFormatted::WriteAttribute(node, attr, index, count);
}

void CCSV::WriteAttributeValue(zcNode*, const zcAttribute*, const zcStyle*, std::wstring& value)
{
    if (value.empty())
        m_pGen->WriteStr(L"");
    else
        Outs(value, value.size(), false);
}

CExporterCSV::CExporterCSV()
{
    zDebugContextEnter(L"ExpCSV");
}

CExporterCSV::~CExporterCSV()
{
    zDebugContextLeave(L"ExpCSV");
}

int CExporterCSV::OpenDatasource(const std::wstring&)
{
    return 1;
}

std::wstring CExporterCSV::GetDatasource() const
{
    return m_sPath;
}

int CExporterCSV::ExportDictionary(const std::wstring& path, const SExportOptions& options, zcProgress* progress)
{
    m_sPath = path;
    zcDocument* doc = GetDoc();
    SExportOptions withProgress = options;
    // A progress object passed as argument takes precedence over the one in the options, which are
    // const and therefore copied.
    if (progress)
        withProgress.pProgress = progress;
    // Without a document or dictionary the section is null, which zExportSectionCSV refuses,
    // giving -1.
    return zExportSectionCSV(doc, zCSVExportSection(doc), path, withProgress) ? 0 : -1;
}

bool zExportSectionCSV(zcDocument* doc, zcLanguage* section, const std::wstring& path, const SExportOptions& options)
{
    if (!doc || !section || path.empty())
        return false;
    zcDocumentReadLock lock(doc);
    // Declared before the walk that keeps a pointer to it, so it is destroyed after the walk.
    CCSVGenerator gen;
    gen.SetDoc(doc);
    CCSV csv;
    csv.SetTitle(L"");
    csv.SetProgress(options.pProgress);
    if (!csv.Init(path, options, &gen) || !csv.IsInitialized())
        return false;
    csv.Export(section);
    return csv.Done();
}

zcLanguage* zCSVExportSection(zcDocument* doc)
{
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    if (!dict || dict->GetNumLanguages() < 1)
        return nullptr;
    int selected = 0;
    if (auto* context = dynamic_cast<zcZedraAppContext*>(zApp())) {
        const int index = context->nSelectedSection;
        // The selection is first an index into the context's section list, matched by pointer: if
        // item 0 there points to the dictionary's language 1, language 1 is returned.
        if (index >= 0 && index < (int)context->aSections.size())
            for (int s = 0; s < dict->GetNumLanguages(); ++s)
                if (dict->GetLanguage(s) == context->aSections[(size_t)index].pLanguage)
                    return dict->GetLanguage(s);
        // Without a match the same number is taken as an index into the dictionary; out of range,
        // such as -1, it leaves section 0.
        if (index >= 0 && index < dict->GetNumLanguages())
            selected = index;
    }
    return dict->GetLanguage(selected);
}

std::wstring zCSVExportDefaultName(zcDictionary* dict, zcLanguage* section)
{
    // Null and empty names are treated alike, so a missing dictionary and section give "(Unnamed)
    // - (Unnamed).csv" before the file name is made valid.
    auto named = [](const wchar_t* name) { return name && *name ? std::wstring(name) : std::wstring(L"(Unnamed)"); };
    std::wstring name = named(dict ? dict->GetDatabaseName() : nullptr) + L" - " +
                        named(section ? section->GetName() : nullptr) + L".csv";
    return zMakeValidFilename(name);
}

zcIO* AllocateIO_ExportCSV()
{
    return new CExporterCSV;
}

bool zRegisterCSVExporter(zcIORegistry* registry, const std::wstring& caption, IO_SELECTDATASOURCE select)
{
    if (!registry)
        return false;
    return registry->RegisterIO(zStringToGUID(CSVEXPORTER_GUID), IOFLAG_EXPORT, L"exportcsv", caption.c_str(),
                                &AllocateIO_ExportCSV, select);
}
