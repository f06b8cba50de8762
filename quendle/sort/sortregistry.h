#pragma once
// The sort registry: sort plug-ins by GUID, name, description and factory, in registration order.
#include <string>

#include "quendle/sort/sortplugin.h"
#include "quendle/text/guid.h"


class zcDocument;

/// Creates a new sort object owned by the caller.
typedef zcSort* (*SORTPLUGIN_ALLOCATER)();
/// Tells a sort object of the plug-in which document's sections it orders (null: none any more).
/// For sorts that need their document, such as one running the document's own scripts.
typedef void (*SORTPLUGIN_DOCUMENTBINDER)(zcSort* sort, zcDocument* doc);

struct SSortPlugin
{
    zGUID guid{};
    std::wstring sName;
    std::wstring sDescription;
    SORTPLUGIN_ALLOCATER pfnAllocate = nullptr;
};

class zcSortRegistry
{
public:
    zcSortRegistry();
    ~zcSortRegistry();
    zcSortRegistry(const zcSortRegistry&) = delete;
    zcSortRegistry& operator=(const zcSortRegistry&) = delete;

    /// Refused (false, logged) for a GUID already registered or a null factory.
    bool RegisterSortPlugin(const zGUID& guid, const std::wstring& name,
                            const std::wstring& description, SORTPLUGIN_ALLOCATER factory);
    /// The same, for a plug-in whose sort objects are told their document through `binder`.
    bool RegisterSortPlugin(const zGUID& guid, const std::wstring& name,
                            const std::wstring& description, SORTPLUGIN_ALLOCATER factory,
                            SORTPLUGIN_DOCUMENTBINDER binder);
    /// False when not registered.
    bool UnregisterSortPlugin(const zGUID& guid);
    void UnregisterAll();
    int GetNumSortPlugins() const;
    /// An empty record (null GUID, null factory) when out of range.
    SSortPlugin GetSortPlugin(int index) const;
    bool FindSortPlugin(const zGUID& guid, SSortPlugin& plugin) const;
    /// A new sort object of that plug-in (own); null when not registered or the factory failed.
    zcSort* AllocateSort(const zGUID& guid) const;
    /// Hands `sort`, made by the plug-in `guid`, the document it sorts for; nothing for a
    /// plug-in registered without a binder or not registered.
    void BindDocument(const zGUID& guid, zcSort* sort, zcDocument* doc) const;

private:
    struct Impl;
    Impl* m_pImpl;
};

/// The application's registry; created by zIORegistriesInit (ioregistry.h).
extern zcSortRegistry* g_pSortRegistry;
