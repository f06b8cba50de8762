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
}

void zcSortLua::SetScript(const std::wstring& script)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_sScript = script;
    m_eState = eState::Unchecked;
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

bool zcSortLua::Run(const wchar_t* a, const wchar_t* b, int& result, std::wstring& error) const
{
    if (m_sScript.empty()) {
        result = 0;  // an empty script: everything is equal
        return true;
    }
    std::wstring text;
    const int rc = zLuaRunDocumentScript(m_pDoc, m_sScript, text, "main",
                                         {zsLuaArg::String(a ? a : L""), zsLuaArg::String(b ? b : L"")});
    if (rc != zLUA_OK) {
        error = text.empty() ? L"the sort script failed" : text;
        return false;
    }
    result = zLeadingInt(text);
    return true;
}

int zcSortLua::Cmp(const wchar_t* a, const wchar_t* b)
{
    // The state lock of the core serialises the Lua runs; this mutex only guards our fields.
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (m_eState == eState::Failed) {
        lock.unlock();
        return zcStrCmp::Cmp(a, b);
    }
    if (m_eState == eState::Unchecked && !m_sScript.empty()) {
        // Check once that the script compiles and defines main: a probe call on two empty texts.
        std::wstring probe;
        const int rc = zLuaRunDocumentScript(m_pDoc, m_sScript + L"\nif type(main) ~= 'function' then "
                                                                 L"error('the script defines no function main') end",
                                             probe, nullptr, {});
        if (rc != zLUA_OK) {
            m_eState = eState::Failed;
            m_sError = probe.empty() ? L"the sort script failed" : probe;
            moLogError(L"Lua sort: %ls; using the default order", m_sError.c_str());
            lock.unlock();
            return zcStrCmp::Cmp(a, b);
        }
    }
    m_eState = eState::Ready;
    int result = 0;
    std::wstring error;
    if (!Run(a, b, result, error)) {
        m_eState = eState::Failed;
        m_sError = error;
        moLogError(L"Lua sort: %ls; using the default order", error.c_str());
        lock.unlock();
        return zcStrCmp::Cmp(a, b);
    }
    return result;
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
