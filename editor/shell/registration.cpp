#include "editor/shell/registration.h"

#include <vector>

#include "Shared/localisation/translate.h"
#include "editor/formats/xmlimporter.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/io/sortregistry.h"
#include "quendle/sort/sortwindows.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/guid.h"
#include "quendle/xml/nativexml.h"

const wchar_t* const ZEDRAFILE_GUID_TEXT = L"{3BF80A66-0B16-4A46-863F-57502EFE16F7}";
const wchar_t* const XMLEXPORTER_GUID_TEXT = L"{BD21346A-D449-4E96-B4A9-E1E1D9F12D97}";

namespace {

std::vector<zGUID>& Added()
{
    static std::vector<zGUID> guids;
    return guids;
}

bool g_bLocaleSortAdded = false;

/// Runs a driver's own registration function unless its GUID is registered already.
template <class Register>
void Source(int& added, const wchar_t* guid, Register&& registerSource)
{
    const zGUID g = zStringToGUID(guid);
    if (g_pIORegistry->IsRegistered(g))
        return;
    if (registerSource()) {
        Added().push_back(g);
        ++added;
    }
}

void Exporter(int& added, const wchar_t* guid, int flags, const wchar_t* tag, const std::wstring& caption,
              IO_EXPORTPROC proc)
{
    const zGUID g = zStringToGUID(guid);
    if (g_pIORegistry->IsRegistered(g))
        return;
    if (g_pIORegistry->RegisterExporter(g, flags, tag, caption.c_str(), proc)) {
        Added().push_back(g);
        ++added;
    }
}

}  // namespace

int zRegisterDataSourcesAndExporters(const zsDataSourceSelectors& selectors)
{
    if (!g_pIORegistry)
        return 0;
    SSortPlugin existing;
    if (g_pSortRegistry && !g_pSortRegistry->FindSortPlugin(zGetLocaleSortGUID(), existing))
        g_bLocaleSortAdded = zRegisterLocaleSort();
    int added = 0;
    // The native dictionary file.
    Source(added, ZEDRAFILE_GUID_TEXT,
           [] { return zRegisterZedraFile(g_pIORegistry, false, zTranslate("DATASOURCE_ZEDRAFILE")); });
#ifndef ZD_READER
    // The native XML importer (merge and import).
    Source(added, XMLIMPORTER_GUID,
           [&] { return zRegisterXMLImporter(g_pIORegistry, zTranslate("DATASOURCE_XML"), selectors.pXMLImporter); });
    // The core library's native XML exporter.
    Exporter(added, XMLEXPORTER_GUID_TEXT, IOFLAG_EXPORT, L"xml", zTranslate("DATASOURCE_XML"), Export_XML);
#endif
    moLog("Registered data sources and exporters: %d", added);
    return added;
}

void zUnregisterDataSourcesAndExporters()
{
    if (g_pIORegistry)
        for (const zGUID& g : Added())
            g_pIORegistry->Unregister(g);
    Added().clear();
    if (g_bLocaleSortAdded && g_pSortRegistry)
        zUnregisterLocaleSort();
    g_bLocaleSortAdded = false;
}
