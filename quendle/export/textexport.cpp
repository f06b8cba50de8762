/*
 * Writes a dictionary as plain text in three shapes: formatted entries, headwords, or index rows.
 * The formatted export hands whole sections to the walk, while the other two use zsLineWriter,
 * where the walk only opens the output, chooses entries and finishes the file. Each export takes
 * the read lock, calls Init on the walk, writes, and returns what Done reports, so nothing counts
 * as exported before Done succeeds. The functions taking an extra argument unpack the request and
 * turn the result into 0 or -1.
 */
#include "quendle/export/textexport.h"

#include <algorithm>
#include <memory>

#include "quendle/base/log.h"
#include "quendle/export/exportformatted.h"
#include "quendle/export/textgenerator.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/stream.h"

namespace {

zcDictionary* Dictionary(zcDocument* doc)
{
    return doc ? doc->GetDictionary() : nullptr;
}

// A walk that writes its own lines: the header and footer stay empty.
struct zsLineWriter
{
    // Declared before the walk, which is given a pointer to it in Init: members are destroyed in
    // reverse order, so the generator outlives the walk.
    zcTextGenerator gen;
    zcExportFormatted walk;

    bool Init(zcDocument* doc, const std::wstring& path, const SExportOptions& options)
    {
        gen.SetDoc(doc);
        walk.SetTitle(L"");
        return walk.Init(path, options, &gen);
    }
    // WriteStr turns line breaks inside the text into spaces, so the newline added here is the
    // only one and each call yields exactly one line.
    void Line(const std::wstring& text)
    {
        gen.WriteStr(text);
        gen.OutStrA("\n");
    }
};

// Adds the homonym number only when it is above zero: "bank" with number 2 gives "bank 2", with
// number 0 or no such attribute just "bank".
std::wstring HeadwordLine(zcEntry* entry)
{
    std::wstring line = entry->GetLemmaSignL();
    if (entry->HasHomNumAttribute() && entry->GetHomNum() > 0)
        line += L" " + std::to_wstring(entry->GetHomNum());
    return line;
}

}  // namespace

bool zExportTextFile(zcDocument* doc, const std::wstring& path, zcStyles* styles,
                     const SExportOptions& options, const zsTextExportOptions& text,
                     zcProgress* progress)
{
    zcDictionary* dict = Dictionary(doc);
    if (!dict || path.empty())
        return false;
    // Declared before the generator and the walk, so it is released after both are destroyed, on
    // the early return as well.
    zcDocumentReadLock lock(doc);
    zcTextGenerator gen;
    gen.SetDoc(doc);
    zcExportFormatted walk;
    walk.SetStyles(styles);
    walk.SetTitle(L"");
    walk.SetProgress(progress);
    if (!walk.Init(path, options, &gen))
        return false;
    // The mark has to be the first bytes of the file, so it is written after Init and before any
    // section.
    if (text.bByteOrderMark)
        gen.OutStrA("\xEF\xBB\xBF");
    // Cancelling is checked before each section; a cancelled run still goes through Done, which
    // supplies the result.
    for (int s = 0; s < dict->GetNumLanguages() && !walk.WasCancelled(); ++s) {
        // Entries end their own line, so one more newline makes the blank line. It comes before
        // each section but the first: three sections get two separators.
        if (s)
            gen.OutStrA("\n");
        walk.Export(dict->GetLanguage(s));
    }
    return walk.Done();
}

int Export_Text(zcDocument* doc, const SExportOptions& options, void* extra)
{
    const std::wstring* path = zExportTargetPath(extra);
    if (!path)
        return -1;
    return zExportTextFile(doc, *path, nullptr, options, {}, options.pProgress) ? 0 : -1;
}

// Finds the document through the section, so a null section or one without a document returns
// false before any output is opened.
bool moExportLemmaSigns(zcLanguage* section, const std::wstring& path, const SExportOptions& options)
{
    zcDocument* doc = section ? zGetNodeDoc(section) : nullptr;
    if (!doc || path.empty())
        return false;
    zcDocumentReadLock lock(doc);
    zsLineWriter out;
    if (!out.Init(doc, path, options))
        return false;
    out.walk.SetLanguage(section);
    for (int i = 0; i < section->GetNumEntries(); ++i)
        if (zcEntry* entry = section->GetEntry(i); entry && out.walk.IncludeArticle(entry))
            out.Line(HeadwordLine(entry));
    return out.walk.Done();
}

int Export_LemmaSigns(zcDocument* doc, const SExportOptions& options, void* extra)
{
    const std::wstring* path = zExportTargetPath(extra);
    zcDictionary* dict = Dictionary(doc);
    if (!path || !dict)
        return -1;
    // Repeats the loop of moExportLemmaSigns instead of calling it per section, since each such
    // call would initialise its own output on the same path. Here all sections share one writer
    // and follow each other without a separator.
    zcDocumentReadLock lock(doc);
    zsLineWriter out;
    if (!out.Init(doc, *path, options))
        return -1;
    for (int s = 0; s < dict->GetNumLanguages(); ++s) {
        zcLanguage* section = dict->GetLanguage(s);
        out.walk.SetLanguage(section);
        for (int i = 0; i < section->GetNumEntries(); ++i)
            if (zcEntry* entry = section->GetEntry(i); entry && out.walk.IncludeArticle(entry))
                out.Line(HeadwordLine(entry));
    }
    return out.walk.Done() ? 0 : -1;
}

