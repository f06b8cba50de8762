#pragma once
// The I/O registry: storage drivers and exporters registered under a GUID with capability flags
// (IOFLAG_* in io.h), a tag, a caption and a factory or export procedure.
//
// Entries keep registration order; an entry's index is its position. GUIDs are unique (a second
// registration of a GUID is refused); tags need not be (two exporters share "hw"), and a lookup
// by tag gives the first match. Lookups are thread-safe; registration happens at start-up.
#include <string>
#include <vector>

#include "quendle/text/guid.h"

class zcIO;
class zcDocument;
struct SExportOptions;

/// Creates a new driver owned by the caller.
typedef zcIO* (*IO_ALLOCATER)();
/// Performs one export; < 0 on failure. `extra` points to a zsExportRequest.
typedef int (*IO_EXPORTPROC)(zcDocument* doc, const SExportOptions& options, void* extra);
/// What an export procedure receives in `extra`: the target path and, when the export command
/// built one, the exporter's own options record (its type is the exporter's: zsHTMLExportOptions
/// for "html", zsRTFOptions for "rtf", zsXMLExportOptions for "xml"); not owned.
struct zsExportRequest
{
    std::wstring sPath;
    void* pRecord = nullptr;
    /// Where the exporter says what failed (which path, why); null: not asked.
    std::vector<std::wstring>* pErrors = nullptr;
};
/// The target path of the request in `extra`, or null when there is none or it is empty.
const std::wstring* zExportTargetPath(void* extra);
/// The exporter's options record of the request in `extra`, or null when none was given.
template <class T>
T* zExportRecord(void* extra)
{
    return extra ? static_cast<T*>(static_cast<zsExportRequest*>(extra)->pRecord) : nullptr;
}
/// Lets the user choose or describe a data source; false when cancelled.
typedef bool (*IO_SELECTDATASOURCE)(std::wstring& datasource);

class zcIORegistry
{
public:
    zcIORegistry();
    ~zcIORegistry();
    zcIORegistry(const zcIORegistry&) = delete;
    zcIORegistry& operator=(const zcIORegistry&) = delete;

    /// Registers a storage driver. Refused (false, logged) for a GUID already registered or a
    /// null factory. Null tag or caption count as empty text.
    bool RegisterIO(const zGUID& guid, int flags, const wchar_t* tag, const wchar_t* caption,
                    IO_ALLOCATER factory, IO_SELECTDATASOURCE select = nullptr);
    /// Registers a procedure exporter; refused like RegisterIO for a null procedure.
    bool RegisterExporter(const zGUID& guid, int flags, const wchar_t* tag, const wchar_t* caption,
                          IO_EXPORTPROC proc, IO_SELECTDATASOURCE select = nullptr);
    /// Removes the entry; false when the GUID is not registered.
    bool Unregister(const zGUID& guid);
    /// Removes every entry.
    void UnregisterAll();

    unsigned GetNumIO() const;
    /// GUID of the entry at index; the null GUID when out of range.
    zGUID GetIOType(int index) const;
    /// First entry with exactly this tag (case-sensitive); false when none.
    bool GetIOTypeFromTag(const wchar_t* tag, zGUID& guid) const;
    bool IsRegistered(const zGUID& guid) const;
    /// Empty text for an unknown GUID.
    std::wstring GetIOTag(const zGUID& guid) const;
    /// The caption; empty text for an unknown GUID.
    std::wstring GetIOName(const zGUID& guid) const;
    /// 0 for an unknown GUID.
    int GetIOFlags(const zGUID& guid) const;
    /// Flags of the driver's type; 0 for null or an unknown type.
    int GetIOFlags(const zcIO* io) const;

    /// A new driver of that type, owned by the caller, with its type set (SetDatasourceType);
    /// null for an unknown GUID, an exporter, or a factory that failed.
    zcIO* AllocateIO(const zGUID& guid) const;
    /// Runs the entry's data-source selector; false when unknown, without selector, or cancelled.
    bool SelectDatasource(const zGUID& guid, std::wstring& datasource) const;
    /// True for an entry registered with RegisterExporter.
    bool IsProcExporter(const zGUID& guid) const;
    /// Runs the export procedure; -1 when the GUID is not a procedure exporter or it threw.
    int Export(const zGUID& guid, zcDocument* doc, const SExportOptions& options,
               void* extra) const;

private:
    struct Impl;
    Impl* m_pImpl;
};

/// The application's registry; created by zIORegistriesInit, null before and after.
extern zcIORegistry* g_pIORegistry;

/// Creates g_pIORegistry and g_pSortRegistry (when not yet there).
void zIORegistriesInit();
/// Deletes them again and sets the pointers to null.
void zIORegistriesDone();
