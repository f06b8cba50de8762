#pragma once
// Property sets: typed settings addressed by group path and key, with defaults, help texts and
// metatypes. Base of the program's options store, of the application configuration and of each
// document's property set.
//
// Rules:
// - Paths compare without leading and trailing "/" ("/Exporters/HTML" == "Exporters/HTML") and
//   may hold sub-groups ("OnlinePublishing/3/IndexGen"). Keys compare exactly.
// - Values are stored as text: booleans "true"/"false", integers decimal, doubles in their
//   shortest round-trip form, strings as given. Boolean input is read by zParseSwitchText
//   (quendle/text/strings.h): "true"/"false", "ON"/"OFF", "t"/"f", "yes"/"no" in any case, or an
//   integer (any but 0 is true).
// - Getters return the given default when the property is absent (or its text does not parse).
// - Setters create a missing property. A value text that does not parse for the property's type
//   is refused (false) and the stored value stays.
// - AddProperty of an existing property keeps its value, refreshes default, help and metatype
//   and returns false; a new property starts at its default and OnPropertyAdded is called.
// - OnPropertyValueChanged(i) is called after a value really changed (never for an equal text).
//   Both hooks run on the changing thread with no internal lock held, so overrides may call back.
// - A property is held when the set has a value of its own for it: a setter created it or changed
//   its value, or MarkHeld said so. A property only declared by AddProperty reads its default and
//   is not held, so a set kept in a file writes only held properties (IsHeld) and a default read
//   on open never lands in the file as if it had been chosen.
// - Indexes run from 0 to GetNumProperties()-1 in order of addition; an index out of range reads
//   as empty and writes nothing. All members are thread-safe.
#include <memory>
#include <string>

enum zeVarType
{
    zTYPE_BOOL = 0,
    zTYPE_INTEGER = 1,
    zTYPE_STRING = 2,
    zTYPE_DOUBLE = 3,
};

enum zeMetatype
{
    zMETATYPE_UNSPECIFIED = 0,
    zMETATYPE_FILENAME = 1,
    zMETATYPE_FOLDER = 2,
    zMETATYPE_LUASCRIPT = 3,
    zMETATYPE_FONT = 4,
    zMETATYPE_FONTSIZE = 5,
    zMETATYPE_COLOR = 6,
    zMETATYPE_PASSWORD = 7,  // a secret: never logged
};

/// The descriptor of a property.
class zcVar
{
public:
    zeVarType m_nType = zTYPE_STRING;
    zeMetatype m_nMetatype = zMETATYPE_UNSPECIFIED;

    zcVar() = default;
    zcVar(zeVarType type, const std::wstring& path, const std::wstring& name,
          const std::wstring& defaultValue, const std::wstring& description, zeMetatype metatype);

    zeVarType GetType() const { return m_nType; }
    zeMetatype GetMetatype() const { return m_nMetatype; }
    const std::wstring& GetPath() const { return m_sPath; }
    const std::wstring& GetName() const { return m_sName; }
    const std::wstring& GetDescription() const { return m_sDescription; }
    const std::wstring& GetDefault() const { return m_sDefault; }

protected:
    friend class zcProperties;
    std::wstring m_sPath;         // normalised: no leading or trailing "/"
    std::wstring m_sName;
    std::wstring m_sDescription;
    std::wstring m_sDefault;
};

/// A descriptor with its value (a copy when read from a set).
class zcProperty : public zcVar
{
public:
    zcProperty() = default;
    explicit zcProperty(const zcVar& var, const std::wstring& value = L"");
    zcVar& GetVar() { return *this; }
    const std::wstring& GetValue() const { return m_sValue; }
    void SetValue(const std::wstring& value) { m_sValue = value; }

private:
    std::wstring m_sValue;
};

class zcProperties
{
public:
    zcProperties();
    zcProperties(const zcProperties& other);
    zcProperties& operator=(const zcProperties& other);
    virtual ~zcProperties();

    /// Removes every property.
    virtual void Clear();
    virtual unsigned GetNumProperties() const;
    /// Hook: the value of property `index` changed. The base does nothing.
    virtual void OnPropertyValueChanged(unsigned index);
    /// Hook: property `index` was added. The base does nothing.
    virtual void OnPropertyAdded(unsigned index);
    /// Declares a property (see the rules above). A boolean default is normalised; a default that
    /// does not parse for the type is kept as given. `type` and `metatype` out of range are refused.
    virtual bool AddProperty(int type, const std::wstring& path, const std::wstring& key,
                             const std::wstring& defaultValue = L"", const std::wstring& help = L"",
                             int metatype = zMETATYPE_UNSPECIFIED);
    /// Sets a value from text; an existing property keeps its own type. Creates a missing one
    /// of `type` with an empty default. False when the text does not parse or `type` is invalid.
    virtual bool SetProperty(int type, const std::wstring& path, const std::wstring& key,
                             const std::wstring& valueText);
    virtual void SetBool(const std::wstring& path, const std::wstring& key, bool value);
    virtual void SetInt(const std::wstring& path, const std::wstring& key, int value);
    virtual void SetDouble(const std::wstring& path, const std::wstring& key, double value);
    virtual void SetString(const std::wstring& path, const std::wstring& key, const std::wstring& value);
    /// As SetString; null is stored as "".
    virtual void SetStringW(const std::wstring& path, const std::wstring& key, const wchar_t* value);
    virtual bool GetBool(const std::wstring& path, const std::wstring& key, bool defaultValue) const;
    virtual int GetInt(const std::wstring& path, const std::wstring& key, int defaultValue) const;
    virtual double GetDouble(const std::wstring& path, const std::wstring& key, double defaultValue) const;
    /// The value text of any type.
    virtual std::wstring GetString(const std::wstring& path, const std::wstring& key,
                                   const std::wstring& defaultValue) const;
    /// As GetString (kept as a separate slot for callers written against it).
    virtual std::wstring GetStringS(const std::wstring& path, const std::wstring& key,
                                    const std::wstring& defaultValue) const;
    /// The value text; the default when absent.
    virtual std::wstring GetValue(const std::wstring& path, const std::wstring& key,
                                  const std::wstring& defaultValue) const;

    zcProperty GetProperty(unsigned index) const;
    zcVar GetPropertyVar(unsigned index) const;
    std::wstring GetPropertyValue(unsigned index) const;
    /// Stores the text as given (no type check: the caller converts), then raises
    /// OnPropertyValueChanged when it differs. False for an index out of range.
    bool SetPropertyValue(unsigned index, const std::wstring& value);
    /// Whether property `index` is held (see the rules above); false out of range.
    bool IsHeld(unsigned index) const;
    /// Makes property `index` held whatever its value (a loader restoring a stored property).
    void MarkHeld(unsigned index);
    /// Index of (path, key), or -1.
    int FindPropertyIndex(const std::wstring& path, const std::wstring& key) const;
    /// True when a property lies at the path or below it.
    bool PathExists(const std::wstring& path) const;
    bool PropertyExists(const std::wstring& path, const std::wstring& key) const;

    /// The path as stored: without leading and trailing "/".
    static std::wstring NormalisePath(const std::wstring& path);

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

/// Display names: "Boolean", "Integer", "String", "Double" ("" when out of range).
std::wstring zGetTypeName(int type);
/// Display names of the metatypes ("" for unspecified and out of range).
std::wstring zGetMetatypeName(int metatype);
