/*
 * Drives one CSV import through state kept in the driver between calls. PrepareLoad collects the
 * settings, counts the records and sets m_bPrepared; LoadMerge consumes that flag, feeds each
 * record to csvProcessLine and gathers the results in m_Row; FinishLoad turns those results into
 * events and a summary. LoadDictionary is the path for a new document: it makes sure there is a
 * dictionary and a target section, then hands over to LoadMerge. The windows come from a factory
 * that is asked once, when a driver is constructed.
 */
#include "editor/formats/csvimporter.h"

#include <algorithm>
#include <vector>

#include "editor/formats/csvreader.h"

#include <string>
#include <utility>

#include "Shared/editing/importhelpers.h"
#include "Shared/localisation/translate.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/numbering.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/encoding.h"
#include "quendle/text/format.h"
#include "quendle/text/guid.h"
#include "quendle/text/textfile.h"

// The extern declaration in the included header gives this constant external linkage; a const at
// namespace scope would otherwise be local to this file.
const wchar_t* const CSVIMPORTER_GUID = L"{E829BFD6-E40C-4EEA-8010-E6B6181CB3A4}";

namespace {

// A function-local static is built on first use, so a factory can be installed during start-up
// whatever the order in which other globals are initialised.
CSVImportUIFactory& Factory()
{
    static CSVImportUIFactory factory;
    return factory;
}

/// The translation with its "%d" and "%s" places filled in order (a translation is never used as
/// a format); values without a place are appended, so none is lost to a short translation.
std::wstring FillIn(std::wstring text, const std::vector<std::wstring>& args)
{
    // Searching resumes behind the value just inserted, so a value that itself contains "%d" is
    // not filled again. With "%d of %s" and the values "12" and "%d", the text becomes "12 of %s",
    // then "12 of %d", and stays so.
    size_t from = 0;
    for (const std::wstring& a : args) {
        // npos is the largest size_t, so the minimum picks the place that was found, or the
        // earlier of two, and is npos when neither is left.
        const size_t at = std::min(text.find(L"%d", from), text.find(L"%s", from));
        if (at == std::wstring::npos) {
            text += L" " + a;
            from = text.size();
            continue;
        }
        text.replace(at, 2, a);
        from = at + a.size();
    }
    return text;
}

zcIO* AllocateCSVImporter()
{
    return new CImporterCSV;
}

}  // namespace

// Drivers that already exist keep their windows, because the factory is asked in the constructor.
// After an empty factory is installed, new drivers have no windows and PrepareLoad fails with -1
// unless SetUI supplies some.
void zSetCSVImportUIFactory(CSVImportUIFactory factory)
{
    Factory() = std::move(factory);
}

CImporterCSV::CImporterCSV()
{
    if (Factory())
        m_pUI = Factory()();
}

CImporterCSV::~CImporterCSV() = default;

// Stores the path without touching the file; a missing or unreadable file shows up in PrepareLoad.
int CImporterCSV::OpenDatasource(const std::wstring& path)
{
    m_sPath = path;
    return 1;
}

// A section index of 0 or more is used as it stands. A negative one means the application's
// selected section, which is accepted if it is a section node and belongs to this document, since
// the selection may lie in another open dictionary.
zcLanguage* CImporterCSV::TargetSection() const
{
    zcDictionary* dict = m_pDoc ? m_pDoc->GetDictionary() : nullptr;
    if (!dict)
        return nullptr;
    int index = m_nSection;
    if (index < 0) {
        index = zZedraApp()->nSelectedSection;
        const auto& shown = zZedraApp()->aSections;
        if (index >= 0 && index < (int)shown.size() && shown[index].pLanguage &&
            shown[index].pLanguage->IsKindOfClass(NODE_SECTION) && zGetNodeDoc(shown[index].pLanguage) == m_pDoc)
            return static_cast<zcLanguage*>(shown[index].pLanguage);
    }
    // With no selection at all the index is still negative here and becomes 0, the first section.
    return dict->GetLanguage(index < 0 ? 0 : index);
}

