/*
 * Declares the online-publishing settings as tables of rows and registers them with a property
 * store. LocalSettings describes the per-machine options and ProfileSettings the options of one
 * numbered document profile; the two Init methods pass those rows through Register. For a
 * document, the profile count is registered, read and if need be corrected before any profile rows
 * are added, since it decides how many groups there are. Both tables take their default
 * search-index replacements from one character map, written out as CSV text.
 */
#include "editor/publishing/onlinesettings.h"

#include "Shared/options/appoptions.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/escape.h"
#include "quendle/text/format.h"
#include "quendle/text/path.h"

// The options page and zOnlineRecordFromSettings use this path to find what InitLocalSettings
// registers, so it has to stay equal to G below.
const wchar_t* const kOnlinePublishingGroup = L"/Exporters/OnlinePublishing";

namespace {

// The group names below are built from G during static initialization, which runs in order of
// declaration within a source file. G must therefore stay above them.
const std::wstring G = L"/Exporters/OnlinePublishing";
const std::wstring kSounds = G + L"/Sounds";
const std::wstring kIndexGen = G + L"/IndexGen";
const std::wstring kTables = G + L"/Tables";
const std::wstring kHTMLGen = G + L"/HTMLGen";
// Unlike the other groups, this path ends in a slash.
const std::wstring kEvents = G + L"/Events/OnExport/";

// The same list is the initial value of StopWords in SOnlineExportOptions, which
// zOnlineRecordFromSettings uses as its fallback. Change both together, or an unregistered key and
// a registered default will give different stop words.
const std::wstring kStopWords = L"a,an,the,to,he,she,it,and,or,with,for,have,by,that,this,which,in,of,is,not,"
                                L"their,his,her,they,has,very,usually";
// The carriage return separates two entries, "!" and "?". The same text is the fallback for
// Suffixes in zOnlineRecordFromSettings and has to change along with it.
const std::wstring kSuffixes = L"!\r?";

// The help texts held in constants from here to the splitters are shared by the per-machine and
// the profile rows, so their wording has to suit both places.
const wchar_t* const kHelpEntryIDQuery =
    L"[Optional][Advanced] Use this zQuery expression to determine entry ID instead of automatically generating "
    L"the entry ID";
const wchar_t* const kHelpTitleIDQuery = L"[Optional][Advanced] Use this zQuery expression to determine title ID";
const wchar_t* const kHelpImages =
    L"[Optional] URL or absolute path or relative path for image files on the publish server; specify this if the "
    L"images for this document are stored in a different folder online than the main path specified in the main "
    L"document properties dialog (e.g. if locally you use \"./Images\" but on the server the images are in "
    L"\"/data/images/\", or at \"https://www.example.com/data/images/\"). Using a URL has the advantage that images "
    L"would work for e.g. Search API clients.";
const wchar_t* const kHelpSounds =
    L"[Optional] URL or absolute path or relative path for sound files on the publish server; specify this if the "
    L"sound files for this document are stored in a different folder online than the main path specified in the "
    L"main document properties dialog (e.g. if locally you use \"./Sounds\" but on the server the sounds are in "
    L"\"/data/sounds/\", or at \"https://www.example.com/data/sounds/\"). Using a URL has the advantage that it "
    L"should work better for e.g. Search API clients also, where the entry may be loaded from a different client "
    L"site address.";
const wchar_t* const kHelpPrefixes =
    L"[Optional] Common prefixes to strip from front of strings when generating search index (e.g. 'to call' => "
    L"index as 'call' and 'to call', or 'he/she eats' => 'eats' etc.)";
const wchar_t* const kHelpSuffixes =
    L"[Optional] Common suffixes to strip from end of strings when generating search index (e.g. 'call someone' => "
    L"index as 'call', etc.)";
const wchar_t* const kHelpReplacements =
    L"[Optional] Common string replacements when generating search index. Comma-Separated-Values multi-line "
    L"two-column data, with each line being a pair consisting of StringToReplace,StringToReplaceWith";
const wchar_t* const kHelpSplitters =
    L"[Optional][Advanced] If you have headwords/terms such as \"dog/hound\" or \"World Health Organization (WHO)\", "
    L"these could be indexed as \"dog\" and \"hound\", and as \"World Health Organization\" and \"WHO\", separately "
    L"(in addition to the full form). Use the regex syntax for bracketed submatches - each bracketed matching "
    L"substring will be added to the search index. Stored as a multi-line, one splitter per line.";
// The leading space matters, as this text is joined directly to a table name: "tableprefix+l" is
// followed by " [Optional]...".
const wchar_t* const kHelpTableTail =
    L" [Optional][Advanced] This should usually be ON. By default all tables are generated, but you can use this to "
    L"optionally disable this if not needed for a particular application";

constexpr int B = zTYPE_BOOL, I = zTYPE_INTEGER, S = zTYPE_STRING;
constexpr int PLAIN = zMETATYPE_UNSPECIFIED;

// The one place where a row's members are matched to the arguments of AddProperty, so both tables
// are registered alike.
void Register(zcProperties* props, const zsOnlineSetting& row)
{
    props->AddProperty(row.nType, row.sGroup, row.sKey, row.sDefault, row.sHelp, row.nMetatype);
}

}  // namespace

