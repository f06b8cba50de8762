#pragma once
// The Lua-script sort: a sort method whose comparison is a user's Lua function `main(a, b)`.
#include "quendle/sort/sortplugin.h"
#include "quendle/text/guid.h"

#include <mutex>
#include <string>

class zcDocument;

/// Orders strings by the integer a Lua script's global `main(a, b)` returns (its leading integer
/// part: "2.5" counts as 2). The script travels in the configuration block (Int32 version 1, then
/// the script text), so it is a document script: it runs only when the document is trusted, in
/// the core's sandbox, serialised on the core's Lua state. Trust is decided and the script checked
/// once, before the first sort after the script or document was set (PrepareComparisons), never
/// inside a comparison and never under this object's lock; when the script does not compile, has
/// no `main`, fails, or its document is not trusted, every comparison falls back to code-point
/// order and GetLastError says why.
class zcSortLua : public zcSort
{
public:
    zcSortLua() = default;
    ~zcSortLua() override;

    int Cmp(const wchar_t* a, const wchar_t* b) override;
    /// Takes the trust decision and checks the script when that is still to do (Cmp does it
    /// itself when nobody called this first).
    void PrepareComparisons() override;
    /// A block of more than 3 bytes is read (0); a shorter one means "old instance, will resort" (1).
    int InitializeSort(const void* block, unsigned size) override;
    bool CanConfigure() override { return true; }
    /// Edits the script through the program's text-input dialog (see zSetLuaSortScriptEditor);
    /// true when the user confirmed.
    bool ConfigureSortMethod(void* parentWindow) override;
    void SaveCfgBlock(zcOutStream* out) override;
    /// Empties the script, then reads version 1 and the script; false for another version.
    bool ReadCfgBlock(zcInStream* in) override;

    /// The document whose trust decides whether the script may run (null: never trusted). The
    /// sort method that owns this sort sets it to its document (see zcSortMethod::SetDocument).
    void SetDocument(zcDocument* doc);
    void SetScript(const std::wstring& script);
    std::wstring GetScript() const;
    /// Why comparisons use the default order; empty while the script works.
    std::wstring GetLastError() const;

private:
    enum class eState { Unchecked, Ready, Failed };

    mutable std::mutex m_Mutex;
    std::wstring m_sScript;
    zcDocument* m_pDoc = nullptr;
    eState m_eState = eState::Unchecked;
    std::wstring m_sError;
    unsigned m_nGeneration = 0;  // counts SetScript and SetDocument calls
};

/// The program's text-input dialog for the script ("Edit script", field "Script"): returns true
/// and sets `script` when the user confirmed. Without an editor ConfigureSortMethod returns false.
using zLuaSortScriptEditor = bool (*)(void* parentWindow, std::wstring& script);
void zSetLuaSortScriptEditor(zLuaSortScriptEditor editor);

/// The leading integer of a text: optional white space, an optional sign, decimal digits (0 when
/// there are none; clamped to the int range).
int zLeadingInt(const std::wstring& text);

extern const zGUID zLUA_SORT_GUID;
/// Registers the sort in g_pSortRegistry ("Lua Script Sort", "Lua script sorting").
bool zRegisterLuaSort();
bool zUnregisterLuaSort();