// Returns 0 so that callers can write "return Refuse(...)". The user has then been told why,
// whereas the -1 paths record a load error instead.
int CImporterCSV::Refuse(const std::wstring& text)
{
    moLog(L"CImporterCSV: %ls", text.c_str());
    if (m_pUI)
        m_pUI->ShowError(text);
    return 0;
}

int CImporterCSV::PrepareLoad(bool merge)
{
    zcDebugInfo trace("CSV_Prepare");
    // Cleared first and set again on the last step, so any early return leaves LoadMerge locked
    // out, even after an earlier successful preparation.
    m_bPrepared = false;
    if (!m_pDoc) {
        AddLoadErrorW(L"Doc pointer NULL");
        return -1;
    }
    if (!m_pUI) {
        AddLoadErrorW(L"The CSV import needs its dialog, which this program run cannot show");
        return -1;
    }
    // A new document gets the default structure first, so that the dialog offers its fields.
    if (!merge && m_pDoc->GetDTD() && m_pDoc->GetDTD()->GetNumElements() == 0)
        m_pDoc->CreateDefaultZedraDTD();
    // A new dictionary has no section to point to yet; LoadDictionary fills this in later.
    m_pLanguage = merge ? TargetSection() : nullptr;
    if (merge && !m_pLanguage)
        return Refuse(L"There is no section to import into.");

    CSVImportSettings settings;
    settings.bColumnMode = true;
    std::wstring separator = L",";
    std::wstring qualifier = L"\"";
    if (!m_pUI->AskSettings(m_pDoc, settings, separator, qualifier))
        return 0;
    // Must come before the copy into m_Settings, so that the checks below and the row import work
    // with the same values.
    settings.ReadRescueProperties();
    m_Settings = settings;
    m_sSeparator = CSVConvertSeparator(separator);
    // A zero qualifier stands for an empty qualifier box.
    m_cQualifier = qualifier.empty() ? 0 : qualifier[0];
    if (qualifier.size() > 1)
        moLog("CImporterCSV: only the first character of the qualifier is used");
    if (m_Settings.bColumnMode && m_sSeparator.empty())
        return Refuse(L"The field separator is empty.");
    // An import without assigned columns is still accepted when one of the rescue options is on,
    // as the values then have somewhere to go.
    if (m_Settings.bColumnMode && m_Settings.aFields.empty() && !m_Settings.bRescueDiscardedValues &&
        !m_Settings.bRescueIntoAttributes)
        return Refuse(zTranslate("IMPORTCSV_NOFIELDS"));

    int bom = 0;
    zTEXT_HANDLE file = zOpenTextFile(GetImportFilePath(), bom, g_nEncoding);
    if (!file)
        return Refuse(zTranslate("FILE_COULD_NOT_OPEN") + L"\n" + GetDatasource());
    // Counts with the same path, encoding, separator, qualifier and mode that LoadMerge gives its
    // reader. Keep the two calls alike, or the confirmed count and the progress would not match
    // the rows imported.
    const CSVFileCount count =
        CSVCountRecords(file, bom, g_nEncoding, m_sSeparator, m_cQualifier, m_Settings.bColumnMode);
    zCloseTextFile(file);
    if (!count.bOK)
        return Refuse(FillIn(zTranslate("IMPORTCSV_REFUSED"), {count.sError}));
    // Refusing zero records also protects LoadMerge, which divides by m_nRecords for its progress.
    if (count.nRecords == 0)
        return Refuse(zTranslate("IMPORTCSV_FILE_EMPTY"));
    m_nRecords = count.nRecords;

    std::wstring sectionName;
    if (m_pLanguage && m_pLanguage->GetName())
        sectionName = m_pLanguage->GetName();
    if (!m_pUI->Confirm(FillIn(zTranslate("IMPORTCSV_WARN"), {std::to_wstring(m_nRecords), sectionName})))
        return 0;
    m_bPrepared = true;
    return 1;
}

