/*
 * Keeps the list of keyboard shortcuts and moves it between memory, the "/Keyboard" group of the
 * configuration store and binary ".zdkeys" files. Loading from the store falls back to a preset
 * file beside the program and then to a built-in table. Each loader adds its entries through
 * AddShortcut, which keeps one entry per key and modifier combination. A file is parsed into a
 * separate list first, so a damaged one leaves the current shortcuts untouched. The field order
 * and the flag bits must stay the same on the reading and writing sides.
 */
#include "Shared/options/appoptions.h"
#include "platform/configstore.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/text/format.h"
#include "quendle/text/path.h"
#include "quendle/text/serialise.h"
#include "quendle/text/stream.h"
#include "quendle/text/strings.h"

#include <wx/confbase.h>

namespace {

constexpr uint32_t kZdkeysMagic = 0xFAFBFCFD;
constexpr int32_t kZdkeysVersion = 1;
constexpr int32_t kMaxShortcuts = 256;
// A shortcut text holds a letter, a phrase or a short script; longer is a damaged file.
constexpr int32_t kMaxShortcutTextUnits = 65536;
// Bigger than 256 records of the longest text: refused unread.
constexpr int64_t kMaxZdkeysBytes = 64LL * 1024 * 1024;
constexpr int32_t kF8 = 347;
constexpr int32_t kF9 = 348;

wxString EntryKey(long i, const wchar_t* suffix)
{
    return wxString(zStrFormat(L"Entry%ld%ls", i, suffix).c_str());
}

bool IsScriptShortcut(const std::wstring& text)
{
    // The prefix is matched without regard to case: the first six characters of "$LUA$:x" are
    // lowered and then compared.
    static const std::wstring prefix = L"$lua$:";
    return text.size() >= prefix.size() && zStrToLower(text.substr(0, prefix.size())) == prefix;
}

// Parses a whole ".zdkeys" image; false with a reason when it is not one or is damaged.
bool ParseZdkeys(const std::string& bytes, std::vector<SKeyboardShortcut>& out, std::wstring& reason)
{
    // The image is a magic number, a version and a record count, followed by the records: key
    // code, text, flags. On a failure `out` may already hold the records read so far, so the
    // caller must not use it then.
    zcMemoryInStream in(bytes);
    const uint32_t magic = static_cast<uint32_t>(Str_ReadInt32(in));
    if (in.Fail() || magic != kZdkeysMagic) {
        reason = L"it is not a keyboard-shortcut file";
        return false;
    }
    const int32_t version = Str_ReadInt32(in);
    if (in.Fail() || version != kZdkeysVersion) {
        reason = zStrFormat(L"its version %d is not supported", version);
        return false;
    }
    int32_t count = Str_ReadInt32(in);
    if (in.Fail() || count < 0) {
        reason = L"its record count is damaged";
        return false;
    }
    // A larger count is cut, not refused: with 300 records the first 256 are taken and the rest
    // are left unread.
    if (count > kMaxShortcuts)
        count = kMaxShortcuts;
    for (int32_t i = 0; i < count; ++i) {
        SKeyboardShortcut s;
        s.nKeyCode = Str_ReadInt32(in);
        s.sText = Str_ReadString(in, kMaxShortcutTextUnits);
        const int32_t flags = Str_ReadInt32(in);
        // One check covers the three reads of the record. It comes before push_back, so a
        // half-read record never reaches the list.
        if (in.Fail()) {
            reason = zStrFormat(L"it is damaged or cut short in record %d of %d", i + 1, count);
            return false;
        }
        // Bit 1 is Ctrl, bit 2 is Alt and bit 4 is Shift, so flags of 5 mean Ctrl+Shift.
        s.bCtrl = flags & 1;
        s.bAlt = flags & 2;
        s.bShift = flags & 4;
        out.push_back(std::move(s));
    }
    return true;
}

} // namespace

void COptions::AddShortcut(int32_t keyCode, const std::wstring& text, bool ctrl, bool alt, bool shift)
{
    // The key code and all three modifiers identify a shortcut. Adding the same combination again
    // replaces its text in place, so the last one added wins and the order of the list is kept.
    for (SKeyboardShortcut& s : m_aKeyboardShortcuts) {
        if (s.nKeyCode == keyCode && s.bCtrl == ctrl && s.bAlt == alt && s.bShift == shift) {
            s.sText = text;
            return;
        }
    }
    SKeyboardShortcut s;
    s.nKeyCode = keyCode;
    s.sText = text;
    s.bCtrl = ctrl;
    s.bAlt = alt;
    s.bShift = shift;
    m_aKeyboardShortcuts.push_back(std::move(s));
}

void COptions::LoadDefaultKeyboardShortcuts()
{
    struct Default {
        int32_t key;
        bool ctrl, shift;
        wchar_t ch;
    };
    // The entries come in pairs: the plain key gives the small letter and the same key with Shift
    // its capital, as with F9 for U+0161 and Shift+F9 for U+0160.
    static const Default defaults[] = {
        {kF9, false, false, 0x0161}, {kF9, false, true, 0x0160}, {'O', true, false, 0x00F4},
        {'O', true, true, 0x00D4},   {'E', true, false, 0x00EA}, {'E', true, true, 0x00CA},
        {kF8, false, false, 0x1E45}, {kF8, false, true, 0x1E44}, {'D', true, false, 0x1E13},
        {'D', true, true, 0x1E12},   {'L', true, false, 0x1E3D}, {'L', true, true, 0x1E3C},
        {'N', true, false, 0x1E4B},  {'N', true, true, 0x1E4A},  {'T', true, false, 0x1E71},
        {'T', true, true, 0x1E70},
    };
    for (const Default& d : defaults)
        AddShortcut(d.key, std::wstring(1, d.ch), d.ctrl, false, d.shift);
}

