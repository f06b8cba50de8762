// The interface-font items of the settings object and their store ("/UserInterface/Fonts").
#include "Shared/fonts/fontcheck.h"
#include "Shared/options/appoptions.h"
#include "platform/configstore.h"
#include "quendle/base/assert.h"
#include "quendle/text/format.h"
#include "quendle/text/strings.h"

#include <wx/confbase.h>

namespace {

// Upper limit for the entries read back, so a damaged count in the store cannot keep the loading
// loop running for long.
constexpr long kMaxStoredFonts = 1000;

wxString EntryKey(long i, const wchar_t* suffix)
{
    return wxString(zStrFormat(L"Entry%ld%ls", i, suffix).c_str());
}

} // namespace

void COptions::AddUIItem(const zGUID& id, const std::wstring& category, const std::wstring& name,
                         const std::wstring& font, float size)
{
    SUIConfigItem item;
    item.ID = id;
    item.sCategory = category;
    item.sName = name;
    item.sFont = font;
    item.fSize = size;
    // Appends without looking for the same ID. SetUIItem is the way to change an item that may
    // already exist.
    m_aUIConfig.push_back(std::move(item));
}

void COptions::SetUIItem(const zGUID& id, const std::wstring& font, float size)
{
    for (SUIConfigItem& item : m_aUIConfig) {
        if (item.ID == id) {
            item.sFont = font;
            item.fSize = size;
            return;
        }
    }
    // An ID that is not in the list is still kept, with "?" as category and name, so a stored font
    // is not lost.
    AddUIItem(id, L"?", L"?", font, size);
}

SUIConfigItem COptions::GetUIConfig(const zGUID& id) const
{
    SUIConfigItem result;
    // The code below takes m_aUIConfig[0] as the source of fallback values, so the list must not
    // be empty and the default item must stay first.
    const bool listOk = !m_aUIConfig.empty() && m_aUIConfig[0].ID == UI_ID_DEFAULT;
    if (!ZSOFTASSERT(listOk, "the interface-item list must start with the default item")) {
        if (id == UI_ID_DEFAULT) {
            result = m_aUIConfig[0];
        } else {
            for (const SUIConfigItem& item : m_aUIConfig) {
                if (item.ID == id) {
                    // Works on a copy, so the gaps are filled for the caller only. An item with no
                    // font and size 0 takes both from the default item; one with size 14 and no
                    // font takes just the font.
                    result = item;
                    if (result.sFont.empty())
                        result.sFont = m_aUIConfig[0].sFont;
                    if (result.fSize < 1)
                        result.fSize = m_aUIConfig[0].fSize;
                    break;
                }
            }
        }
    }
    // Last resort for the default item's own gaps, for an unknown ID and for a list that failed
    // the check.
    if (result.sFont.empty())
        result.sFont = L"Arial";
    if (result.fSize < 1)
        result.fSize = 9;
    return result;
}

bool COptions::LoadFontSettings()
{
    if (!g_pConfig)
        return true;
    g_pConfig->SetPath("/UserInterface/Fonts");
    long entries = 0;
    if (g_pConfig->Read("Entries", &entries) && entries > 0) {
        if (entries > kMaxStoredFonts)
            entries = kMaxStoredFonts;
        for (long i = 0; i < entries; ++i) {
            const std::wstring idText = g_pConfig->Read(EntryKey(i, L"ID"), wxString()).ToStdWstring();
            const std::wstring font = g_pConfig->Read(EntryKey(i, L"Font"), wxString()).ToStdWstring();
            // A missing size reads as 0, which GetUIConfig later replaces because it is below 1.
            const float size = zStringToFloat(g_pConfig->Read(EntryKey(i, L"Size"), wxString("0")).ToStdWstring());
            zGUID id;
            if (idText.size() != 32 || !zStringToGUID(id, idText))
                continue;
            // A font that is not present on this machine becomes an empty name, so GetUIConfig
            // falls back to the default item's font. The stored size is kept.
            SetUIItem(id, moFontExists(font) ? font : std::wstring(), size);
        }
    }
    g_pConfig->SetPath("/");
    return true;
}

bool COptions::SaveFontSettings()
{
    if (!g_pConfig)
        return true;
    g_pConfig->SetPath("/UserInterface/Fonts");
    // The loader goes by this count, so entries left over from a longer list are not read again.
    g_pConfig->Write("Entries", static_cast<long>(m_aUIConfig.size()));
    for (std::size_t i = 0; i < m_aUIConfig.size(); ++i) {
        const SUIConfigItem& item = m_aUIConfig[i];
        const long n = static_cast<long>(i);
        g_pConfig->Write(EntryKey(n, L"ID"), wxString(zGUIDToString(item.ID).c_str()));
        g_pConfig->Write(EntryKey(n, L"Font"), wxString(item.sFont.c_str()));
        // The size is stored as text and read back with zStringToFloat: 9.5 becomes "9.500000".
        g_pConfig->Write(EntryKey(n, L"Size"), wxString(zStrFormat(L"%f", static_cast<double>(item.fSize)).c_str()));
    }
    g_pConfig->SetPath("/");
    g_pConfig->Flush();
    return true;
}