// Brings a stored profile count into usable form: negative values give 0, and values from 64 up
// are lowered by 64 once. So -3 gives 0, 5 stays 5, 63 stays 63, 64 gives 0 and 67 gives 3.
int zOnlineProfileCount(int stored)
{
    if (stored < 0)
        return 0;
    return stored >= 64 ? stored - 64 : stored;
}

// Each row gives type, group, key, default, help text and metatype. Defaults are written as text
// even for numbers and switches, and switches use both true/false and ON/OFF. Most keys are read
// again in zOnlineRecordFromSettings with a fallback of its own, for example 50000 for BatchSize,
// so a changed default has to be changed there too.
std::vector<zsOnlineSetting> zcOnlineExportController::LocalSettings()
{
    // The folder default depends on the machine, so it is worked out on each call and not kept as
    // a constant. Only the path text is put together here; no folder is created.
    std::wstring folder = GetDefaultAppDocumentsFolder();
    zStrPathAppendW(folder, L"_zdOnlinePublishExport_");
    return {
        {S, G, L"StyleSet", L"", L"[Optional] Set of styles to use during export", PLAIN},
        {I, G, L"TitleID", L"1", L"Title ID", PLAIN},
        {I, G, L"EntryIDBase", L"0", L"Minimum entry ID to add to entries for title", PLAIN},
        {I, G, L"EntryIDMax", L"9999999", L"Upper value of ID range for title", PLAIN},
        {I, G, L"BatchSize", L"50000",
         L"[Advanced] If this batch size is too large, individual queries may take too long .. if too small, we have "
         L"too many thousands of files to send to the server (with a relatively high latency on each one). If you "
         L"have less than 50,000 entries in your dictionary, set this to 10,000,000.",
         PLAIN},
        {S, G, L"EntryIDQuery", L"", kHelpEntryIDQuery, PLAIN},
        {S, G, L"TitleIDQuery", L"", kHelpTitleIDQuery, PLAIN},
        {S, G, L"OverridePathImages", L"", kHelpImages, PLAIN},
        {S, kSounds, L"OverridePathSounds", L"", kHelpSounds, PLAIN},
        {B, G, L"OutputDropTables", L"false",
         L"Export 'drop table' commands at start of output, to totally delete and re-create the tables for the "
         L"database. Normally only 'true' for initial database setup, or major schema change (along with 'create "
         L"tables').",
         PLAIN},
        {B, G, L"OutputCreateTables", L"false",
         L"Export 'create table' commands at start of output, to re-create the tables for the database.  Normally "
         L"only 'true' for initial database setup, or major schema change (along with 'drop tables').",
         PLAIN},
        {B, G, L"OutputDeleteEntries", L"true",
         L"Delete entire title first (export commands at start of output to first delete all entries for this title "
         L"that are currently online). Normally true.",
         PLAIN},
        {B, G, L"UpdateIndexes", L"true",
         L"Update database search indexes. Normally 'true', though if you are publishing a lot of titles, you might "
         L"want to do this only for the last export of a set, for speed reasons. Needs to be ON the first time you "
         L"publish a database, or if dropping/recreating the tables.",
         PLAIN},
        {S, G, L"Charset", L"utf8mb4",
         L"Connection encoding (MySQL 'SET NAMES') - if you have problems with utf8mb4 try utf8 or vice versa", PLAIN},
        {S, G, L"TableCharset", L"utf8mb4",
         L"Table charset specified during table create (in theory utf8mb4 'better' but you may need to use 'utf8' "
         L"here if exporting to older system)",
         PLAIN},
        {S, G, L"TableCollation", L"utf8mb4_general_ci", L"Table collation specified during table create", PLAIN},
        {S, G, L"PublishURL", L"",
         L"[Optional] Address (URL) to automatically 'publish' to (sends the output as commands - this must be a "
         L"proper Zedra/zdTerm/zdDatabase online publishing receiving URL)",
         PLAIN},
        {B, kSounds, L"AudioTag", L"true", L"Export sounds using new HTML5 audio tag", PLAIN},
        {B, kSounds, L"AudioTagNoDownload", L"true", L"If exporting HTML5 audio tag, add 'nodownload' option", PLAIN},
        {B, kSounds, L"AudioTagControls", L"true", L"If exporting HTML5 audio tag, add 'controls'", PLAIN},
        {S, G, L"OutputFolder", folder, L"Output folder. SQL files will be generated here.", zMETATYPE_FOLDER},
        {S, G, L"TablePrefix", L"t", L"Optional common database table name prefix", PLAIN},
        {S, G, L"StopWords", kStopWords,
         L"Comma-separated search index 'stop word' list, to prevent large numbers of pointless search results for "
         L"very commonly used words",
         PLAIN},
        {S, kIndexGen, L"Prefixes", L"", kHelpPrefixes, PLAIN},
        {S, kIndexGen, L"Suffixes", kSuffixes, kHelpSuffixes, PLAIN},
        {S, kIndexGen, L"Replacements", DefaultReplacementsString(), kHelpReplacements, PLAIN},
        {S, kIndexGen, L"HeadwordRegexSplitters", L"", kHelpSplitters, PLAIN},
        {I, kIndexGen, L"MinScorePercent", L"0",
         L"[Optional][Advanced] Search index keys have a relevance score percentage rating from 0 to 100; use this "
         L"setting to optionally exclude words from the search index keys below the specified score (typically less "
         L"relevant material relating to a search).",
         PLAIN},
        {B, kTables, L"GenerateTableList", L"ON", std::wstring(L"tableprefix+l") + kHelpTableTail, PLAIN},
        {B, kTables, L"GenerateTableFullText", L"ON", std::wstring(L"tableprefix+f") + kHelpTableTail, PLAIN},
        {B, kTables, L"GenerateTableReverseIndex", L"ON", std::wstring(L"tableprefix+ii") + kHelpTableTail, PLAIN},
        {B, kTables, L"GenerateTableRefs", L"ON", std::wstring(L"tableprefix+r") + kHelpTableTail, PLAIN},
        {B, kHTMLGen, L"UseCSS", L"false",
         L"[Default: OFF] If true, generates HTML that uses a CSS class for each element and attribute in your DTD, "
         L"allowing you to style your dictionary with CSS. Note a potential disadvantage is that this may make your "
         L"dictionary data a bit easier to reverse engineer, which is why the default is OFF.",
         PLAIN},
        {B, kHTMLGen, L"AlwaysOutputClassNames", L"OFF",
         L"[Default: OFF] If enabled, always output class=\"elementname_attributename\" in the generated span tags, "
         L"even when UseCSS is off, next to the usual inline style attribute, so that scripts in a browser can "
         L"toggle elements by their class. Contextual (smart) styles still need the inline styling.",
         PLAIN},
        {S, kEvents, L"LuaScript", L"",
         L"[Optional][Advanced] Run this Lua script when the export (publish) is complete", zMETATYPE_LUASCRIPT},
    };
}

