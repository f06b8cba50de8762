/*
 * Keeps the sort plug-ins in a vector behind a shared mutex and supplies the do-nothing defaults
 * of the plug-in base classes. Registering and unregistering take the mutex exclusively, lookups
 * take it shared. Lookups copy what they find out of the containers, so factories and binders run
 * with the mutex released and may call the registry again.
 */
#include "quendle/sort/sortregistry.h"

#include <cwchar>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "quendle/base/log.h"

zcSortRegistry* g_pSortRegistry = nullptr;

zcStrCmp::~zcStrCmp() = default;

int zcStrCmp::Cmp(const wchar_t* a, const wchar_t* b)
{
    return std::wcscmp(a ? a : L"", b ? b : L"");
}

void zcStrCmp::PrepareComparisons() {}

zcSort::~zcSort() = default;
int zcSort::InitializeSort(const void*, unsigned) { return 0; }
bool zcSort::CanConfigure() { return false; }
bool zcSort::ConfigureSortMethod(void*) { return false; }
void zcSort::SaveCfgBlock(zcOutStream*) {}
bool zcSort::ReadCfgBlock(zcInStream*) { return true; }

struct zcSortRegistry::Impl
{
    mutable std::shared_mutex mutex;
    std::vector<SSortPlugin> plugins;
    std::vector<std::pair<zGUID, SORTPLUGIN_DOCUMENTBINDER>> binders;

    // Takes no lock itself: the caller must hold the mutex, shared or exclusive. The pointer leads
    // into the vector and is good only while that lock is held, since a later push_back or erase
    // can move the records.
    const SSortPlugin* Find(const zGUID& guid) const
    {
        for (const SSortPlugin& p : plugins)
            if (p.guid == guid)
                return &p;
        return nullptr;
    }
};

zcSortRegistry::zcSortRegistry() : m_pImpl(new Impl) {}

zcSortRegistry::~zcSortRegistry()
{
    delete m_pImpl;
}

bool zcSortRegistry::RegisterSortPlugin(const zGUID& guid, const std::wstring& name,
                                        const std::wstring& description,
                                        SORTPLUGIN_ALLOCATER factory)
{
    if (!factory) {
        moLogError(L"RegisterSortPlugin: no factory for \"%ls\"; refused", name.c_str());
        return false;
    }
    // The duplicate check and the push_back share one exclusive lock, so two threads registering
    // the same GUID cannot both succeed.
    std::unique_lock lock(m_pImpl->mutex);
    if (m_pImpl->Find(guid)) {
        moLogError(L"RegisterSortPlugin: %ls is already registered; \"%ls\" refused",
                   zGUIDToString2(guid).c_str(), name.c_str());
        return false;
    }
    m_pImpl->plugins.push_back(SSortPlugin{guid, name, description, factory});
    return true;
}

bool zcSortRegistry::RegisterSortPlugin(const zGUID& guid, const std::wstring& name,
                                        const std::wstring& description, SORTPLUGIN_ALLOCATER factory,
                                        SORTPLUGIN_DOCUMENTBINDER binder)
{
    // The four-argument overload locks the mutex itself and releases it before returning;
    // std::shared_mutex is not recursive, so it must not be held here yet.
    if (!RegisterSortPlugin(guid, name, description, factory))
        return false;
    if (binder) {
        std::unique_lock lock(m_pImpl->mutex);
        m_pImpl->binders.emplace_back(guid, binder);
    }
    return true;
}

void zcSortRegistry::BindDocument(const zGUID& guid, zcSort* sort, zcDocument* doc) const
{
    if (!sort)
        return;
    SORTPLUGIN_DOCUMENTBINDER binder = nullptr;
    {
        std::shared_lock lock(m_pImpl->mutex);
        for (const auto& [g, b] : m_pImpl->binders)
            if (g == guid)
                binder = b;
    }
    if (binder)
        binder(sort, doc);
}

bool zcSortRegistry::UnregisterSortPlugin(const zGUID& guid)
{
    std::unique_lock lock(m_pImpl->mutex);
    auto& v = m_pImpl->plugins;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it->guid == guid) {
            v.erase(it);
            // The binder goes too, or a later registration of this GUID without one would inherit
            // it.
            std::erase_if(m_pImpl->binders, [&](const auto& b) { return b.first == guid; });
            return true;
        }
    }
    return false;
}

void zcSortRegistry::UnregisterAll()
{
    std::unique_lock lock(m_pImpl->mutex);
    m_pImpl->plugins.clear();
    m_pImpl->binders.clear();
}

int zcSortRegistry::GetNumSortPlugins() const
{
    std::shared_lock lock(m_pImpl->mutex);
    return static_cast<int>(m_pImpl->plugins.size());
}

SSortPlugin zcSortRegistry::GetSortPlugin(int index) const
{
    std::shared_lock lock(m_pImpl->mutex);
    // Indices follow registration order and close up after a removal: of three plug-ins with the
    // first unregistered, the old index 1 becomes 0 and index 2 yields the empty record.
    if (index < 0 || static_cast<size_t>(index) >= m_pImpl->plugins.size())
        return SSortPlugin{};
    return m_pImpl->plugins[static_cast<size_t>(index)];
}

bool zcSortRegistry::FindSortPlugin(const zGUID& guid, SSortPlugin& plugin) const
{
    std::shared_lock lock(m_pImpl->mutex);
    const SSortPlugin* p = m_pImpl->Find(guid);
    if (!p)
        return false;
    plugin = *p;
    return true;
}

zcSort* zcSortRegistry::AllocateSort(const zGUID& guid) const
{
    SSortPlugin plugin;
    if (!FindSortPlugin(guid, plugin))
        return nullptr;
    try {
        // Needs no null check, because RegisterSortPlugin refuses a null factory.
        return plugin.pfnAllocate();
    } catch (...) {
        moLogError(L"AllocateSort: the factory of \"%ls\" failed", plugin.sName.c_str());
        return nullptr;
    }
}
