/*
 * Edits a comparison in place: a choice or text box writes its value straight into the
 * zcOperandCompare given to Init, and Changed then tells the owner. RebuildFieldLists fills both
 * field choices and m_aFieldAttributes in one pass, so a row number is also the index of its
 * attribute, with row 0 standing for no field. The constructor subscribes to structure events
 * before Init has supplied a comparison, so the handlers first test that there is one. A structure
 * event drops both chosen attributes, refills the lists and counts as a change, just like an edit
 * by the user.
 */
#include "editor/search/compareconfig_ui.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "quendle/base/log.h"
#include "quendle/filter/operandcompare.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/coreevents.h"

COperandCompareConfig::COperandCompareConfig(wxWindow* parent) : wxPanel(parent, wxID_ANY)
{
    moLog("COperandCompareConfig::COperandCompareConfig [%p]", static_cast<void*>(this));
    // The page registers itself as the owner and gets that pointer back in OnDTDEvent, which is
    // static and has no `this`.
    g_EvtGroupDTD.AddHandlerAll(this, &COperandCompareConfig::OnDTDEvent);
}

COperandCompareConfig::~COperandCompareConfig()
{
    moLog("COperandCompareConfig::~COperandCompareConfig");
    // Without this the group would go on calling OnDTDEvent with a pointer to a destroyed page.
    g_EvtGroupDTD.RemoveHandlerAll(this);
}

