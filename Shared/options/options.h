#pragma once
// The application's option sets: the options store mirrored to the configuration store, and the
// read-only application configuration read from "AppConfig.txt".
#include "quendle/runtime/properties.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

/// A listener of option changes: (the changed property, its new value text).
using zOptionsChangeFunction = std::function<void(const zcProperty&, const std::wstring&)>;

/// The application's property set. A property added to it is read from the configuration store
/// at once (a key missing there receives the property's default), and every later change of a
/// value is written back to the store and then announced to the listeners, in list order. A key
/// that no code declared in this run (one set by an earlier run, or by a plug-in not loaded now)
/// is read from the store, so a value set once survives a restart without a declaration. Without
/// a configuration store it works in memory and still announces changes. GUI thread only.
class zcOptions : public zcProperties
{
public:
    zcOptions();
    ~zcOptions() override;

    void OnPropertyValueChanged(unsigned index) override;
    void OnPropertyAdded(unsigned index) override;

    /// Declared keys: their value in the set. Undeclared keys: the stored value when the store
    /// holds one, else the default. (GetStringS reads through GetString.)
    bool GetBool(const std::wstring& path, const std::wstring& key, bool defaultValue) const override;
    int GetInt(const std::wstring& path, const std::wstring& key, int defaultValue) const override;
    double GetDouble(const std::wstring& path, const std::wstring& key, double defaultValue) const override;
    std::wstring GetString(const std::wstring& path, const std::wstring& key,
                           const std::wstring& defaultValue) const override;
    std::wstring GetValue(const std::wstring& path, const std::wstring& key,
                          const std::wstring& defaultValue) const override;

    /// Adds a listener; the callable's address is its handle.
    void AddChangeCallback(std::shared_ptr<zOptionsChangeFunction> callback);
    /// Removes every listener whose callable has this address.
    void RemoveChangeCallback(const zOptionsChangeFunction* callback);

    /// The listeners; an entry without a callable is skipped.
    std::vector<std::shared_ptr<zOptionsChangeFunction>> m_aChangeCallbacks;
    /// True only while OnPropertyAdded copies a value from the store into the property.
    bool m_bReadingFromConfig = false;

private:
    /// The store key of (path, key) when no property of the set lies there and a store exists;
    /// empty otherwise.
    std::wstring UndeclaredStoreKey(const std::wstring& path, const std::wstring& key) const;
};

/// The options store (one per process).
zcOptions* zGetOptions();

/// The application configuration (one per process): string values at the group path "", filled
/// once at start-up from "AppConfig.txt" (zLoadAppConfig) and read-only for everyone else.
const zcProperties* zGetAppConfig();

/// Start-up: fills the application configuration from the file (see zLoadAppProperties).
bool zLoadAppConfig(const std::wstring& path);

/// Reads a text file of key=value lines into the set as string properties at the group path "".
/// Lines beginning with "#" and lines without "=" are skipped; the key is the text before the
/// first "=", the value all after it, nothing trimmed; an empty key is skipped. The encoding is
/// detected (byte-order mark, else UTF-8 or the default encoding). False when the file cannot be
/// opened.
bool zLoadAppProperties(zcProperties* props, const std::wstring& path);
