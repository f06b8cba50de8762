/*
 * A path becomes a searchable side document here: the extension yields a type, type and extension
 * pick an importer, and the importer fills a fresh document in steps. The document stays local
 * until the load has fully succeeded; only then does the manager take ownership and announce it.
 * Failures travel back as text collected from the importer. The manager's list is shared by the
 * whole process, and lookups outside it give null or an empty string.
 */
#include "editor/search/multidocmanager.h"

#include "editor/formats/tbximporter.h"
#include "editor/formats/translationimporters.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/progress.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"

namespace
{
const wchar_t* const kUnrecognised = L"Sorry, unrecognized or not yet supported file format";

// The extension is tested before the type because "tbx" and "zterm" share the type "Terminology"
// but need different importers. The type test then covers what is left, the native formats. Null
// means no importer.
std::unique_ptr<zcIO> DriverFor(const std::wstring& type, const std::wstring& ext)
{
    if (ext == L"tmx")
        return std::make_unique<CTMXImporter>();
    if (ext == L"tbx")
        return std::make_unique<CTBXImporter>();
    if (ext == L"xliff" || ext == L"xlf")
        return std::make_unique<CXLIFFImporter>();
    if (type == L"Terminology" || type == L"Zedra")
        return std::make_unique<zcZedraFile>();
    return nullptr;
}

/// Document and load events are held back while a side document is built, so that no window
/// reacts to it; the upgrade warning is kept quiet. Restored on every path.
struct zcQuietLoad
{
    bool bWarning;
    zcQuietLoad() : bWarning(g_bTreePCDATAUpgradeWarning)
    {
        g_bTreePCDATAUpgradeWarning = false;
        zDTDEventsSuppress();
        zDocLoadEventsSuppress();
    }
    // Undone in the reverse order of the constructor. The warning flag goes back to its saved
    // value, not simply to true, so a caller that had already turned it off keeps it off.
    ~zcQuietLoad()
    {
        zDocLoadEventsAllow();
        zDTDEventsAllow();
        g_bTreePCDATAUpgradeWarning = bWarning;
    }
};
} // namespace

CMultiDocumentManager::CMultiDocumentManager()
{
    m_Options.bIncludeIncomplete = true;
    m_Options.bPartialTermMatches = true;
}

CMultiDocumentManager::~CMultiDocumentManager() = default;

zcDocument* CMultiDocumentManager::GetDocument(size_t index) const
{
    return index < m_aItems.size() ? m_aItems[index].pDoc.get() : nullptr;
}

std::wstring CMultiDocumentManager::GetPath(size_t index) const
{
    return index < m_aItems.size() ? m_aItems[index].sPath : std::wstring();
}

zcDocument* CMultiDocumentManager::FindDocumentByPath(const std::wstring& path) const
{
    for (const Item& item : m_aItems)
        if (item.sPath == path)
            return item.pDoc.get();
    return nullptr;
}

std::wstring CMultiDocumentManager::GetDocumentPath(const zcDocument* doc) const
{
    for (const Item& item : m_aItems)
        if (doc && item.pDoc.get() == doc)
            return item.sPath;
    return std::wstring();
}

void CMultiDocumentManager::AddDocument(const std::wstring& path, std::unique_ptr<zcDocument> doc)
{
    // Stored before the signal goes out, so a handler can already fetch the document by the index
    // it receives. The first document is announced with index 0. Growth of the vector moves the
    // owning pointers only; document addresses handed out earlier stay valid.
    m_aItems.push_back(Item{path, std::move(doc)});
    DocumentAdded.Emit(static_cast<int>(m_aItems.size()) - 1, path);
}

CMultiDocumentManager& zGetMultiDocumentManager()
{
    static CMultiDocumentManager manager;
    return manager;
}

std::wstring zMultiDocTypeForPath(const std::wstring& path)
{
    const std::wstring ext = zStrToLower(zFilenameGetExt(path));
    if (ext == L"tmx")
        return L"TMX";
    if (ext == L"tbx" || ext == L"zterm")
        return L"Terminology";
    // ".xlf" is the name translation tools commonly give the same format.
    if (ext == L"xliff" || ext == L"xlf")
        return L"XLIFF";
    if (ext == L"zddict")
        return L"Zedra";
    return std::wstring();
}