void COperandCompareConfig::Init(zcDocument* doc, zcOperandCompare* config)
{
    moLog("COperandCompareConfig::Init");
    m_pDoc = doc;
    m_pCompareConfig = config;
    // Tested after both pointers are stored: without a comparison no controls are made, and
    // OnChoice, OnText and OnDTDEvent return at once.
    if (!config) {
        moLogError("COperandCompareConfig::Init: no comparison to edit");
        return;
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* first = new wxStaticBoxSizer(wxVERTICAL, this, wxT("Value 1"));
    m_pAttr1 = new wxChoice(first->GetStaticBox(), ID_ATTR1);
    m_pAttr1->SetName(wxT("CompareField1"));
    first->Add(m_pAttr1, 0, wxEXPAND | wxALL, 2);
    first->Add(new wxStaticText(first->GetStaticBox(), wxID_ANY, wxT("Compare results of zQuery expression [beta]:")),
               0, wxEXPAND | wxALL, 2);
    auto* query1 = new wxTextCtrl(first->GetStaticBox(), ID_QUERY1);
    query1->SetName(wxT("CompareQuery1"));
    first->Add(query1, 0, wxEXPAND | wxALL, 2);
    sizer->Add(first, 0, wxEXPAND | wxALL, 2);

    auto* operation = new wxChoice(this, ID_OPERATION);
    operation->SetName(wxT("CompareOperator"));
    for (const wchar_t* name : zCompareOperatorNames)
        operation->Append(name);
    // OnChoice stores the row as the operator, so the names must stand in operator order. A number
    // out of range, such as -1, shows as row 0 while the comparison keeps its value until the user
    // picks a row.
    operation->SetSelection(config->nOperator >= 0 && config->nOperator < zCOMPARE_COUNT ? config->nOperator : 0);
    sizer->Add(operation, 0, wxEXPAND | wxALL, 2);

    auto* second = new wxStaticBoxSizer(wxVERTICAL, this, wxT("Value 2"));
    m_pAttr2 = new wxChoice(second->GetStaticBox(), ID_ATTR2);
    m_pAttr2->SetName(wxT("CompareField2"));
    second->Add(m_pAttr2, 0, wxEXPAND | wxALL, 2);
    // Called once both choices exist, because it returns without filling either when one is
    // missing.
    RebuildFieldLists();
    second->Add(new wxStaticText(second->GetStaticBox(), wxID_ANY, wxT("Compare against specific value:")), 0,
                wxEXPAND | wxALL, 2);
    auto* text = new wxTextCtrl(second->GetStaticBox(), ID_TEXT);
    text->SetName(wxT("CompareValue"));
    second->Add(text, 0, wxEXPAND | wxALL, 2);
    second->Add(new wxStaticText(second->GetStaticBox(), wxID_ANY,
                                 wxT("Compare against results of zQuery expression [beta]:")),
                0, wxEXPAND | wxALL, 2);
    auto* query2 = new wxTextCtrl(second->GetStaticBox(), ID_QUERY2);
    query2->SetName(wxT("CompareQuery2"));
    second->Add(query2, 0, wxEXPAND | wxALL, 2);
    sizer->Add(second, 0, wxEXPAND | wxALL, 2);

    for (wxChoice* choice : {operation, m_pAttr1, m_pAttr2})
        choice->Bind(wxEVT_CHOICE, &COperandCompareConfig::OnChoice, this);
    for (wxTextCtrl* box : {text, query1, query2})
        box->Bind(wxEVT_TEXT, &COperandCompareConfig::OnText, this);
    SetSizer(sizer);
}

void COperandCompareConfig::RebuildFieldLists()
{
    moLog("COperandCompareConfig::RebuildFieldLists");
    // Init without a comparison makes no choices, and this public method may still be called.
    if (!m_pAttr1 || !m_pAttr2)
        return;
    // Starts with the null that matches the "-" row; from here on a row and an attribute are added
    // together.
    m_aFieldAttributes.assign(1, nullptr);
    wxArrayString items;
    items.Add(wxT("-"));
    int select1 = 0, select2 = 0;
    zcDTD* dtd = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    for (unsigned e = 0; dtd && e < dtd->GetNumElements(); ++e) {
        zcElement* element = dtd->GetElement(e);
        if (!element || zIsSpecialElement(element->GetID()))
            continue;
        for (unsigned a = 0; a < element->GetNumAttributes(); ++a) {
            zcAttribute* attr = element->GetAttribute(a);
            if (!attr)
                continue;
            // The size is read before the row is added, so it is the row this attribute is about
            // to take: the first one listed gets 1. An attribute that is not met leaves 0, which
            // shows "-".
            if (m_pCompareConfig && attr == m_pCompareConfig->pAttr1)
                select1 = static_cast<int>(items.size());
            if (m_pCompareConfig && attr == m_pCompareConfig->pAttr2)
                select2 = static_cast<int>(items.size());
            items.Add(wxString(element->GetName()) + wxT(":") + wxString(attr->GetName()));
            m_aFieldAttributes.push_back(attr);
        }
    }
    for (wxChoice* choice : {m_pAttr1, m_pAttr2}) {
        choice->Clear();
        choice->Append(items);
    }
    // Selecting from code sends no choice event, so a refill does not run OnChoice or the
    // callbacks.
    m_pAttr1->SetSelection(select1);
    m_pAttr2->SetSelection(select2);
}

void COperandCompareConfig::Changed()
{
    // Calling an empty std::function throws, so those are passed over.
    for (const auto& callback : m_aChangeCallbacks)
        if (callback)
            callback();
}

void COperandCompareConfig::OnChoice(wxCommandEvent& event)
{
    if (!m_pCompareConfig)
        return;
    const int selection = event.GetSelection();
    switch (event.GetId()) {
    case ID_OPERATION:
        if (selection < 0 || selection >= zCOMPARE_COUNT)
            return;
        m_pCompareConfig->nOperator = selection;
        break;
    case ID_ATTR1:
    case ID_ATTR2: {
        if (selection < 0 || selection >= static_cast<int>(m_aFieldAttributes.size()))
            return;
        // Row 0 yields null, which clears the field in the comparison.
        zcAttribute* attr = m_aFieldAttributes[static_cast<size_t>(selection)];
        const bool firstField = event.GetId() == ID_ATTR1;
        (firstField ? m_pCompareConfig->pAttr1 : m_pCompareConfig->pAttr2) = attr;
        if (attr)
            moLog(L"%ls[%ls]", firstField ? L"ATTR1" : L"ATTR2", attr->GetName());
        break;
    }
    default:
        return;
    }
    Changed();
}

void COperandCompareConfig::OnText(wxCommandEvent& event)
{
    moLog("[%p]OnText", static_cast<void*>(this));
    if (!m_pCompareConfig)
        return;
    // The event carries the whole content of the box, not just the last edit.
    const std::wstring text = event.GetString().ToStdWstring();
    switch (event.GetId()) {
    case ID_TEXT:
        m_pCompareConfig->sText2 = text;
        break;
    case ID_QUERY1:
        m_pCompareConfig->sQuery1 = text;
        break;
    case ID_QUERY2:
        m_pCompareConfig->sQuery2 = text;
        break;
    default:
        break;
    }
    Changed();
}

void COperandCompareConfig::OnDTDEvent(zcEvent* evt, void* owner, void*, void*)
{
    auto* page = static_cast<COperandCompareConfig*>(owner);
    moLog("COperandCompareConfig::OnEvent");
    if (!page->m_pCompareConfig || !g_EvtGroupDTD.IsInGroup(evt))
        return;
    // The structure changed: the attributes chosen may be gone.
    page->m_pCompareConfig->pAttr1 = nullptr;
    page->m_pCompareConfig->pAttr2 = nullptr;
    // Both fields are null by now. Clearing them first matters because the rebuild compares
    // addresses, and a new attribute could sit where a deleted one was.
    page->RebuildFieldLists();
    page->Changed();
}