// Builds the rows for profile n, counted from 1. Several defaults differ from the per-machine
// rows: TablePrefix is empty instead of "t", and StopWords is empty instead of the built-in list.
// The publishing password has a row only here, with the password metatype.
std::vector<zsOnlineSetting> zcOnlineExportController::ProfileSettings(int n)
{
    // The path has no leading slash, unlike the per-machine group. For n = 2 the groups are
    // "OnlinePublishing/2" and "OnlinePublishing/2/IndexGen".
    const std::wstring group = zStrFormat(L"OnlinePublishing/%d", n);
    const std::wstring indexGen = group + L"/IndexGen";
    return {
        {S, group, L"StyleSet", L"",
         L"[Optional] Set of styles to associate with this profile. This assists in exporting multiple dictionaries "
         L"from one database, as well as helps ensure you export the correct styleset when publishing. If not "
         L"entered, then exports using the currently selected styleset.",
         PLAIN},
        {S, group, L"TablePrefix", L"", L"Database table name prefix", PLAIN},
        {S, group, L"StopWords", L"",
         L"Stop-word list, separated by commas (e.g. prevent common words like 'the' from being fully indexed), e.g. "
         L"0,1,2,3,4,5,6,7,8,9,a,the,an,and,is,are,which",
         PLAIN},
        {S, group, L"PublishURL", L"", L"Address (URL) of script to 'receive', accept and handle instant-publish data",
         PLAIN},
        {S, group, L"PublishURLPassword", L"", L"Password for instant-publish access", zMETATYPE_PASSWORD},
        {I, group, L"EntryIDBase", L"0",
         L"First 'base' remapped entry ID to use (original entry IDs are remapped during export)", PLAIN},
        {I, group, L"TitleID", L"1", L"Title ID (or base title ID)", PLAIN},
        {S, group, L"EntryIDQuery", L"", kHelpEntryIDQuery, PLAIN},
        {S, group, L"TitleIDQuery", L"", kHelpTitleIDQuery, PLAIN},
        {S, group, L"OverridePathImages", L"", kHelpImages, PLAIN},
        {S, indexGen, L"HeadwordRegexSplitters", L"", kHelpSplitters, PLAIN},
        {S, indexGen, L"Prefixes", L"", kHelpPrefixes, PLAIN},
        {S, indexGen, L"Suffixes", kSuffixes, kHelpSuffixes, PLAIN},
        {S, indexGen, L"Replacements", DefaultReplacementsString(), kHelpReplacements, PLAIN},
    };
}