int CImporterCSV::LoadDictionary(int& progress, std::wstring& status)
{
    zcDebugInfo trace("CSV_Load");
    if (!m_pDoc) {
        AddLoadErrorW(L"Doc pointer NULL");
        return -1;
    }
    if (m_pDoc->GetDTD() && m_pDoc->GetDTD()->GetNumElements() == 0)
        m_pDoc->CreateDefaultZedraDTD();
    m_pDoc->SetupDefaultSorting();
    if (!m_pDoc->GetDictionary()) {
        zcNode* node = m_pDoc->AllocateElementByID(1, true, false);
        if (!node || !node->IsKindOfClass(NODE_DICTIONARY)) {
            delete node;
            AddLoadErrorW(L"No dictionary could be made");
            return -1;
        }
        auto* dict = static_cast<zcDictionary*>(node);
        m_pDoc->SetDictionary(dict);
        dict->SetDoc(m_pDoc);
        dict->Create(L"", L"", 0, L"", 0, L"-", L"Wordlist/CSV Importer");
    }
    // Index 0 makes TargetSection skip the application's selection, which may belong to another
    // document. If no section results, LoadMerge stops on the null m_pLanguage.
    m_nSection = 0;
    m_pLanguage = TargetSection();
    return LoadMerge(progress, status);
}

int CImporterCSV::LoadMerge(int& progress, std::wstring&)
{
    zcDebugInfo trace("CSV_Merge");
    progress = 100;
    if (!m_pDoc) {
        AddLoadErrorW(L"Doc pointer NULL");
        return -1;
    }
    if (!m_bPrepared || !m_pLanguage) {
        AddLoadErrorW(L"The CSV import was not prepared (settings and confirmation)");
        return -1;
    }
    // One preparation allows one run; a second LoadMerge needs a new PrepareLoad. m_bRan is set
    // before the file is opened, so FinishLoad also reports when opening fails.
    m_bPrepared = false;
    m_bRan = true;
    int bom = 0;
    zTEXT_HANDLE file = zOpenTextFile(GetImportFilePath(), bom, g_nEncoding);
    if (!file) {
        AddLoadErrorW((zTranslate("FILE_COULD_NOT_OPEN") + L" " + GetDatasource()).c_str());
        return -1;
    }
    // Starts with fresh counters, warnings and lists. The context stays in the driver after the
    // run because GetSummaryText and the getters read it.
    m_Row = CSVRowContext();
    m_Row.pLanguage = m_pLanguage;
    m_Row.pSettings = &m_Settings;
    m_Row.nLemmaColumn = csvFindLemmaColumn(m_pDoc->GetDTD(), m_Settings);
    m_Row.NewEntries.Enable(csvCanPlaceNewEntriesAtTheEnd(m_pDoc->GetDTD(), m_Settings, m_Row.nLemmaColumn));
    CSVImportState state;
    const bool rowNumbers = m_Settings.bColumnMode && m_Settings.RowNumberIsFirstColumn();
    const int offset = m_Settings.RowNumberOffset();
    const std::wstring title = zTranslate("IMPORTCSV_IMPORTING");
    std::unique_ptr<zcProgress> prog = m_pUI ? m_pUI->StartProgress(title) : nullptr;
    if (prog)
        prog->Init(title, title + std::wstring(43, L' '), 100, zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL);
    moLog(L"CImporterCSV::LoadMerge: Importing from %ls", GetDatasource().c_str());

    CSVRecordReader reader(file, bom, g_nEncoding, m_sSeparator, m_cQualifier, m_Settings.bColumnMode);
    uint64_t K = 0;
    uint64_t done = 0;
    std::vector<std::wstring> values;
    while (true) {
        const CSVRecordReader::zeRead r = reader.Next();
        if (r == CSVRecordReader::zeRead::End)
            break;
        if (r == CSVRecordReader::zeRead::Error) {
            // The file changed since it was counted.
            m_Row.Warnings.Add(L"The import stopped: " + reader.GetError());
            break;
        }
        ++K;
        values = reader.Values();
        // The row number takes the place of the first column and moves the file's own values one
        // to the right. With an offset of 100, the first record gets "101" in front, matching
        // aFields[0].
        if (rowNumbers)
            values.insert(values.begin(), std::to_wstring((long long)K + offset));
        if (values.empty()) {
            ++state.nLineCount;
            continue;
        }
        // Surplus columns are reported when at least one of them holds text. With three assigned
        // fields, a row of five values whose last two are empty gives no warning.
        if (m_Settings.bColumnMode && values.size() > m_Settings.aFields.size() && !m_Settings.bRescueDiscardedValues) {
            bool extra = false;
            for (size_t c = m_Settings.aFields.size(); c < values.size(); ++c)
                extra = extra || !values[c].empty();
            if (extra)
                m_Row.Warnings.Add(zStrFormat(L"Data may be discarded after column %d at line %llu",
                                              (int)m_Settings.aFields.size(), (unsigned long long)reader.GetStartLine()));
        }
        csvProcessLine(state, K, values, m_Row);
        ++done;
        // The last counted record forces an update even if ShouldUpdate would skip it. Rows fill
        // the bar up to 90, for example 50 of 200 gives 22; the rest is left for the linking
        // below.
        if (prog && (done == m_nRecords || prog->ShouldUpdate())) {
            const int pos = (int)((float)done / (float)m_nRecords * 90.0f);
            if (!prog->Update(pos > 90 ? 90 : pos, title)) {
                m_nStoppedAt = K;
                moLog("CImporterCSV: stopped by the user after row %llu", (unsigned long long)K);
                break;
            }
        }
    }
    zCloseTextFile(file);
    // Reached after a cancel or a read error too, since the loop breaks instead of returning. New
    // entries are placed before the references are resolved, so that a row can refer to an entry
    // from a later row.
    m_Row.NewEntries.Place(m_pLanguage);
    m_nUnresolved = csvResolveCrossRefs(m_pDoc, m_pLanguage, m_Row.CrossRefs);
    if (prog)
        prog->Update(100, std::wstring(18, L' '));
    // A run that counted no entry leaves the document unmodified and skips the renumbering.
    if (m_Row.nEntryCounter > 0) {
        m_pDoc->SetDirty();
        zFixLangHomonymNumbers(m_pLanguage, m_Row.apTouched);
        for (zcEntry* e : m_Row.apTouched)
            CalculateAutoNumbering(e);
    }
    return 0;
}

