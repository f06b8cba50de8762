/*
 * Keeps the export engines in a list behind a shared mutex: registration and clearing lock it
 * exclusively, lookups share it. An exporter is made by finding the entry of an id and calling its
 * factory, and ownership passes to the caller. The free functions at the end choose the id from
 * the user's selection, with 0 as the fallback.
 */
#include "quendle/io/exporter.h"

#include <mutex>
#include <shared_mutex>
#include <vector>

#include "quendle/base/log.h"

zcFormattedExporterRegistry g_FormattedExporterRegistry;

namespace {

struct Entry
{
    int id;
    std::wstring sName;
    FORMATTEDEXPORTER_ALLOCATER factory;
};

}  // namespace

struct zcFormattedExporterRegistry::Impl
{
    mutable std::shared_mutex mutex;
    std::vector<Entry> entries;

    // Takes no lock: the caller must hold the mutex, and must not use the pointer after releasing
    // it, since a registration can move the entries.
    const Entry* Find(int id) const
    {
        for (const Entry& e : entries)
            if (e.id == id)
                return &e;
        return nullptr;
    }
};

zcFormattedExporterRegistry::zcFormattedExporterRegistry() : m_pImpl(new Impl) {}

zcFormattedExporterRegistry::~zcFormattedExporterRegistry()
{
    delete m_pImpl;
}

bool zcFormattedExporterRegistry::RegisterFormattedExporter(int id, const std::wstring& name,
                                                            FORMATTEDEXPORTER_ALLOCATER factory)
{
    if (!factory) {
        moLogError(L"RegisterFormattedExporter: no factory for %d \"%ls\"; refused", id,
                   name.c_str());
        return false;
    }
    // One exclusive lock spans the check and the insertion, so two threads cannot both register
    // the same id.
    std::unique_lock lock(m_pImpl->mutex);
    if (m_pImpl->Find(id)) {
        moLogError(L"RegisterFormattedExporter: %d is already registered; \"%ls\" refused", id,
                   name.c_str());
        return false;
    }
    m_pImpl->entries.push_back(Entry{id, name, std::move(factory)});
    return true;
}

void zcFormattedExporterRegistry::UnregisterAll()
{
    std::unique_lock lock(m_pImpl->mutex);
    m_pImpl->entries.clear();
}

bool zcFormattedExporterRegistry::IsValidExporterID(int id) const
{
    std::shared_lock lock(m_pImpl->mutex);
    return m_pImpl->Find(id) != nullptr;
}

int zcFormattedExporterRegistry::GetNumExporters() const
{
    std::shared_lock lock(m_pImpl->mutex);
    return static_cast<int>(m_pImpl->entries.size());
}

int zcFormattedExporterRegistry::GetExporterID(int index) const
{
    std::shared_lock lock(m_pImpl->mutex);
    if (index < 0 || static_cast<size_t>(index) >= m_pImpl->entries.size())
        return -1;
    return m_pImpl->entries[static_cast<size_t>(index)].id;
}

std::wstring zcFormattedExporterRegistry::GetExporterName(int id) const
{
    std::shared_lock lock(m_pImpl->mutex);
    const Entry* e = m_pImpl->Find(id);
    return e ? e->sName : std::wstring();
}

zcExportFormatted* zcFormattedExporterRegistry::AllocateExporter(int id) const
{
    // The factory is copied out and run without the lock, so a slow one holds up no registration
    // and it may call the registry itself.
    FORMATTEDEXPORTER_ALLOCATER factory;
    {
        std::shared_lock lock(m_pImpl->mutex);
        const Entry* e = m_pImpl->Find(id);
        if (!e)
            return nullptr;
        factory = e->factory;
    }
    try {
        return factory();
    } catch (...) {
        moLogError(L"AllocateExporter: the factory of %d failed", id);
        return nullptr;
    }
}

zcExportFormatted* zAllocExporter()
{
    const int id = g_idCurrentFormattedExporter;
    // The fallback covers an unregistered id, not a failing factory: with 2 selected but absent,
    // exporter 0 is made; with 2 registered and its factory throwing, the result is null.
    if (g_FormattedExporterRegistry.IsValidExporterID(id))
        return g_FormattedExporterRegistry.AllocateExporter(id);
    return g_FormattedExporterRegistry.AllocateExporter(0);
}

zcExportFormatted* zAllocCurrentSelectedExporter()
{
    return zAllocExporter();
}
