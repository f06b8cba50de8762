/*
 * Turns stored settings and field-list rows into the values an online export runs with. One
 * function copies settings into the record, another decides which attributes start out unticked,
 * and the third rebuilds the record's field choice from the rows. The settings and the field
 * choice touch different members of the record, so either can be refreshed without disturbing the
 * other.
 */
#include "editor/publishing/onlinerecord.h"

#include <algorithm>

#include "Shared/fieldlist/fieldlist.h"
#include "editor/formats/exportdialogsettings.h"
#include "editor/publishing/indexwords.h"
#include "editor/publishing/onlinesettings.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/structurenames.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/strings.h"

// GenerateTableJ, OptimizeTables, IsTermDocument and ExportOptions are not assigned here and keep
// what the record already holds.
void zOnlineRecordFromSettings(const zcProperties& st, SOnlineExportOptions& r)
{
    const std::wstring G = kOnlinePublishingGroup;
    const std::wstring tables = G + L"/Tables", sounds = G + L"/Sounds", html = G + L"/HTMLGen";
    // Negative numbers become 0 before the cast. Without that, -5 would turn into 4294967291 in
    // the unsigned field.
    auto num = [&](const wchar_t* key, int def) { return (uint32_t)std::max(0, st.GetInt(G, key, def)); };
    r.StyleSet = st.GetString(G, L"StyleSet", L"");
    r.TitleID = num(L"TitleID", 1);
    r.EntryIDBase = num(L"EntryIDBase", 0);
    r.EntryIDMax = num(L"EntryIDMax", 9999999);
    r.BatchSize = num(L"BatchSize", 50000);
    r.OutputDropTables = st.GetBool(G, L"OutputDropTables", false);
    r.OutputCreateTables = st.GetBool(G, L"OutputCreateTables", false);
    r.OutputDeleteEntries = st.GetBool(G, L"OutputDeleteEntries", true);
    r.UpdateIndexes = st.GetBool(G, L"UpdateIndexes", true);
    r.PublishURL = st.GetString(G, L"PublishURL", L"");
    // The fallback is the record's own value, so an unset key leaves it alone. StopWords and
    // MinScorePercent work the same way.
    r.OutputFolder = st.GetString(G, L"OutputFolder", r.OutputFolder);
    r.TablePrefix = st.GetString(G, L"TablePrefix", L"t");
    r.StopWords = st.GetString(G, L"StopWords", r.StopWords);
    r.Charset = st.GetString(G, L"Charset", L"utf8mb4");
    r.TableCharset = st.GetString(G, L"TableCharset", L"utf8mb4");
    r.TableCollation = st.GetString(G, L"TableCollation", L"utf8mb4_general_ci");
    r.GenerateTableList = st.GetBool(tables, L"GenerateTableList", true);
    r.GenerateTableFullText = st.GetBool(tables, L"GenerateTableFullText", true);
    r.GenerateTableReverseIndex = st.GetBool(tables, L"GenerateTableReverseIndex", true);
    r.GenerateTableRefs = st.GetBool(tables, L"GenerateTableRefs", true);
    r.AudioTag = st.GetBool(sounds, L"AudioTag", true);
    r.AudioTagNoDownload = st.GetBool(sounds, L"AudioTagNoDownload", true);
    r.AudioTagControls = st.GetBool(sounds, L"AudioTagControls", true);
    r.OverridePathSounds = st.GetString(sounds, L"OverridePathSounds", L"");
    r.UseCSS = st.GetBool(html, L"UseCSS", false);
    r.AlwaysOutputClassNames = st.GetBool(html, L"AlwaysOutputClassNames", false);
    const std::wstring indexGen = G + L"/IndexGen";
    // The list is emptied first, so filling the same record a second time leaves no lines from the
    // first.
    auto lines = [&](const wchar_t* key, const wchar_t* def, std::vector<std::wstring>& list) {
        list.clear();
        zGetLines(st.GetString(indexGen, key, def), list);
    };
    lines(L"Prefixes", L"", r.Prefixes);
    lines(L"Suffixes", L"!\r?", r.Suffixes);
    lines(L"HeadwordRegexSplitters", L"", r.HeadwordRegexSplitters);
    std::vector<std::wstring> pairs;
    zGetLines(st.GetString(indexGen, L"Replacements", L""), pairs);
    r.Replacements.clear();
    for (const std::wstring& line : pairs) {
        std::vector<std::wstring> fields;
        // A line "é,e" stores "e" under "é", while "a,b,c" gives three fields and is skipped.
        if (zStrTokW(line, fields, L",", L'"') == 2)
            r.Replacements[fields[0]] = fields[1];
    }
    r.MinScorePercent = (uint32_t)std::max(0, st.GetInt(indexGen, L"MinScorePercent", (int)r.MinScorePercent));
    r.ClientMarkerA = st.GetString(indexGen, L"ClientMarkerA", L"");
    r.ClientMarkerB = st.GetString(indexGen, L"ClientMarkerB", L"");
}

bool zOnlineUntickedByDefault(zcDocument* doc, const zcElement* element, const zcAttribute* attribute)
{
    if (!attribute)
        return false;
    if (attribute->GetType() == ATTR_NDATA)
        return true;
    const int def = attribute->GetDefaultType();
    // This is a range test on the enum, so it depends on the order of the constants. One added
    // between these two would start unticked as well.
    if (def >= ATTRDEF_AUTONUMBER && def <= ATTRDEF_DATECHANGED)
        return true;
    // The name is checked first because building a wstring from a null pointer is undefined.
    if (attribute->GetName() && std::wstring(attribute->GetName()) == L"xml:lang")
        return true;
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    // One matching language is enough. Without a document, dictionary or element the loop does not
    // run, and the tests above decide alone.
    for (int s = 0; dict && element && s < dict->GetNumLanguages(); ++s)
        if (zIsNotesField(dict->GetLanguage(s), element->GetID(), attribute->GetID()))
            return true;
    return false;
}

void zOnlineFieldChoice(zcDocument* doc, const std::vector<zsFieldListItem>& rows, SOnlineExportOptions& record)
{
    record.IncludedFields.clear();
    record.ExcludedAttributes.clear();
    // A scratch object, used only to collect the attributes of the unticked rows in apExclude.
    SExportOptions unticked;
    zExcludesFromFieldRows(rows, unticked);
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    // The walk follows the structure and not the rows, so an attribute without a row counts as
    // included. Without a structure both collections stay empty.
    for (unsigned e = 0; dtd && e < dtd->GetNumElements(); ++e) {
        zcElement* elem = dtd->GetElement(e);
        for (unsigned a = 0; elem && a < elem->GetNumAttributes(); ++a) {
            zcAttribute* attr = elem->GetAttribute(a);
            // Attributes are matched by pointer, so the rows must come from this same structure.
            // If element 5 has attributes 1 and 2 and only 2 is unticked, IncludedFields gets (5,
            // 1) and ExcludedAttributes gets the pointer to 2.
            const bool excluded =
                std::find(unticked.apExclude.begin(), unticked.apExclude.end(), attr) != unticked.apExclude.end();
            moLog(L"%ls::%ls: %ls", elem->GetName(), attr->GetName(), excluded ? L"EXCLUDE" : L"INCLUDE");
            if (excluded)
                record.ExcludedAttributes.insert(attr);
            else
                record.IncludedFields.push_back({elem->GetID(), attr->GetID()});
        }
    }
}

