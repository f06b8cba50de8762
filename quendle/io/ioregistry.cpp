/*
 * Keeps the table of drivers and exporters in a vector that is searched from front to back under a
 * reader-writer lock. RegisterIO and RegisterExporter both build an Entry and pass it to
 * Impl::Add; the function pointer each one fills in later decides whether AllocateIO or Export can
 * use the entry. Lookups hold the shared lock and hand out copies, never pointers into the vector.
 * AllocateIO, SelectDatasource and Export copy the function pointer, release the lock and then
 * call it, turning an exception into a failure result. The global registry is usable only between
 * zIORegistriesInit and zIORegistriesDone, which also manage the sort registry.
 */
#include "quendle/io/ioregistry.h"

#include <mutex>
#include <shared_mutex>
#include <vector>

#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/sort/sortregistry.h"

// The result points into the request itself, so it is valid only while the request lives and its
// path is unchanged. extra must be null or point to a zsExportRequest, as the cast cannot check
// it.
const std::wstring* zExportTargetPath(void* extra)
{
    auto* request = static_cast<const zsExportRequest*>(extra);
    return request && !request->sPath.empty() ? &request->sPath : nullptr;
}

zcIORegistry* g_pIORegistry = nullptr;

namespace {

// One registered driver or exporter. Exactly one of pfnAllocate and pfnExport is set once it is
// registered, because the registration calls refuse a null one and leave the other null; pfnSelect
// may be null in both cases.
struct Entry
{
    zGUID guid;
    int nFlags = 0;
    std::wstring sTag;
    std::wstring sCaption;
    IO_ALLOCATER pfnAllocate = nullptr;
    IO_EXPORTPROC pfnExport = nullptr;
    IO_SELECTDATASOURCE pfnSelect = nullptr;
};

}  // namespace

struct zcIORegistry::Impl
{
    // Mutable so that the const lookups can lock it.
    mutable std::shared_mutex mutex;
    std::vector<Entry> entries;

    // Takes no lock: the caller must already hold the mutex, which is not recursive. The pointer
    // is good only until that lock is released, because adding or removing an entry can move the
    // others.
    const Entry* Find(const zGUID& guid) const
    {
        for (const Entry& e : entries)
            if (e.guid == guid)
                return &e;
        return nullptr;
    }

    bool Add(Entry entry, const wchar_t* what)
    {
        // The duplicate test and the insertion share one exclusive lock; otherwise two threads
        // could both find the GUID free and both add it.
        std::unique_lock lock(mutex);
        if (Find(entry.guid)) {
            moLogError(L"%ls: %ls is already registered; \"%ls\" refused", what,
                       zGUIDToString2(entry.guid).c_str(), entry.sCaption.c_str());
            return false;
        }
        entries.push_back(std::move(entry));
        return true;
    }
};

zcIORegistry::zcIORegistry() : m_pImpl(new Impl) {}

zcIORegistry::~zcIORegistry()
{
    delete m_pImpl;
}

bool zcIORegistry::RegisterIO(const zGUID& guid, int flags, const wchar_t* tag,
                              const wchar_t* caption, IO_ALLOCATER factory,
                              IO_SELECTDATASOURCE select)
{
    if (!factory) {
        moLogError(L"RegisterIO: no factory for %ls; refused", zGUIDToString2(guid).c_str());
        return false;
    }
    Entry e;
    e.guid = guid;
    e.nFlags = flags;
    e.sTag = tag ? tag : L"";
    e.sCaption = caption ? caption : L"";
    e.pfnAllocate = factory;
    e.pfnSelect = select;
    return m_pImpl->Add(std::move(e), L"RegisterIO");
}

bool zcIORegistry::RegisterExporter(const zGUID& guid, int flags, const wchar_t* tag,
                                    const wchar_t* caption, IO_EXPORTPROC proc,
                                    IO_SELECTDATASOURCE select)
{
    if (!proc) {
        moLogError(L"RegisterExporter: no export procedure for %ls; refused",
                   zGUIDToString2(guid).c_str());
        return false;
    }
    Entry e;
    e.guid = guid;
    e.nFlags = flags;
    e.sTag = tag ? tag : L"";
    e.sCaption = caption ? caption : L"";
    e.pfnExport = proc;
    e.pfnSelect = select;
    return m_pImpl->Add(std::move(e), L"RegisterExporter");
}

bool zcIORegistry::Unregister(const zGUID& guid)
{
    std::unique_lock lock(m_pImpl->mutex);
    auto& v = m_pImpl->entries;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it->guid == guid) {
            // Erasing invalidates the iterator, so the loop must end here; GUIDs are unique, so
            // there is no second match to look for. Later entries move down one place: after
            // removing index 0 of three, the former index 1 answers to index 0.
            v.erase(it);
            return true;
        }
    }
    return false;
}

void zcIORegistry::UnregisterAll()
{
    std::unique_lock lock(m_pImpl->mutex);
    m_pImpl->entries.clear();
}

unsigned zcIORegistry::GetNumIO() const
{
    std::shared_lock lock(m_pImpl->mutex);
    return static_cast<unsigned>(m_pImpl->entries.size());
}

