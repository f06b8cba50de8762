#pragma once
// The formatted-exporter registry: the formatted export engines (0 default, 1 multiple columns,
// 2 termbase) by number, name and factory; the current one is g_idCurrentFormattedExporter.
#include <functional>
#include <string>

class zcExportFormatted;

/// Creates a new formatted exporter owned by the caller.
typedef std::function<zcExportFormatted*()> FORMATTEDEXPORTER_ALLOCATER;

class zcFormattedExporterRegistry
{
public:
    zcFormattedExporterRegistry();
    ~zcFormattedExporterRegistry();
    zcFormattedExporterRegistry(const zcFormattedExporterRegistry&) = delete;
    zcFormattedExporterRegistry& operator=(const zcFormattedExporterRegistry&) = delete;

    /// Refused (false, logged) for an id already registered or an empty factory.
    bool RegisterFormattedExporter(int id, const std::wstring& name,
                                   FORMATTEDEXPORTER_ALLOCATER factory);
    void UnregisterAll();
    bool IsValidExporterID(int id) const;
    /// Registered ids in registration order, with their names.
    int GetNumExporters() const;
    int GetExporterID(int index) const;        ///< -1 out of range
    std::wstring GetExporterName(int id) const;  ///< empty for an unknown id
    /// A new exporter of that id (own); null for an unknown id or a failing factory.
    zcExportFormatted* AllocateExporter(int id) const;

private:
    struct Impl;
    Impl* m_pImpl;
};

extern zcFormattedExporterRegistry g_FormattedExporterRegistry;
/// The exporter the user selected (default 0); defined with the process globals (quendle/base/globals.h).
extern int g_idCurrentFormattedExporter;

/// A new exporter of g_idCurrentFormattedExporter; falls back to id 0 when that id is not
/// registered; null when neither is.
zcExportFormatted* zAllocExporter();
/// The same as zAllocExporter: the document's export always uses the user's current choice.
zcExportFormatted* zAllocCurrentSelectedExporter();
/// Deletes an exporter made by the two functions above (a template so that the complete type,
/// known where the exporter is used, is deleted through its virtual destructor).
template <class T>
inline void zDelExporter(T* exporter)
{
    delete exporter;
}
