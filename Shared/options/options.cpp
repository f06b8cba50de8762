/*
 * Mirrors a set of typed properties into the configuration store and tells listeners when a value
 * changes; a second, plain set is filled from a key=value text file. A new property takes its
 * stored value, or puts its default into the store when the key is missing. OnPropertyValueChanged
 * does the writing, and m_bReadingFromConfig decides there whether the listeners are called. The
 * getters turn to the store just for keys that the set does not hold. Methods that move the
 * store's current path put it back to "/" before they return.
 */
#include "Shared/options/options.h"

#include "platform/configstore.h"
#include "quendle/base/globals.h"
#include "quendle/text/format.h"
#include "quendle/text/strings.h"
#include "quendle/text/textfile.h"

#include <wx/confbase.h>

#include <algorithm>

namespace {

wxString ToWx(const std::wstring& s) { return wxString(s.c_str()); }

// The store path of a property's group ("Exporters/HTML" becomes "/Exporters/HTML").
wxString GroupPath(const zcVar& var) { return "/" + ToWx(var.GetPath()); }

} // namespace

zcOptions::zcOptions() = default;
zcOptions::~zcOptions() = default;

void zcOptions::OnPropertyAdded(unsigned index)
{
    zcProperties::OnPropertyAdded(index);
    if (!g_pConfig)
        return;
    const zcVar var = GetPropertyVar(index);
    const wxString key = ToWx(var.GetName());
    g_pConfig->SetPath(GroupPath(var));
    // Set before a value goes into the property, so that a change notification raised on the way
    // stays silent towards the listeners.
    m_bReadingFromConfig = true;
    bool present = false;
    switch (var.GetType()) {
    case zTYPE_BOOL: {
        bool b = false;
        if ((present = g_pConfig->Read(key, &b)))
            SetPropertyValue(index, b ? L"true" : L"false");
        break;
    }
    case zTYPE_INTEGER: {
        long n = 0;
        if ((present = g_pConfig->Read(key, &n)))
            SetPropertyValue(index, zStrFormat(L"%d", static_cast<int>(n)));
        break;
    }
    case zTYPE_STRING: {
        wxString s;
        if ((present = g_pConfig->Read(key, &s)))
            SetPropertyValue(index, s.ToStdWstring());
        break;
    }
    case zTYPE_DOUBLE: {
        double d = 0;
        if ((present = g_pConfig->Read(key, &d)))
            SetPropertyValue(index, zStrFormat(L"%f", d));
        break;
    }
    default:
        present = true; // other types are not mirrored
        break;
    }
    // For a missing key the change handler writes the property's default to the store. The flag is
    // still set here, so the listeners are not called.
    if (!present)
        OnPropertyValueChanged(index);
    m_bReadingFromConfig = false;
    g_pConfig->SetPath("/");
}

void zcOptions::OnPropertyValueChanged(unsigned index)
{
    zcProperties::OnPropertyValueChanged(index);
    // The listeners are handed this local object, so it stays valid even if one of them changes
    // the set while they run.
    const zcProperty prop = GetProperty(index);
    if (g_pConfig) {
        const wxString key = ToWx(prop.GetName());
        const std::wstring& value = prop.GetValue();
        g_pConfig->SetPath(GroupPath(prop));
        switch (prop.GetType()) {
        case zTYPE_BOOL:
            g_pConfig->Write(key, zStrIsTrueHelper(value));
            break;
        case zTYPE_INTEGER:
            g_pConfig->Write(key, zStringToLong(value));
            break;
        case zTYPE_STRING:
            g_pConfig->Write(key, ToWx(value));
            break;
        case zTYPE_DOUBLE:
            g_pConfig->Write(key, zStringToDouble(value));
            break;
        default:
            break;
        }
        g_pConfig->SetPath("/");
    }
    // The store has been written by now, also while a property is being added; just the
    // announcement is left out.
    if (m_bReadingFromConfig)
        return;
    // A listener may add or remove listeners; the ones present at the change are called.
    const auto listeners = m_aChangeCallbacks;
    // The copied list holds shared pointers, so a callable removed during the loop stays alive and
    // is still called. Both tests are needed: the pointer may be null, and calling an empty
    // std::function throws.
    for (const auto& cb : listeners)
        if (cb && *cb)
            (*cb)(prop, prop.GetValue());
}