// Registers the rows in table order. A null store is accepted and leaves nothing registered.
void zcOnlineExportController::InitLocalSettings(zcProperties* options)
{
    moLog("zcOnlineExportController::InitLocalSettings");
    if (!options)
        return;
    for (const zsOnlineSetting& row : LocalSettings())
        Register(options, row);
}

// Registers the document's publishing properties in an order that matters: first the profile
// count, then the section switch, then the rows of each profile. With a null document or store it
// does nothing beyond logging.
void zcOnlineExportController::InitDocumentProperties(zcProperties* props, zcDocument* doc)
{
    moLog("zcOnlineExportController::InitDocumentProperties");
    if (!doc || !props)
        return;
    props->AddProperty(I, L"OnlinePublishing", L"NumProfiles", L"0",
                       L"Number of online publishing export profiles (these could each correspond to e.g. different "
                       L"stylesets if you have 'multiple dictionaries in one database'). Default is 0.",
                       PLAIN);
    // The stored number is normalized before use, because it sets how many times the profile loop
    // below runs.
    int n = zOnlineProfileCount(props->GetInt(L"OnlinePublishing", L"NumProfiles", 0));
    // A count of 0 while the group "OnlinePublishing/1" exists means that profile data is present
    // but not counted. The count is then stored as 1, so that the rows of this first profile are
    // registered below and later readers of the property see it as well.
    if (n == 0 && props->PathExists(L"OnlinePublishing/1")) {
        props->SetInt(L"OnlinePublishing", L"NumProfiles", 1);
        n = 1;
    }
    // A document without profiles gets NumProfiles and nothing else; the section switch is not
    // registered either.
    if (n < 1)
        return;
    // A document without a dictionary counts as having 0 sections, which leads to the OFF default
    // below.
    const int sections = doc->GetDictionary() ? doc->GetDictionary()->GetNumSections() : 0;
    // The default depends on the document: with up to 2 sections it is OFF, from 3 sections on it
    // is ON.
    props->AddProperty(B, L"OnlinePublishing", L"AutoIncrementTitleIDForEachSection", sections <= 2 ? L"OFF" : L"ON",
                       L"If ON, the online exporter automatically increments the title ID on each next section for "
                       L"multi-section documents (the default, OFF, indicates to use the same title ID for all "
                       L"sections). (If you have a TitleIDQuery specified then this setting should have no effect.)",
                       PLAIN);
    // Profile numbers start at 1 and include n. With n = 3 the groups "OnlinePublishing/1" to
    // "OnlinePublishing/3" each get the 14 rows of ProfileSettings, 42 in all.
    for (int profile = 1; profile <= n; ++profile)
        for (const zsOnlineSetting& row : ProfileSettings(profile))
            Register(props, row);
}