namespace {

// The rows of a section's entry list: one per entry, or with a sort-by attribute one per
// node of the entry that holds a value of it (the entry's headword when none does), in the
// order of the section's sort method.
std::vector<std::unique_ptr<zcSortedEntry>> IndexRows(zcExportFormatted& walk, zcLanguage* section,
                                                      zcAttribute* sortBy, zcAttribute* sortOverride)
{
    std::vector<std::unique_ptr<zcSortedEntry>> rows;
    for (int i = 0; i < section->GetNumEntries(); ++i) {
        zcEntry* entry = section->GetEntry(i);
        if (!entry || !walk.IncludeArticle(entry))
            continue;
        // Stays false when no node yields a value, so the entry still gets one row below instead
        // of vanishing from the list.
        bool added = false;
        if (sortBy) {
            std::vector<zcNode*> nodes;
            entry->GetAllDescendants(nodes);
            for (zcNode* node : nodes) {
                // The node must both carry the attribute and be of the element that owns it. An
                // entry with two such nodes, valued "law" and "finance", gives two rows.
                if (node->GetAttributeIndexByID(sortBy->GetID()) < 0 || node->GetElement() != sortBy->GetOwnerElement())
                    continue;
                std::wstring value = node->GetAttributeDisplayAsString(sortBy, L", ");
                if (value.empty())
                    continue;
                auto row = std::make_unique<zcSortedEntry>(entry, value.c_str());
                row->SetValAttr(node, sortBy);
                rows.push_back(std::move(row));
                added = true;
            }
        }
        if (!added) {
            std::wstring key;
            // The override is read from the entry itself, and only for entries that got no sort-by
            // row; an empty value falls back to a row without a key.
            if (sortOverride && entry->GetAttributeIndexByID(sortOverride->GetID()) >= 0 &&
                entry->GetElement() == sortOverride->GetOwnerElement())
                key = entry->GetAttributeDeprecatedAsString(sortOverride);
            rows.push_back(key.empty() ? std::make_unique<zcSortedEntry>(entry)
                                       : std::make_unique<zcSortedEntry>(entry, key.c_str()));
        }
    }
    // With neither attribute the rows keep the section's own entry order, and no sort is needed.
    if (sortBy || sortOverride) {
        // Rows without a cached value compare by headword, so both kinds of row sort into one
        // sequence.
        auto key = [](zcSortedEntry* row) {
            return row->szCachedVal.empty() ? row->GetEntry()->GetLemmaSignL() : row->szCachedVal;
        };
        // Stable, so rows with equal keys stay in entry order.
        std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
            return section->CmpLemmaSignsSS(key(a.get()).c_str(), key(b.get()).c_str()) < 0;
        });
    }
    return rows;
}

}  // namespace

bool zExportIndexFile(zcDocument* doc, const std::wstring& path, const SExportOptions& options,
                      const zsIndexExportOptions& index)
{
    zcDictionary* dict = Dictionary(doc);
    if (!dict || path.empty())
        return false;
    zcDocumentReadLock lock(doc);
    zsLineWriter out;
    if (!out.Init(doc, path, options))
        return false;
    for (int s = 0; s < dict->GetNumLanguages(); ++s) {
        zcLanguage* section = dict->GetLanguage(s);
        out.walk.SetLanguage(section);
        auto it = index.mapSortBy.find(s);
        // A section's own setting, looked up by its index, takes precedence over the general one.
        // A null attribute stored there switches sort-by off for that section.
        zcAttribute* sortBy = it != index.mapSortBy.end() ? it->second : options.pAttrSortBy;
        for (const auto& row : IndexRows(out.walk, section, sortBy, options.pAttrSortOverride)) {
            std::wstring lemma = HeadwordLine(row->GetEntry());
            std::wstring value = row->szCachedVal;
            // The value "law" for homonym 2 of "bank" gives "law", a tab, "bank 2". With only the
            // override set, the line is the headword alone, although the override decided its
            // place.
            out.Line(value.empty() || !sortBy ? lemma : value + L"\t" + lemma);
        }
    }
    return out.walk.Done();
}

int Export_Index(zcDocument* doc, const SExportOptions& options, void* extra)
{
    const std::wstring* path = zExportTargetPath(extra);
    if (!path)
        return -1;
    const zsIndexExportOptions* index = zExportRecord<zsIndexExportOptions>(extra);
    return zExportIndexFile(doc, *path, options, index ? *index : zsIndexExportOptions{}) ? 0 : -1;
}