bool COptions::LoadKeyboardSettingsFromConfig()
{
    m_aKeyboardShortcuts.clear();
    long entries = 0;
    // A stored count of zero is treated like a missing one, so an empty saved list leads to the
    // preset or the defaults at the next load.
    if (g_pConfig && g_pConfig->Read("/Keyboard/Entries", &entries) && entries > 0) {
        if (entries > kMaxShortcuts)
            entries = kMaxShortcuts;
        g_pConfig->SetPath("/Keyboard");
        for (long i = 0; i < entries; ++i) {
            // A missing key code reads as -1 and fails the range test below, so a gap in the
            // numbering skips that entry and loading goes on.
            long code = g_pConfig->ReadLong(EntryKey(i, L"KeyCode"), -1);
            const std::wstring text = g_pConfig->Read(EntryKey(i, L"Text"), wxString()).ToStdWstring();
            long flags = g_pConfig->ReadLong(EntryKey(i, L"Flags"), 0);
            if (code > 0 && code <= INT32_MAX)
                AddShortcut(static_cast<int32_t>(code), text, flags & 1, flags & 2, flags & 4);
        }
        g_pConfig->SetPath("/");
        return true;
    }
    std::wstring preset = g_sAppPath;
    zStrPathAppend(preset, L"Cfg_KeyboardShortcuts.zdkeys");
    // The built-in table is used when the preset is absent or cannot be loaded. A valid preset
    // without records counts as loaded and leaves the list empty.
    if (!zFileExists(preset) || !LoadKeyboardSettings(preset, true))
        LoadDefaultKeyboardShortcuts();
    return true;
}

bool COptions::SaveKeyboardSettingsToConfig()
{
    if (!g_pConfig)
        return true;
    // The old group goes first. Otherwise, when the list shrinks from five entries to three,
    // Entry3 and Entry4 would stay behind in the store.
    g_pConfig->DeleteGroup("/Keyboard");
    g_pConfig->SetPath("/Keyboard");
    g_pConfig->Write("Entries", static_cast<long>(m_aKeyboardShortcuts.size()));
    for (std::size_t i = 0; i < m_aKeyboardShortcuts.size(); ++i) {
        const SKeyboardShortcut& s = m_aKeyboardShortcuts[i];
        const long n = static_cast<long>(i);
        g_pConfig->Write(EntryKey(n, L"KeyCode"), static_cast<long>(s.nKeyCode));
        g_pConfig->Write(EntryKey(n, L"Text"), wxString(s.sText.c_str()));
        g_pConfig->Write(EntryKey(n, L"Flags"), static_cast<long>(zShortcutFlags(s)));
    }
    g_pConfig->SetPath("/");
    g_pConfig->Flush();
    return true;
}

bool COptions::LoadKeyboardSettings(const std::wstring& path, bool clearFirst,
                                    const zScriptShortcutApproval& approve, std::wstring* error)
{
    std::wstring reason;
    std::vector<SKeyboardShortcut> loaded;
    const int64_t size = zGetFileSize(path);
    std::string bytes;
    if (size < 0 || !zReadFileBytes(path, bytes))
        reason = L"it cannot be read";
    else if (size > kMaxZdkeysBytes)
        reason = L"it is too large";
    else
        ParseZdkeys(bytes, loaded, reason);
    // An empty reason stands for success. ParseZdkeys sets one wherever it returns false, which is
    // why its result is not tested above.
    if (!reason.empty()) {
        const std::wstring message =
            zStrFormat(L"The keyboard shortcuts were not imported from \"%ls\": %ls. The current shortcuts are kept.",
                       path.c_str(), reason.c_str());
        moLogError(L"%ls", message.c_str());
        if (error)
            *error = message;
        return false;
    }

    std::vector<std::wstring> scripts;
    for (const SKeyboardShortcut& s : loaded)
        if (IsScriptShortcut(s.sText))
            scripts.push_back(s.sText);
    // The approval is asked once for all scripts together, and not at all when there are none.
    // Without an approval function the scripts are left out and the other shortcuts are still
    // imported.
    const bool takeScripts = !scripts.empty() && approve && approve(scripts);
    if (!scripts.empty() && !takeScripts)
        moLog(L"Keyboard shortcuts: %d shortcuts that run scripts were not imported from \"%ls\"",
              static_cast<int>(scripts.size()), path.c_str());

    // Cleared only now, after the file has been parsed and the question answered; a failed import
    // has returned before this point.
    if (clearFirst)
        m_aKeyboardShortcuts.clear();
    for (const SKeyboardShortcut& s : loaded)
        if (takeScripts || !IsScriptShortcut(s.sText))
            AddShortcut(s.nKeyCode, s.sText, s.bCtrl, s.bAlt, s.bShift);
    if (error)
        error->clear();
    return true;
}

bool COptions::SaveKeyboardSettings(const std::wstring& path) const
{
    zcFileOutStream out(path);
    if (!out.IsOpened())
        return false;
    Str_WriteInt32(out, static_cast<int32_t>(kZdkeysMagic));
    Str_WriteInt32(out, kZdkeysVersion);
    Str_WriteInt32(out, static_cast<int32_t>(m_aKeyboardShortcuts.size()));
    // The order of the three fields must match the reads in ParseZdkeys, since the records carry
    // no names or lengths of their own.
    for (const SKeyboardShortcut& s : m_aKeyboardShortcuts) {
        Str_WriteInt32(out, s.nKeyCode);
        Str_WriteString(out, s.sText);
        Str_WriteInt32(out, zShortcutFlags(s));
    }
    // The caller learns here whether the file was completed, so the result of Commit is the result
    // of the save.
    return out.Commit();
}
