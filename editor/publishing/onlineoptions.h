#pragma once
// SOnlineExportOptions: the resolved settings of one online-publishing export. The export command
// creates it with these defaults, fills it from the settings (and the chosen document profile) and
// hands it to the export run, which keeps its own copy.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "quendle/base/lsmap.h"
#include "quendle/io/exportoptions.h"

class zcAttribute;

/// One language configuration of the export (one entries table each).
struct zsOnlineLanguageConfiguration
{
    zcLSMap Map;
    int nValue = 0;
};

/// A field whose values the front end shows as links.
struct zsOnlineAttributeLinkRule
{
    uint32_t nElementID = 0;
    uint32_t nAttributeID = 0;
    std::wstring sLinkText;
    std::wstring sClassName;
};

/// Plain record; the defaults are those an unfilled record carries (several differ from the
/// settings' defaults, which the option page copies in before every export).
struct SOnlineExportOptions
{
    std::wstring OutputFolder = L"c:\\";
    std::wstring TablePrefix;
    std::vector<std::pair<uint32_t, uint32_t>> IncludedFields;  ///< (element ID, attribute ID)
    std::set<const zcAttribute*> ExcludedAttributes;           ///< not owned
    std::wstring StopWords = L"a,an,the,to,he,she,it,and,or,with,for,have,by,that,this,which,in,of,is,not,"
                             L"their,his,her,they,has,very,usually";
    std::map<std::wstring, std::wstring> Replacements;
    std::vector<std::wstring> Prefixes;
    std::vector<std::wstring> Suffixes;
    std::vector<std::wstring> HeadwordRegexSplitters;
    std::vector<zsOnlineLanguageConfiguration> LanguageConfigurations;
    std::vector<zsOnlineAttributeLinkRule> AttributeLinkRules;
    SExportOptions ExportOptions;
    std::wstring PublishURL;
    std::wstring PublishURLPassword;  ///< a secret: never logged, never written into settings
    std::wstring StyleSet;
    bool UseCSS = false;
    bool AlwaysOutputClassNames = false;
    uint32_t TitleID = 1;
    uint32_t EntryIDBase = 10000000;
    uint32_t EntryIDMax = 9999999;
    bool OutputDropTables = false;
    bool OutputCreateTables = false;
    std::wstring TableCharset = L"utf8mb4";
    std::wstring TableCollation = L"utf8mb4_general_ci";
    std::wstring Charset = L"utf8mb4";
    bool OutputDeleteEntries = false;
    bool UpdateIndexes = true;
    uint32_t BatchSize = 50000;
    std::wstring EntryIDQuery;
    std::wstring TitleIDQuery;
    std::wstring OverridePathImages;
    std::wstring OverridePathSounds;
    bool AudioTag = true;
    bool AudioTagNoDownload = true;
    bool AudioTagControls = true;
    bool IsTermDocument = false;
    uint32_t MinScorePercent = 0;
    bool GenerateTableList = true;
    bool GenerateTableFullText = true;
    bool GenerateTableReverseIndex = true;
    bool GenerateTableRefs = true;
    bool GenerateTableJ = true;
    bool OptimizeTables = true;
    /// Database-name markers that switch on the built-in field lists of two client dictionaries
    /// (empty: off).
    std::wstring ClientMarkerA;
    std::wstring ClientMarkerB;

    /// Whether the package carries the entry list: always for a termbase, else GenerateTableList.
    bool WantsEntryList() const { return IsTermDocument || GenerateTableList; }
};