// The result is an absolute key, so the store's current path does not matter: group
// "Exporters/HTML" with key "Indent" gives "/Exporters/HTML/Indent", and an empty group gives
// "/Indent".
std::wstring zcOptions::UndeclaredStoreKey(const std::wstring& path, const std::wstring& key) const
{
    if (!g_pConfig || key.empty() || FindPropertyIndex(path, key) >= 0)
        return {};
    const std::wstring group = NormalisePath(path);
    return L"/" + group + (group.empty() ? L"" : L"/") + key;
}

bool zcOptions::GetBool(const std::wstring& path, const std::wstring& key, bool defaultValue) const
{
    const std::wstring stored = UndeclaredStoreKey(path, key);
    bool b = false;
    // A non-empty key also proves that g_pConfig is not null, so this test must come before the
    // Read. When Read finds nothing it returns false and the base class answers.
    if (!stored.empty() && g_pConfig->Read(ToWx(stored), &b))
        return b;
    return zcProperties::GetBool(path, key, defaultValue);
}

int zcOptions::GetInt(const std::wstring& path, const std::wstring& key, int defaultValue) const
{
    const std::wstring stored = UndeclaredStoreKey(path, key);
    long n = 0;
    if (!stored.empty() && g_pConfig->Read(ToWx(stored), &n))
        return static_cast<int>(n);
    return zcProperties::GetInt(path, key, defaultValue);
}

double zcOptions::GetDouble(const std::wstring& path, const std::wstring& key, double defaultValue) const
{
    const std::wstring stored = UndeclaredStoreKey(path, key);
    double d = 0;
    if (!stored.empty() && g_pConfig->Read(ToWx(stored), &d))
        return d;
    return zcProperties::GetDouble(path, key, defaultValue);
}

std::wstring zcOptions::GetString(const std::wstring& path, const std::wstring& key,
                                  const std::wstring& defaultValue) const
{
    const std::wstring stored = UndeclaredStoreKey(path, key);
    wxString s;
    if (!stored.empty() && g_pConfig->Read(ToWx(stored), &s))
        return s.ToStdWstring();
    return zcProperties::GetString(path, key, defaultValue);
}

std::wstring zcOptions::GetValue(const std::wstring& path, const std::wstring& key,
                                 const std::wstring& defaultValue) const
{
    // Goes through the virtual GetString, so an undeclared key is looked up in the store here as
    // well.
    return GetString(path, key, defaultValue);
}

void zcOptions::AddChangeCallback(std::shared_ptr<zOptionsChangeFunction> callback)
{
    m_aChangeCallbacks.push_back(std::move(callback));
}

void zcOptions::RemoveChangeCallback(const zOptionsChangeFunction* callback)
{
    // Compares addresses, not what the callables do. A null argument removes the entries that hold
    // no pointer.
    std::erase_if(m_aChangeCallbacks, [callback](const auto& cb) { return cb.get() == callback; });
}

zcOptions* zGetOptions()
{
    static zcOptions options;
    return &options;
}

namespace {

zcProperties& AppConfig()
{
    static zcProperties appConfig;
    return appConfig;
}

} // namespace

const zcProperties* zGetAppConfig()
{
    return &AppConfig();
}

bool zLoadAppConfig(const std::wstring& path)
{
    return zLoadAppProperties(&AppConfig(), path);
}

bool zLoadAppProperties(zcProperties* props, const std::wstring& path)
{
    if (!props)
        return false;
    int bomKind = 0;
    zTEXT_HANDLE h = zOpenTextFile(path, bomKind, zENCODING_NONE);
    if (!h)
        return false;
    zcTextFileLineReader reader(h, bomKind, zENCODING_NONE);
    std::wstring line;
    while (reader.ReadLineIntoStr(line)) {
        if (!line.empty() && line[0] == L'#')
            continue;
        const std::size_t eq = line.find(L'=');
        if (eq == std::wstring::npos || eq == 0)
            continue;
        // "Title=a=b" gives the key "Title" and the value "a=b". "Name=" gives an empty value,
        // because substr may start at the very end of the line.
        props->SetProperty(zTYPE_STRING, L"", line.substr(0, eq), line.substr(eq + 1));
    }
    zCloseTextFile(h);
    return true;
}