zGUID zcIORegistry::GetIOType(int index) const
{
    std::shared_lock lock(m_pImpl->mutex);
    // The index may have gone out of range since the caller asked GetNumIO, as each call locks
    // separately; the null GUID covers that case.
    if (index < 0 || static_cast<size_t>(index) >= m_pImpl->entries.size())
        return zGUID{};
    return m_pImpl->entries[static_cast<size_t>(index)].guid;
}

bool zcIORegistry::GetIOTypeFromTag(const wchar_t* tag, zGUID& guid) const
{
    if (!tag)
        return false;
    std::shared_lock lock(m_pImpl->mutex);
    for (const Entry& e : m_pImpl->entries) {
        if (e.sTag == tag) {
            guid = e.guid;
            return true;
        }
    }
    // The caller's guid is left untouched when no tag matches.
    return false;
}

bool zcIORegistry::IsRegistered(const zGUID& guid) const
{
    std::shared_lock lock(m_pImpl->mutex);
    return m_pImpl->Find(guid) != nullptr;
}

std::wstring zcIORegistry::GetIOTag(const zGUID& guid) const
{
    std::shared_lock lock(m_pImpl->mutex);
    const Entry* e = m_pImpl->Find(guid);
    return e ? e->sTag : std::wstring();
}

std::wstring zcIORegistry::GetIOName(const zGUID& guid) const
{
    std::shared_lock lock(m_pImpl->mutex);
    const Entry* e = m_pImpl->Find(guid);
    return e ? e->sCaption : std::wstring();
}

// An entry registered with no flags also gives 0; IsRegistered tells it from an unknown GUID.
int zcIORegistry::GetIOFlags(const zGUID& guid) const
{
    std::shared_lock lock(m_pImpl->mutex);
    const Entry* e = m_pImpl->Find(guid);
    return e ? e->nFlags : 0;
}

int zcIORegistry::GetIOFlags(const zcIO* io) const
{
    // Depends on the type that AllocateIO stores in a driver. One created directly has the null
    // GUID until SetDatasourceType is called.
    return io ? GetIOFlags(io->GetDatasourceType()) : 0;
}

zcIO* zcIORegistry::AllocateIO(const zGUID& guid) const
{
    // The factory is copied out and called without the lock, so it may use the registry itself,
    // even to register something, without blocking on the mutex.
    IO_ALLOCATER factory = nullptr;
    {
        std::shared_lock lock(m_pImpl->mutex);
        const Entry* e = m_pImpl->Find(guid);
        if (e)
            factory = e->pfnAllocate;
    }
    // Reached for an unknown GUID and for an exporter alike, since an exporter's pfnAllocate stays
    // null.
    if (!factory)
        return nullptr;
    zcIO* io = nullptr;
    try {
        io = factory();
    } catch (...) {
        moLogError(L"AllocateIO: the factory of %ls failed", zGUIDToString2(guid).c_str());
        return nullptr;
    }
    if (io)
        io->SetDatasourceType(guid);
    return io;
}

bool zcIORegistry::SelectDatasource(const zGUID& guid, std::wstring& datasource) const
{
    IO_SELECTDATASOURCE select = nullptr;
    {
        std::shared_lock lock(m_pImpl->mutex);
        const Entry* e = m_pImpl->Find(guid);
        if (e)
            select = e->pfnSelect;
    }
    if (!select)
        return false;
    // The selector may wait for the user, so it too runs after the lock is released. A selector
    // that throws looks the same to the caller as a cancelled one, apart from the log entry.
    try {
        return select(datasource);
    } catch (...) {
        moLogError(L"SelectDatasource: the selector of %ls failed", zGUIDToString2(guid).c_str());
        return false;
    }
}

bool zcIORegistry::IsProcExporter(const zGUID& guid) const
{
    std::shared_lock lock(m_pImpl->mutex);
    const Entry* e = m_pImpl->Find(guid);
    return e && e->pfnExport;
}

int zcIORegistry::Export(const zGUID& guid, zcDocument* doc, const SExportOptions& options,
                         void* extra) const
{
    // Copied out so that a long export does not hold up registration, and so that the exporter can
    // query the registry while it runs.
    IO_EXPORTPROC proc = nullptr;
    {
        std::shared_lock lock(m_pImpl->mutex);
        const Entry* e = m_pImpl->Find(guid);
        if (e)
            proc = e->pfnExport;
    }
    if (!proc)
        return -1;
    try {
        return proc(doc, options, extra);
    } catch (...) {
        moLogError(L"Export: the exporter %ls failed", zGUIDToString2(guid).c_str());
        return -1;
    }
}

void zIORegistriesInit()
{
    // Each pointer is tested on its own, so a repeated call keeps the existing registries and
    // their entries.
    if (!g_pIORegistry)
        g_pIORegistry = new zcIORegistry;
    if (!g_pSortRegistry)
        g_pSortRegistry = new zcSortRegistry;
}

void zIORegistriesDone()
{
    // Deleting null does nothing, so this may run twice or without a preceding zIORegistriesInit.
    // Drivers made by AllocateIO belong to their callers and are not deleted here.
    delete g_pIORegistry;
    g_pIORegistry = nullptr;
    delete g_pSortRegistry;
    g_pSortRegistry = nullptr;
}
