#pragma once
// COnlineExportOptions: the online-publishing page "Online export options" of the export dialog.
// On the left the document's fields, ticked when they feed the search tables (the record's field
// choice follows every change); on the right every per-machine publishing setting, each edit
// stored at once (so Cancel keeps it). OnOK reads the settings into the record.
#include <map>
#include <string>

#include "Shared/controls/controlmap_ui.h"
#include "editor/formats/exportpanels_ui.h"

class CFieldList;
class CPropertiesPanel;
class zcDocument;
class zcEvent;
struct SOnlineExportOptions;

class COnlineExportOptions : public CExportPanel
{
public:
    enum { ID_FIELDLIST = 11299 };

    /// `record` must not be null and outlives the page; `doc` may be null (no field choice).
    COnlineExportOptions(wxWindow* parent, SOnlineExportOptions* record, zcDocument* doc);
    ~COnlineExportOptions() override;

    void OnOK() override;

    CFieldList* GetFieldList() const { return m_pFieldList; }
    CPropertiesPanel* GetProperties() const { return m_pProperties; }

private:
    void CreateControls();
    void OnFieldListChanged(zcEvent* event);

    SOnlineExportOptions* m_pOptions;
    zcDocument* m_pDocument;
    CFieldList* m_pFieldList = nullptr;
    CPropertiesPanel* m_pProperties = nullptr;
    zcUIControlMap m_Controls;
    std::map<std::wstring, std::wstring> m_Tooltips;
};
