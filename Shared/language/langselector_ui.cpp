/*
 * Builds the row of choices, keeps script, region and variant in line with the language, and has
 * the database turn the chosen names into a tag. Item 0 of each choice is a translated prompt, so
 * a position of 0 or less means nothing is chosen. A language change runs through
 * ProcessLangSelectionChanged, which resets the dependent choices, lays out the row and then
 * announces; a script or region change only announces. m_pRow stays null until the constructor has
 * filled all choices, and the null pointer holds back layout and events until then.
 */
#include "Shared/language/langselector_ui.h"

#include <wx/odcombo.h>
#include <wx/sizer.h>
#include <wx/wupdlock.h>

#include "Shared/fonts/fontcheck.h"
#include "Shared/language/langchoices.h"
#include "quendle/base/assert.h"
#include "quendle/intl/languagedb.h"
#include "quendle/loc/locengine.h"

namespace {

constexpr int kLanguageId = 20050, kScriptId = 20051, kRegionId = 20052, kChoiceWidth = 94;

// A null choice counts as nothing chosen, so callers can pass m_pVariant without knowing whether
// the language has one. The test also covers wxNOT_FOUND (-1) and the prompt at 0.
wxString SelectedText(const zLangChoice* choice)
{
    if (!choice || choice->GetSelection() <= 0)
        return {};
    return choice->GetString(static_cast<unsigned>(choice->GetSelection()));
}

zLangChoice* MakeChoice(wxWindow* parent, wxWindowID id, const char* promptKey)
{
    auto* choice = new zLangChoice(parent, id, "", wxDefaultPosition, wxSize(kChoiceWidth, -1), 0, nullptr,
                                   wxCB_READONLY);
    choice->Append(g_LocEngine.FindTranslation(promptKey));
    return choice;
}

// Deprecated names are left out, so a later FindString for one of them finds nothing. The prompt
// must already be in the choice: the first name added becomes item 1.
void FillNames(zLangChoice* choice, const zcLanguageDatabase::zRecordMap& list)
{
    wxArrayString names;
    for (const auto& [name, record] : list)
        if (record.sDeprecated.empty())
            names.Add(name);
    choice->Append(names);
    choice->SetSelection(0);
}

}  // namespace

wxBEGIN_EVENT_TABLE(CZDLangSelector, wxPanel)
    EVT_COMBOBOX(kLanguageId, CZDLangSelector::OnLangSelectionChanged)
    EVT_COMBOBOX(kScriptId, CZDLangSelector::OnScriptChanged)
    EVT_COMBOBOX(kRegionId, CZDLangSelector::OnRegionChanged)
wxEND_EVENT_TABLE()

