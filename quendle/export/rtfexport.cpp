/*
 * Writes the included entries of a dictionary as one or more RTF files. PlanParts first decides
 * which entry goes into which file; zRTFExportFiles returns just the paths of that plan, while
 * zExportRTFFile also maps each entry to its file and has WritePart produce the parts one after
 * another. WritePart joins a zcRTFGenerator, which makes the RTF, to a zcExportFormatted walk,
 * which drives it. Both calls plan with the same function under a read lock, so the paths listed
 * beforehand match those written while document and options stay the same.
 */
#include "quendle/export/rtfexport.h"

#include <map>
#include <memory>
#include <set>

#include "quendle/export/exportformatted.h"
#include "quendle/export/rtfgenerator.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/escape.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"

namespace {

struct zsRTFPart
{
    std::wstring path;
    std::wstring title;
    std::vector<std::pair<zcLanguage*, std::vector<zcEntry*>>> sections;
    size_t Count() const
    {
        size_t n = 0;
        for (const auto& s : sections)
            n += s.second.size();
        return n;
    }
};

std::wstring Initial(zcEntry* entry)
{
    // An entry without a lemma sign is filed under "_". Otherwise the first wide character in
    // upper case is the key, so "apple" and "Apple" share the initial "A".
    std::wstring lemma = entry->GetLemmaSignL();
    if (lemma.empty())
        return L"_";
    return std::wstring(1, zToUpper(lemma[0]));
}

// `fileOf` gives every exported entry's file, so that cross-references between the files of a
// split export name the target's file.
bool WritePart(zcDocument* doc, const zsRTFPart& part, const SExportOptions& options, const zsRTFOptions& rtf,
               zcProgress* progress, bool headings, const std::map<const zcEntry*, std::wstring>& fileOf,
               std::vector<std::wstring>* errors)
{
    // Declared before the walk, which is given its address, so that it is destroyed after it.
    // SetStyles comes before Init because it assigns the font and colour numbers that the RTF
    // header declares.
    zcRTFGenerator gen(rtf);
    gen.SetDoc(doc);
    gen.SetStyles(doc->GetCurrentStyles());
    gen.SetEntryLinker([&](zcEntry* target, std::string& file) {
        auto it = fileOf.find(target);
        if (it == fileOf.end())
            return false;
        // An empty name means the target is in this same file. Otherwise the bare file name is
        // enough as an address, since the parts of a split share one folder.
        file = it->second == part.path ? std::string() : zURLEscape(zFilenameGetNameWithoutPath(it->second));
        return true;
    });
    zcExportFormatted walk;
    walk.SetTitle(part.title);
    walk.SetProgress(progress);
    if (!walk.Init(part.path, options, &gen)) {
        if (errors)
            errors->push_back(L"Cannot write " + part.path);
        return false;
    }
    bool ok = true;
    for (const auto& [section, entries] : part.sections) {
        if (headings) {
            const wchar_t* name = section->GetName();
            gen.WriteHeading(name ? name : L"");
        }
        // Owns the row objects while `rows` lends out raw pointers to them; both last for one
        // section's export.
        std::vector<std::unique_ptr<zcSortedEntry>> owned;
        std::vector<zcSortedEntry*> rows;
        for (zcEntry* e : entries) {
            owned.push_back(std::make_unique<zcSortedEntry>(e));
            rows.push_back(owned.back().get());
        }
        // Export stands left of && so that it still runs for later sections after one has failed,
        // while the failure stays recorded in `ok`.
        ok = walk.Export(section, &rows) && ok;
    }
    // Done is tested first, so it is called even when a section failed. With `ok` still true the
    // fault lies in finishing the file; otherwise the message is the cancel one.
    if (!walk.Done() || !ok) {
        if (errors)
            errors->push_back(ok ? L"Cannot write " + part.path : L"Export cancelled");
        return false;
    }
    return true;
}

}  // namespace

