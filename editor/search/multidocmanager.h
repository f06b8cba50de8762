#pragma once
// The side documents of the multi-document search: files loaded whole beside the open document
// (native dictionaries and termbases, TBX, TMX, XLIFF), kept for the rest of the run and never
// written. The list only grows; an index names the same document for the whole run.
//
// Loading (CMultiDocumentController): the driver is chosen by the lower-cased extension
// ("tmx" TMX, "tbx" and "zterm" Terminology, "xliff" and "xlf" XLIFF, "zddict" Zedra). A path already in
// the list is not read again (compared exactly: another spelling of a path loads the file again).
// A file the driver cannot open or load adds nothing and is reported with a visible warning; so
// is an unknown extension. No driver stays attached: a side document holds no open file. GUI
// thread; loading takes no lock (the new document is seen by nobody until it is added).
#include <memory>
#include <string>
#include <vector>

#include "quendle/base/signal.h"
#include "quendle/filter/multisearch.h"

class zcDocument;
class zcProgress;

class CMultiDocumentManager
{
public:
    CMultiDocumentManager();
    ~CMultiDocumentManager();
    CMultiDocumentManager(const CMultiDocumentManager&) = delete;
    CMultiDocumentManager& operator=(const CMultiDocumentManager&) = delete;

    size_t GetCount() const { return m_aItems.size(); }
    zcDocument* GetDocument(size_t index) const;
    std::wstring GetPath(size_t index) const;
    /// The document of the first item whose path equals `path` exactly; null when none.
    zcDocument* FindDocumentByPath(const std::wstring& path) const;
    /// The path of the document's item; "" for a document not in the list (the open one, null).
    std::wstring GetDocumentPath(const zcDocument* doc) const;
    /// Takes the document, appends it and emits DocumentAdded(index, path).
    void AddDocument(const std::wstring& path, std::unique_ptr<zcDocument> doc);

    /// The switches of every multi-document search (incomplete entries and partial term matches
    /// on to begin with); kept until the program ends, not saved.
    CSearchOptions& GetSearchOptions() { return m_Options; }

    zcSignal<int, std::wstring> DocumentAdded;

private:
    struct Item
    {
        std::wstring sPath;
        std::unique_ptr<zcDocument> pDoc;
    };
    std::vector<Item> m_aItems;
    CSearchOptions m_Options;
};

/// The process's side-document list.
CMultiDocumentManager& zGetMultiDocumentManager();

/// The document types the loader gives, by lower-cased extension; "" when not recognised.
std::wstring zMultiDocTypeForPath(const std::wstring& path);

class CMultiDocumentController
{
public:
    /// Loads one file into the list; true when it is in the list afterwards. `error`, when given,
    /// receives what was reported.
    static bool LoadDocument(const std::wstring& path, std::wstring* error = nullptr);
    /// Loads the paths in order (empty ones skipped, failures reported and passed over) with
    /// the progress display given (or none); a cancel keeps what was loaded.
    static void LoadDocuments(const std::vector<std::wstring>& paths, zcProgress* progress);
    /// The recognised files below `folder`, grouped in the order TMX, TBX, XLIFF, termbases,
    /// dictionaries; none for an empty folder (a cancelled chooser).
    static std::vector<std::wstring> FilesInFolder(const std::wstring& folder);
};
