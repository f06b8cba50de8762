#pragma once
// zcOnlineExportController: registration of the online-publishing settings. The per-machine
// settings live in the options store under "/Exporters/OnlinePublishing" and its sub-groups; the
// per-document publishing profiles live in the document's property set under "OnlinePublishing".
// Registering again keeps every stored value.
#include <map>
#include <string>
#include <vector>

class zcProperties;
class zcDocument;

/// One row of the registration tables.
struct zsOnlineSetting
{
    int nType;             ///< zeVarType
    std::wstring sGroup;
    std::wstring sKey;
    std::wstring sDefault;
    std::wstring sHelp;
    int nMetatype;         ///< zeMetatype
};

class zcOnlineExportController
{
public:
    /// Registers the 35 per-machine settings in `options` (the options store at start-up).
    static void InitLocalSettings(zcProperties* options);
    /// Registers the document's profile properties in `props` (its own property set): the profile
    /// count always; when there is at least one profile, the section auto-increment switch and
    /// every profile's keys. A set holding "OnlinePublishing/1" without a count gets the count 1.
    /// Nothing but the log line for a null document.
    static void InitDocumentProperties(zcProperties* props, zcDocument* doc);
    /// Puts the 55 default search-index replacements into `map` (existing keys are replaced).
    static void GetDefaultReplacements(std::map<std::wstring, std::wstring>& map);
    /// The default replacements as CSV text: "key,value\n" per pair, in key order.
    static std::wstring DefaultReplacementsString();

    /// The per-machine rows in registration order (OutputFolder's default resolved).
    static std::vector<zsOnlineSetting> LocalSettings();
    /// The rows of profile N in registration order.
    static std::vector<zsOnlineSetting> ProfileSettings(int n);
};

/// The profile count as stored: negative counts as 0, 64 or more is reduced by 64.
int zOnlineProfileCount(int stored);

/// The options store's group of the online-publishing settings.
extern const wchar_t* const kOnlinePublishingGroup;