// Adds the built-in replacements to the caller's map without emptying it. Entries under other keys
// stay, while an entry under one of these keys is overwritten. Starting from an empty map the
// result has 55 entries: 2 for the s forms, 50 for the vowels and 3 for the punctuation marks.
void zcOnlineExportController::GetDefaultReplacements(std::map<std::wstring, std::wstring>& map)
{
    moLog("zcOnlineExportController::GetDefaultReplacements");
    // Both the small and the capital letter map to a small "s". The capital vowels below are
    // folded to lower case in the same way.
    map[L"\u0161"] = L"s";
    map[L"\u0160"] = L"s";
    // The four tone marks of each vowel: macron, acute, caron, grave.
    const wchar_t* const tones[] = {L"\u0101\u00e1\u01ce\u00e0", L"\u0113\u00e9\u011b\u00e8", L"\u012b\u00ed\u01d0\u00ec",
                                    L"\u014d\u00f3\u01d2\u00f2", L"\u016b\u00fa\u01d4\u00f9"};
    // The other accented forms of each vowel.
    const wchar_t* const accents[] = {
        L"\u00e0\u00e1\u00e4\u00e2\u00c0\u00c1\u00c4\u00c2", L"\u00ea\u00e9\u00eb\u00e8\u00ca\u00c9\u00cb\u00c8",
        L"\u00ef\u00ee\u00ec\u00ed\u00cf\u00ce\u00cc\u00cd", L"\u00f4\u00f3\u00f2\u00f6\u00d4\u00d3\u00d2\u00d6",
        L"\u00fc\u00fb\u00f9\u00fa\u00dc\u00db\u00d9\u00da"};
    // The position of a letter here selects its row in tones and accents, so all three must keep
    // the order a, e, i, o, u and the length 5 used by the loops.
    const wchar_t* const vowels = L"aeiou";
    // Each character of a row becomes a one-letter key, up to the terminating null. For v = 0 the
    // four marked forms of "a" all get the value "a".
    for (int v = 0; v < 5; ++v)
        for (const wchar_t* c = tones[v]; *c; ++c)
            map[std::wstring(1, *c)] = std::wstring(1, vowels[v]);
    // Ten letters, such as "á" and "è", occur in both tables. They stand in the row of the same
    // vowel each time, so the second assignment writes the value that is already there.
    for (int v = 0; v < 5; ++v)
        for (const wchar_t* c = accents[v]; *c; ++c)
            map[std::wstring(1, *c)] = std::wstring(1, vowels[v]);
    // An empty value means the character is dropped: as replacements in a text, these three
    // entries turn "don't" into "dont" and "e.g." into "eg". The curly apostrophe needs its own
    // entry because it is a different character from the straight one.
    map[L"'"] = L"";
    map[L"\u2019"] = L"";
    map[L"."] = L"";
}

// Writes the default map as the multi-line, two-column text in which the Replacements setting is
// stored. zOnlineRecordFromSettings later splits such text into lines and accepts those with
// exactly two fields, so the format here and the parsing there have to stay in step.
std::wstring zcOnlineExportController::DefaultReplacementsString()
{
    moLog("zcOnlineExportController::DefaultReplacementsString");
    std::map<std::wstring, std::wstring> map;
    GetDefaultReplacements(map);
    std::wstring text;
    // std::map iterates in key order, so the text comes out the same on every call, with the
    // straight apostrophe first and the full stop second.
    for (const auto& [key, value] : map) {
        // Key and value are escaped separately, so that a comma or quote inside one of them is not
        // taken for the separator added between them. The entry for "á" becomes the line "á,a".
        text += zEscapeCSVString(key);
        text += L',';
        text += zEscapeCSVString(value);
        // Every entry ends with a line break, the last one included; an empty map would give an
        // empty text.
        text += L'\n';
    }
    return text;
}