namespace {

struct zsRTFPlan
{
    std::vector<zsRTFPart> parts;
    bool headings = false;
};

// The files of an export and the entries of each. Split by initial, every initial has one file
// however often it returns in a section's order (A, \u00C4, A), and two initials whose file names
// come out alike get distinct files.
zsRTFPlan PlanParts(zcDocument* doc, const std::wstring& path, const SExportOptions& options, const zsRTFOptions& rtf)
{
    zsRTFPlan plan;
    zcDictionary* dict = doc->GetDictionary();
    const std::wstring title = dict->GetDatabaseName() ? dict->GetDatabaseName() : L"";

    // The included entries, in section order.
    std::vector<std::pair<zcLanguage*, std::vector<zcEntry*>>> all;
    // The outer index of the result is the section's index in the dictionary, which is how each
    // list finds its language.
    auto included = zGetIncludedEntries(doc, options);
    for (size_t s = 0; s < included.size(); ++s)
        all.push_back({dict->GetLanguage((int)s), included[s]});

    const std::wstring folder = zFilenameGetPath(path);
    const std::wstring base = zFilenameGetNameWithoutExt(path);
    std::set<std::wstring> used{path};
    auto partPath = [&](const std::wstring& suffix) {
        std::wstring name = base + L"_" + suffix;
        zMakeValidFilename(name);
        std::wstring p = zPathCombine(folder, name + L".rtf");
        // insert fails for a path already taken, the target path included. Two sections both named
        // "En" would give "x_En_A.rtf" and then "x_En_A_2.rtf".
        for (int n = 2; !used.insert(p).second; ++n)
            p = zPathCombine(folder, name + L"_" + std::to_wstring(n) + L".rtf");
        return p;
    };
    std::vector<zsRTFPart>& parts = plan.parts;
    size_t total = 0;
    for (const auto& s : all)
        total += s.second.size();
    size_t perFile = 0;
    // Rounded up, so there are at most N files, perhaps fewer: 10 entries in 3 files give 4, 4 and
    // 2, but 4 entries in 3 files give 2 and 2. With no entries the result is 0 and the
    // single-file branch below is taken.
    if (rtf.nSplitIntoNFiles > 0)
        perFile = (total + (size_t)rtf.nSplitIntoNFiles - 1) / (size_t)rtf.nSplitIntoNFiles;
    else if (rtf.nSplitIntoFilesOfNEntries > 0)
        perFile = (size_t)rtf.nSplitIntoFilesOfNEntries;

    if (rtf.bSplitAlphabet) {
        for (const auto& [section, entries] : all) {
            const std::wstring prefix =
                dict->GetNumLanguages() > 1 ? std::wstring(section->GetName() ? section->GetName() : L"") + L"_" : L"";
            // Started afresh for each section, so the same initial in two sections gives two
            // files. It stores indexes, not pointers, because `parts` may reallocate as it grows.
            std::map<std::wstring, size_t> partOfLetter;
            for (zcEntry* e : entries) {
                const std::wstring letter = Initial(e);
                // parts.size() is the index the new part will get when pushed below; for a known
                // letter the stored index is left alone.
                auto [it, added] = partOfLetter.try_emplace(letter, parts.size());
                if (added) {
                    zsRTFPart part;
                    part.path = partPath(prefix + letter);
                    part.title = title + L" - " + letter;
                    part.sections.push_back({section, {}});
                    parts.push_back(part);
                }
                parts[it->second].sections.back().second.push_back(e);
            }
        }
    } else if (perFile > 0) {
        for (const auto& [section, entries] : all)
            for (zcEntry* e : entries) {
                // Count adds up all sections of the part, so a file may continue from one section
                // into the next until it is full.
                if (parts.empty() || parts.back().Count() >= perFile) {
                    zsRTFPart part;
                    part.path = partPath(std::to_wstring(parts.size() + 1));
                    part.title = title;
                    parts.push_back(part);
                }
                // A section list is opened on its first entry in this file, so a section cut by a
                // file boundary appears, with its heading, in both files.
                if (parts.back().sections.empty() || parts.back().sections.back().first != section)
                    parts.back().sections.push_back({section, {}});
                parts.back().sections.back().second.push_back(e);
            }
    } else {
        zsRTFPart part;
        part.path = path;
        part.title = title;
        part.sections = all;
        parts.push_back(part);
    }
    // Split by initial, a file holds a single section whose name is already in the file name, so
    // no heading is needed.
    plan.headings = dict->GetNumLanguages() > 1 && !rtf.bSplitAlphabet;
    return plan;
}

}  // namespace

std::vector<std::wstring> zRTFExportFiles(zcDocument* doc, const std::wstring& path, const SExportOptions& options,
                                          const zsRTFOptions& rtf)
{
    std::vector<std::wstring> files;
    if (!doc || !doc->GetDictionary() || path.empty())
        return files;
    zcDocumentReadLock lock(doc);
    for (const zsRTFPart& part : PlanParts(doc, path, options, rtf).parts)
        files.push_back(part.path);
    return files;
}

bool zExportRTFFile(zcDocument* doc, const std::wstring& path, const SExportOptions& options,
                    const zsRTFOptions& rtf, zcProgress* progress, std::vector<std::wstring>* errors,
                    std::vector<std::wstring>* written)
{
    if (!doc || !doc->GetDictionary() || path.empty()) {
        if (errors)
            errors->push_back(L"Nothing to export, or no target");
        return false;
    }
    zcDocumentReadLock lock(doc);
    const zsRTFPlan plan = PlanParts(doc, path, options, rtf);
    // Filled for all parts before the first is written, because an early file may link to an entry
    // in a later one.
    std::map<const zcEntry*, std::wstring> fileOf;
    for (const zsRTFPart& part : plan.parts)
        for (const auto& section : part.sections)
            for (const zcEntry* e : section.second)
                fileOf[e] = part.path;
    // The parts' walks report as one run over every exported entry.
    zcProgressOfParts parts(progress, (int)fileOf.size());
    for (const zsRTFPart& part : plan.parts) {
        if (!WritePart(doc, part, options, rtf, &parts, plan.headings, fileOf, errors))
            return false;
        // Moves the shared progress on by this part's entries, so that the next walk continues
        // from there.
        for (const auto& section : part.sections)
            parts.PartDone((int)section.second.size());
        // Only finished files are reported; after a failure the list still names the earlier
        // parts.
        if (written)
            written->push_back(part.path);
    }
    return true;
}

int Export_RTF(zcDocument* doc, const SExportOptions& options, void* extra)
{
    const std::wstring* path = zExportTargetPath(extra);
    if (!path)
        return -1;
    return zExportRTFFile(doc, *path, options, zsRTFOptions{}, options.pProgress) ? 0 : -1;
}

bool Test_ExportRTF(zcDocument* doc, zcLanguage* section, const std::wstring& path)
{
    if (!doc || !section)
        return false;
    zcDocumentReadLock lock(doc);
    // No linker is set, so links to entries are treated as pointing into this file.
    zcRTFGenerator gen;
    gen.SetDoc(doc);
    gen.SetStyles(doc->GetCurrentStyles());
    zcExportFormatted walk;
    if (!walk.Init(path, SExportOptions{}, &gen))
        return false;
    walk.Export(section);
    return walk.Done();
}