std::wstring CImporterCSV::GetSummaryText() const
{
    std::wstring text = FillIn(zTranslate("IMPORTCSV_SUMMARY"),
                               {std::to_wstring(m_Row.nEntryCounter), std::to_wstring(m_nRecords)});
    if (m_nStoppedAt)
        text += zStrFormat(L"\n\nStopped by the user after row %llu; the rows before it stay imported.",
                           (unsigned long long)m_nStoppedAt);
    if (m_Row.nRefusedEntries)
        text += zStrFormat(L"\n\nSome entries could not be modified (probably checked out by another user). Entries: %d",
                           m_Row.nRefusedEntries);
    if (m_nUnresolved)
        text += zStrFormat(L"\n\nSome cross-references could not be resolved (%d). They have been added under a "
                           L"'References::Error' attribute; the Filter function can be used to find and correct these.",
                           m_nUnresolved);
    const std::wstring warnings = m_Row.Warnings.SummaryText();
    if (!warnings.empty())
        text += L"\n\n" + warnings;
    return text;
}

// Does nothing unless LoadMerge got as far as starting, so a cancelled dialog brings no summary.
// Clearing m_bRan keeps a second call from repeating the events, which are sent before the summary
// window opens.
void CImporterCSV::FinishLoad()
{
    if (!m_bRan)
        return;
    m_bRan = false;
    if (m_pDoc && m_pDoc->GetDTD())
        Evt_DTDStructureHasChanged.Trigger(this, m_pDoc->GetDTD());
    if (m_pLanguage && m_Row.nEntryCounter > 0)
        Evt_LemmasInserted.Trigger(this, m_pLanguage);
    const std::wstring text = GetSummaryText();
    moLog(L"CImporterCSV: %ls", text.c_str());
    if (m_pUI)
        m_pUI->ShowSummary(text);
}

bool zRegisterCSVImporter(zcIORegistry* registry, const std::wstring& caption, IO_SELECTDATASOURCE select)
{
    if (!registry)
        return false;
    return registry->RegisterIO(zStringToGUID(CSVIMPORTER_GUID), IOFLAG_IMPORT | IOFLAG_MERGEONLY | IOFLAG_RECENT,
                                L"csv", caption.c_str(), &AllocateCSVImporter, select);
}