bool CMultiDocumentController::LoadDocument(const std::wstring& path, std::wstring* error)
{
    CMultiDocumentManager& manager = zGetMultiDocumentManager();
    if (manager.FindDocumentByPath(path))
        return true;
    const std::wstring type = zMultiDocTypeForPath(path);
    std::unique_ptr<zcIO> io = DriverFor(type, zStrToLower(zFilenameGetExt(path)));
    if (!io) {
        moLogVisibleWarningStr(kUnrecognised);
        if (error)
            *error = kUnrecognised;
        return false;
    }
    auto doc = std::make_unique<zcDocument>();
    io->AttachDoc(doc.get());
    // Stays -1 when the file is missing or cannot be opened, so those cases take the same failure
    // path as a load that ends in a negative code. Only 0 counts as success.
    int rc = -1;
    {
        zcQuietLoad quiet;
        // A missing file is a failure here, not a new target as for the native driver.
        if (zFileExists(path) && io->OpenDatasource(path) > 0) {
            // The type has to be set before the load steps start. Each LoadDictionary call does a
            // part of the work and a positive result asks for another call.
            doc->CreateDoc(type);
            int progress = 0;
            std::wstring status;
            // Drivers that keep a document type of their own (the native file) hold it after the
            // load; the list's type is what the search dispatches on.
            while ((rc = io->LoadDictionary(progress, status)) > 0) {
            }
        }
        // Still inside the guard's scope, so events raised by this call are held back as well.
        if (rc == 0)
            doc->OnLoaded();
    }
    std::wstring reasons;
    // The messages are gathered while the importer still exists; it is detached and destroyed
    // right after. Null entries are left out, and each message is closed with a semicolon.
    for (int i = 0; i < io->GetNumLoadErrors(); ++i)
        if (const wchar_t* e = io->GetLoadError(i))
            reasons += std::wstring(e) + L";";
    io->DetachDoc();
    io.reset();
    // Returning here destroys the partly filled document with its unique_ptr; the list has not
    // been touched.
    if (rc != 0) {
        if (reasons.empty())
            reasons = L"the file could not be opened;";
        const std::wstring text = L"Error loading document " + path + L": " + reasons;
        moLogVisibleWarningStr(text);
        if (error)
            *error = text;
        return false;
    }
    if (!doc->DocumentTypeIs(type))
        moLog(L"MultiDoc: %ls loaded as type '%ls', listed as '%ls'", path.c_str(), doc->GetDocumentType().c_str(),
              type.c_str());
    manager.AddDocument(path, std::move(doc));
    return true;
}

void CMultiDocumentController::LoadDocuments(const std::vector<std::wstring>& paths, zcProgress* progress)
{
    const int count = static_cast<int>(paths.size());
    if (progress)
        progress->Init(L"Please wait", L"-" + std::wstring(164, L' '), count, 239);
    for (int i = 0; i < count; ++i) {
        const std::wstring& path = paths[static_cast<size_t>(i)];
        // Update runs only when the display is due for it, and a false result from it ends the
        // loop. The position counts from 0 and the text from 1: the third of five files is sent as
        // 2 with "3/5: " and its path.
        if (progress && progress->ShouldUpdate() &&
            !progress->Update(i, std::to_wstring(i + 1) + L"/" + std::to_wstring(count) + L": " + path))
            break;
        if (path.empty())
            continue;
        moLog(L"FILENAME_MULTI:%ls", path.c_str());
        LoadDocument(path);
    }
}

std::vector<std::wstring> CMultiDocumentController::FilesInFolder(const std::wstring& folder)
{
    std::vector<std::wstring> files;
    if (folder.empty())
        return files;
    for (const wchar_t* mask : {L"*.tmx", L"*.tbx", L"*.xliff", L"*.xlf", L"*.zterm", L"*.zddict"}) {
        // A new vector for each mask; appending them in mask order gives the grouping by format.
        std::vector<std::wstring> found;
        zFindAllFilesW(folder, mask, found, true);
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}
