#include "Shared/sorts/luasort.h"

#include "quendle/base/log.h"
#include "quendle/sort/sortregistry.h"
#include "quendle/lua/luastate.h"
#include "quendle/text/serialise.h"
#include "quendle/text/stream.h"

#include <climits>
#include <cwctype>

const zGUID zLUA_SORT_GUID = zStringToGUID(L"{9D93CFE2-D41D-4BEF-AED6-F2499EE3A7B3}");

namespace {
zLuaSortScriptEditor g_pfnScriptEditor = nullptr;
zcSort* CreateLuaSort() { return new zcSortLua(); }
void BindLuaSortDocument(zcSort* sort, zcDocument* doc)
{
    if (auto* lua = dynamic_cast<zcSortLua*>(sort))
        lua->SetDocument(doc);
}
}  // namespace

void zSetLuaSortScriptEditor(zLuaSortScriptEditor editor) { g_pfnScriptEditor = editor; }

int zLeadingInt(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    long long v = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        v = v * 10 + (text[i] - L'0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        v = INT_MAX;
    return static_cast<int>(v);
}

zcSortLua::~zcSortLua() = default;

void zcSortLua::SetDocument(zcDocument* doc)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_pDoc = doc;
    m_eState = eState::Unchecked;
    ++m_nGeneration;
}

void zcSortLua::SetScript(const std::wstring& script)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_sScript = script;
    m_eState = eState::Unchecked;
    ++m_nGeneration;
    m_sError.clear();
}

std::wstring zcSortLua::GetScript() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_sScript;
}

std::wstring zcSortLua::GetLastError() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_sError;
}

void zcSortLua::PrepareComparisons()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (m_eState != eState::Unchecked)
        return;
    const std::wstring script = m_sScript;
    zcDocument* const doc = m_pDoc;
    const unsigned generation = m_nGeneration;
    lock.unlock();

    // The trust callback reads this sort's script (GetScript) and may ask the user: no lock here.
    eState state = eState::Ready;
    std::wstring error;
    if (!script.empty()) {
        if (!zIsDocumentTrusted(doc)) {
            state = eState::Failed;
            error = L"the document is not trusted; its sort script does not run";
        } else {
            // Check once that the script compiles and defines main.
            std::wstring probe;
            const int rc = zLuaRunTrustedDocumentScript(
                script + L"\nif type(main) ~= 'function' then error('the script defines no function main') end",
                probe, nullptr, {});
            if (rc != zLUA_OK) {
                state = eState::Failed;
                error = probe.empty() ? L"the sort script failed" : probe;
            }
        }
    }
    lock.lock();
    if (generation != m_nGeneration)
        return;  // the script or document changed meanwhile: the next comparison decides again
    m_eState = state;
    m_sError = error;
    if (state == eState::Failed)
        moLogError(L"Lua sort: %ls; using the default order", error.c_str());
}

int zcSortLua::Cmp(const wchar_t* a, const wchar_t* b)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (m_eState == eState::Unchecked) {
        lock.unlock();
        PrepareComparisons();
        lock.lock();
    }
    if (m_eState != eState::Ready) {
        lock.unlock();
        return zcStrCmp::Cmp(a, b);
    }
    const std::wstring script = m_sScript;
    const unsigned generation = m_nGeneration;
    lock.unlock();
    if (script.empty())
        return 0;  // an empty script: everything is equal

    // The script runs with no lock of ours held (the core's Lua lock serialises the runs).
    std::wstring text;
    const int rc = zLuaRunTrustedDocumentScript(script, text, "main",
                                                {zsLuaArg::String(a ? a : L""), zsLuaArg::String(b ? b : L"")});
    if (rc == zLUA_OK)
        return zLeadingInt(text);
    const std::wstring error = text.empty() ? L"the sort script failed" : text;
    lock.lock();
    if (generation == m_nGeneration) {
        m_eState = eState::Failed;
        m_sError = error;
    }
    lock.unlock();
    moLogError(L"Lua sort: %ls; using the default order", error.c_str());
    return zcStrCmp::Cmp(a, b);
}

int zcSortLua::InitializeSort(const void* block, unsigned size)
{
    if (block && size > 3) {
        moLog("zcSortLua: InitializeSort: Loading stored configuration data block (size=%d)", static_cast<int>(size));
        zcMemoryInStream in(block, size);
        ReadCfgBlock(&in);
        return 0;
    }
    moLog("zcSortLua::InitializeSort: Old plugin instance, will resort");
    return 1;
}

bool zcSortLua::ConfigureSortMethod(void* parentWindow)
{
    if (!g_pfnScriptEditor)
        return false;
    std::wstring script = GetScript();
    if (!g_pfnScriptEditor(parentWindow, script))
        return false;
    SetScript(script);
    return true;
}

void zcSortLua::SaveCfgBlock(zcOutStream* out)
{
    if (!out)
        return;
    const std::wstring script = GetScript();
    Str_WriteInt32(*out, 1);
    Str_WriteString(*out, script);
}

bool zcSortLua::ReadCfgBlock(zcInStream* in)
{
    SetScript(L"");
    if (!in)
        return false;
    if (Str_ReadInt32(*in) != 1)
        return false;
    std::wstring script;
    if (!Str_ReadString(*in, script))
        return false;
    SetScript(script);
    return true;
}

bool zRegisterLuaSort()
{
    return g_pSortRegistry &&
           g_pSortRegistry->RegisterSortPlugin(zLUA_SORT_GUID, L"Lua Script Sort", L"Lua script sorting", &CreateLuaSort,
                                             &BindLuaSortDocument);
}

bool zUnregisterLuaSort()
{
    return g_pSortRegistry && g_pSortRegistry->UnregisterSortPlugin(zLUA_SORT_GUID);
}
