#pragma once
// The Find dialog's Compare page: the first value (a field or a query path), the operator and the
// second value (a field, a given text, a query path). Every change goes into the comparison at
// once and the owner's callbacks run; the field lists follow the document's structure.
#include <wx/panel.h>

#include <functional>
#include <vector>

class wxChoice;
class wxTextCtrl;
class zcAttribute;
class zcDocument;
class zcEvent;
class zcOperandCompare;

class COperandCompareConfig : public wxPanel
{
public:
    enum
    {
        ID_OPERATION = 9379,
        ID_ATTR1 = 9380,
        ID_ATTR2 = 9381,
        ID_TEXT = 9382,
        ID_QUERY1 = 9383,
        ID_QUERY2 = 9384
    };

    explicit COperandCompareConfig(wxWindow* parent);
    ~COperandCompareConfig() override;

    /// Builds the page for `config` (not owned); an empty page without one.
    void Init(zcDocument* doc, zcOperandCompare* config);
    void AddChangeCallback(std::function<void()> callback) { m_aChangeCallbacks.push_back(std::move(callback)); }
    /// Refills both field choices from the structure, each selecting its field ("-" for none).
    void RebuildFieldLists();

private:
    void OnChoice(wxCommandEvent& event);
    void OnText(wxCommandEvent& event);
    static void OnDTDEvent(zcEvent* evt, void* owner, void*, void*);
    void Changed();

    std::vector<std::function<void()>> m_aChangeCallbacks;
    zcOperandCompare* m_pCompareConfig = nullptr;
    zcDocument* m_pDoc = nullptr;
    std::vector<zcAttribute*> m_aFieldAttributes;
    wxChoice* m_pAttr1 = nullptr;
    wxChoice* m_pAttr2 = nullptr;
};