CZDLangSelector::CZDLangSelector(wxWindow* parent, wxWindowID id, const wxString& initialLanguage,
                                 bool disableInsteadOfHide)
    : m_bDisableInsteadOfHide(disableInsteadOfHide)
{
    ZASSERT(parent);
    // The base was default-constructed, so the window only exists from here on; the font and the
    // child choices need it.
    Create(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    SetFont(wxFont(wxNORMAL_FONT->GetPointSize(), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                   moFontExists(L"Arial Unicode MS") ? "Arial Unicode MS" : "Arial"));
    const zcLanguageDatabase& db = zGetLanguageDatabase();
    m_pLanguage = MakeChoice(this, kLanguageId, "SELECT_LANGUAGE");
    // Stays at 0, the prompt, when no name equals initialLanguage exactly. The size is read after
    // Add, so a match on the third name gives 3, its position behind the prompt.
    int initial = 0;
    {
        wxWindowUpdateLocker freeze(m_pLanguage);
        wxArrayString names;
        for (const auto& name : zLanguageChoiceNames(db)) {
            names.Add(name);
            if (name == initialLanguage.ToStdWstring())
                initial = static_cast<int>(names.size());  // after the prompt; the last equal one counts
        }
        m_pLanguage->Append(names);
    }
    m_pScript = MakeChoice(this, kScriptId, "SELECT_SCRIPT");
    FillNames(m_pScript, db.m_paScriptList);
    m_pRegion = MakeChoice(this, kRegionId, "SELECT_REGION");
    FillNames(m_pRegion, db.m_paRegionList);
    m_pLanguage->SetSelection(initial);
    // Needs all three choices, because it sets script and region too. It runs before m_pRow is
    // created, so nothing is announced, and it may already create m_pVariant.
    ProcessLangSelectionChanged();
    m_pRow = new wxBoxSizer(wxHORIZONTAL);
    for (zLangChoice* choice : {m_pLanguage, m_pScript, m_pRegion})
        m_pRow->Add(choice, 1, wxALL | wxFIXED_MINSIZE, 2);
    // A variant choice made for the initial language joins the row now that the row exists.
    if (m_pVariant)
        m_pRow->Add(m_pVariant, 0, wxALL | wxFIXED_MINSIZE, 2);
    SetSizer(m_pRow);
}

CZDLangSelector::~CZDLangSelector() = default;

wxString CZDLangSelector::GetLanguageName() const { return SelectedText(m_pLanguage); }

// Choices still on their prompt reach the database as empty strings, so the prompt text never gets
// into a tag.
wxString CZDLangSelector::GetSelectedLanguageCode() const
{
    const wxString language = SelectedText(m_pLanguage);
    if (language.empty())
        return {};
    return zGetLanguageDatabase().GetLanguageCode(language.ToStdWstring(), SelectedText(m_pScript).ToStdWstring(),
                                                  SelectedText(m_pRegion).ToStdWstring(),
                                                  SelectedText(m_pVariant).ToStdWstring());
}

// The search respects case. Even when the name is not found, the call below puts script and region
// back to the language's defaults, so an earlier choice there is lost.
void CZDLangSelector::SelectByName(const wxString& name)
{
    const int at = m_pLanguage->FindString(name, true);
    if (at > 0)
        m_pLanguage->SetSelection(at);
    ProcessLangSelectionChanged();
}

void CZDLangSelector::ClearLanguageSelection()
{
    m_pLanguage->SetSelection(0);
    m_pScript->SetSelection(0);
    m_pRegion->SetSelection(0);
    ShowScriptAndRegion(false);
    DropVariant();
    Announce();
}

void CZDLangSelector::ShowScriptAndRegion(bool show)
{
    for (zLangChoice* choice : {m_pScript, m_pRegion}) {
        if (m_bDisableInsteadOfHide)
            choice->Enable(show);
        else
            choice->Show(show);
    }
}

// The row lets go of the window before it is destroyed, and the pointer is cleared so that
// SelectedText reads the variant as empty. During construction there is no row to detach from.
void CZDLangSelector::DropVariant()
{
    if (!m_pVariant)
        return;
    if (m_pRow)
        m_pRow->Detach(m_pVariant);
    m_pVariant->Destroy();
    m_pVariant = nullptr;
}

void CZDLangSelector::ProcessLangSelectionChanged()
{
    const zcLanguageDatabase& db = zGetLanguageDatabase();
    const int position = m_pLanguage->GetSelection();
    const wxString text = SelectedText(m_pLanguage);
    // Names in m_paGrandFatherList are handled like no language: script and region return to their
    // prompts, so values from the previous language cannot enter the tag.
    if (position <= 0 || db.m_paGrandFatherList.count(text.ToStdWstring())) {
        m_pScript->SetSelection(0);
        m_pRegion->SetSelection(0);
        ShowScriptAndRegion(false);
        DropVariant();
    } else if (const zsLanguageRecord* record = db.FindLanguage(text.ToStdWstring())) {
        wxWindowUpdateLocker freeze(this);
        int script = 0;
        const std::wstring implied = zcLanguageDatabase::DefaultScript(*record);
        // The record gives a script code but the choice lists names, so the code is first matched
        // to a name and that name to a position. A failed search returns -1, which max turns into
        // 0, the prompt.
        if (!implied.empty())
            for (const auto& [name, s] : db.m_paScriptList)
                if (s.sCode == implied && s.sDeprecated.empty()) {
                    script = std::max(0, m_pScript->FindString(name, true));
                    break;
                }
        m_pScript->SetSelection(script);
        ShowScriptAndRegion(true);
        // The old variants belong to the previous language, so their choice goes even when the new
        // language gets one of its own.
        DropVariant();
        if (record->aVariants.size() > 1) {
            m_pVariant = MakeChoice(this, wxID_ANY, "SELECT_VARIANT");
            for (const auto& variant : record->aVariants)
                if (variant.sDeprecated.empty())
                    m_pVariant->Append(variant.sName);
            m_pVariant->SetSelection(0);
            if (m_pRow)
                m_pRow->Add(m_pVariant, 0, wxALL | wxFIXED_MINSIZE, 2);
        }
    }
    // Choices may have appeared or vanished, so the parent is laid out as well. The announcement
    // comes last, so that handlers see the finished state.
    if (m_pRow) {
        m_pRow->Layout();
        if (GetParent())
            GetParent()->Layout();
        Refresh();
        Announce();
    }
}

void CZDLangSelector::Announce() { Evt_LangSelector_Changed.Trigger(this, nullptr); }

void CZDLangSelector::OnLangSelectionChanged(wxCommandEvent&) { ProcessLangSelectionChanged(); }

void CZDLangSelector::OnScriptChanged(wxCommandEvent&)
{
    if (m_pRow)
        Announce();
}

void CZDLangSelector::OnRegionChanged(wxCommandEvent&)
{
    if (m_pRow)
        Announce();
}
