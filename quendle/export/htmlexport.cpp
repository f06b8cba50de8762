/*
 * Turns a dictionary into HTML pages by first fixing which file holds which entry, then running
 * one formatted walk per page. zsHTMLPlan carries the options, the split template, the error list
 * and that entry-to-file map through the steps. The map has to be complete before the first page
 * is written, because a page can link to entries in files that come later. WritePage builds a
 * fresh generator and walk for each page, while WriteIndexPage drives a generator directly.
 * zHTMLExportFiles uses the same planning functions, so its list follows the naming of the export.
 */
#include "quendle/export/htmlexport.h"

#include <map>
#include <memory>
#include <set>

#include "quendle/export/exportformatted.h"
#include "quendle/export/htmlgenerator.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/escape.h"
#include "quendle/text/format.h"
#include "quendle/text/path.h"
#include "quendle/text/stream.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

const char* const kContentMarker = "<!--ZEDRA_CONTENT-->";

/// A file name (UTF-8) as a relative link: percent-encoded, so "#", "?", "%" and blanks of
/// headwords stay part of the name.
std::string FileHref(const std::string& file)
{
    return zURLEscape8(file);
}

// State of one export; its pointers are borrowed from the caller. zHTMLExportFiles fills only the
// document and the file map, so Configure and WritePage, which dereference the options, need a
// plan set up by zExportHTMLFile.
struct zsHTMLPlan
{
    zcDocument* doc = nullptr;
    const SExportOptions* options = nullptr;
    const zsHTMLExportOptions* html = nullptr;
    zcProgress* progress = nullptr;
    std::vector<std::wstring>* errors = nullptr;
    std::string templateBefore, templateAfter;
    // A flag of its own, since both template halves can be empty when the template is nothing but
    // the marker.
    bool hasTemplate = false;
    std::map<const zcEntry*, std::string> files;  ///< entry -> file holding it ("" = this page)
    // Set when a walk's Export returns false; it keeps WritePage from reporting a cancelled run as
    // a write error.
    bool cancelled = false;

    void Error(const std::wstring& text)
    {
        if (errors)
            errors->push_back(text);
    }

    // Gives content pages and index pages the same settings. It has to run before the header is
    // written, because the template, the style sheet and the full-page switch are read there.
    void Configure(zcHTMLGenerator& gen) const
    {
        gen.SetDoc(doc);
        gen.SetStyles(doc->GetCurrentStyles());
        gen.SetUseCSS(html->bUseStylesheets);
        gen.SetFullPage(html->bGenerateHeader);
        gen.SetNewAudioTags(html->bAudioTag, html->bAudioTagControls, html->bAudioTagNoDownload);
        if (html->bOverrideImagePath)
            gen.SetBasePath(html->sImagePathOverride);
        // Passed on even when empty: the generator then looks for sounds under the base path.
        gen.SetSoundPath(html->sSoundPathOverride);
        if (hasTemplate)
            gen.SetTemplate(templateBefore, templateAfter);
    }

    /// Links from a page in `fromFolder` ("" = the target's folder, "x/" = a subfolder).
    std::function<std::string(zcEntry*)> Linker(const std::string& currentFile, const std::string& prefix) const
    {
        // The function keeps a pointer to the plan, so the plan must outlive the generator that
        // holds it. For entry 12 it gives "#e12" when the entry is on the current page, and the
        // prefix plus "b.html#e12" when it is in "b.html". An entry missing from the map gives
        // empty text, which the generator takes as no link.
        return [this, currentFile, prefix](zcEntry* target) -> std::string {
            auto it = files.find(target);
            if (it == files.end())
                return std::string();
            std::string anchor = zStrFormat8("#e%u", (unsigned)target->GetID());
            return it->second == currentFile ? anchor : prefix + FileHref(it->second) + anchor;
        };
    }
};

// Grouping key of an entry: "casa" and "Casa" both give "C", and an empty headword goes under "#".
std::wstring Initial(zcEntry* entry)
{
    std::wstring lemma = entry->GetLemmaSignL();
    if (lemma.empty())
        return L"#";
    return std::wstring(1, zToUpper(lemma[0]));
}

// A null or empty name is replaced by the section's number counted from one, so index 0 gives "1".
std::wstring SectionName(zcLanguage* section, int index)
{
    const wchar_t* name = section->GetName();
    return name && *name ? name : std::to_wstring(index + 1);
}

// One page written by a walk: header, the rows of one or more sections, footer.
bool WritePage(zsHTMLPlan& plan, const std::wstring& path, const std::wstring& title,
               const std::string& currentFile, const std::string& linkPrefix,
               const std::vector<std::pair<zcLanguage*, std::vector<zcEntry*>>>& parts, bool headings)
{
    // Settings, linker, title and progress are all in place before Init, which takes the path and
    // the generator and prepares the output.
    zcHTMLGenerator gen;
    plan.Configure(gen);
    gen.SetEntryLinker(plan.Linker(currentFile, linkPrefix));
    zcExportFormatted walk;
    walk.SetTitle(title);
    walk.SetProgress(plan.progress);
    if (!walk.Init(path, *plan.options, &gen)) {
        plan.Error(L"Cannot write " + path);
        return false;
    }
    for (const auto& [section, entries] : parts) {
        // The heading bypasses the walk and goes straight to the generator, which works only
        // because Init has already succeeded.
        if (headings) {
            gen.OutStrA("<h1 class=\"zSection\">");
            gen.WriteStr(SectionName(section, plan.doc->GetDictionary()->FindIndex(section)));
            gen.OutStrA("</h1>\n");
        }
        // The walk takes raw pointers, so this vector owns the row objects until Export returns.
        // Growing it moves the owning pointers, not the rows, and the addresses already collected
        // stay valid.
        std::vector<std::unique_ptr<zcSortedEntry>> owned;
        std::vector<zcSortedEntry*> rows;
        for (zcEntry* e : entries) {
            owned.push_back(std::make_unique<zcSortedEntry>(e));
            rows.push_back(owned.back().get());
        }
        if (!walk.Export(section, &rows))
            plan.cancelled = true;
    }
    // Done is called after a cancelled Export too. Its failure counts as a write error only when
    // the run was not cancelled, and a cancelled page is a failure even if Done succeeds.
    if (!walk.Done()) {
        if (!plan.cancelled)
            plan.Error(L"Cannot write " + path);
        return false;
    }
    return !plan.cancelled;
}

// An index page: per section, the letters (or entries) as links.
struct zsIndexLink
{
    std::wstring text;
    std::string href;
};

bool WriteIndexPage(zsHTMLPlan& plan, const std::wstring& path, const std::wstring& title,
                    const std::vector<std::pair<std::wstring, std::vector<zsIndexLink>>>& groups)
{
    zcHTMLGenerator gen;
    plan.Configure(gen);
    // There is no walk here to manage the output, so the stream is opened, attached with
    // InitGenerator before any writing, and committed at the end by hand.
    zcFileOutStream out(path, true);
    if (!out.IsOpened()) {
        plan.Error(L"Cannot write " + path);
        return false;
    }
    gen.InitGenerator(&out);
    gen.WriteHeader(title);
    for (const auto& [heading, links] : groups) {
        gen.OutStrA("<h1 class=\"zSection\">");
        gen.WriteStr(heading);
        gen.OutStrA("</h1>\n<ul class=\"zIndex\">\n");
        for (const auto& link : links) {
            // The link is percent-encoded already; this second escaping is for the HTML attribute.
            // The escape function works on wide text, hence the way from UTF-8 and back.
            gen.OutStrA("<li><a href=\"" + zToUTF8(zEscapeHTMLChars(zFromUTF8(link.href))) + "\">");
            gen.WriteStr(link.text);
            gen.OutStrA("</a></li>\n");
        }
        gen.OutStrA("</ul>\n");
    }
    gen.WriteFooter();
    if (!out.Commit()) {
        plan.Error(L"Cannot write " + path);
        return false;
    }
    return true;
}

// Makes a name unique within the given set and records it there. With ID 7, the first "bank"
// becomes "bank.html", a second "bank_7.html", and if that is taken as well "bank_7_2.html", then
// "bank_7_3.html". The result depends on the order of calls, so entries have to be planned in the
// same order each time.
std::string FileName(std::wstring name, std::set<std::string>& used, unsigned id)
{
    zMakeValidFilename(name);
    if (name.empty())
        name = L"_";
    std::string file = zToUTF8(name) + ".html";
    if (!used.insert(file).second) {
        file = zToUTF8(name) + zStrFormat8("_%u.html", id);
        for (unsigned n = 2; !used.insert(file).second; ++n)
            file = zToUTF8(name) + zStrFormat8("_%u_%u.html", id, n);
    }
    return file;
}

// One page of the per-letter form; the entries keep the order they have in the section.
struct Letter
{
    std::wstring letter;
    std::string file;
    std::vector<zcEntry*> entries;
};

// File per letter: per section, one file per initial, in the order the initials first occur
// (an initial that returns after another in the section's order joins its first file).
std::vector<std::vector<Letter>> PlanLetters(zsHTMLPlan& plan, const std::vector<std::vector<zcEntry*>>& included,
                                             const std::wstring& base)
{
    zcDictionary* dict = plan.doc->GetDictionary();
    // Shared by the sections, because their files land in one folder. If two sections are both
    // named "English", the letter A gives "dict_English_A.html" and then "dict_English_A_0.html",
    // the 0 being the letter's position in its section.
    std::set<std::string> used;
    // One element per section, even an empty one, so that the position here is also the section's
    // index in the dictionary.
    std::vector<std::vector<Letter>> letters(included.size());
    for (size_t s = 0; s < included.size(); ++s) {
        std::wstring sectionName = SectionName(dict->GetLanguage((int)s), (int)s);
        std::map<std::wstring, size_t> index;
        for (zcEntry* e : included[s]) {
            const std::wstring letter = Initial(e);
            // The value offered is the position the letter would get if it is new. For the
            // initials A, B, A the positions are 0, 1 and 0 again, so the third entry joins the
            // first page.
            auto [it, added] = index.try_emplace(letter, letters[s].size());
            if (added) {
                Letter l;
                l.letter = letter;
                l.file = FileName(base + L"_" + sectionName + L"_" + letter, used, (unsigned)letters[s].size());
                letters[s].push_back(l);
            }
            letters[s][it->second].entries.push_back(e);
            plan.files[e] = letters[s][it->second].file;
        }
    }
    return letters;
}

// File per entry: "<headword>[_<homonym>].html", a clash adds the entry's ID.
void PlanEntryFiles(zsHTMLPlan& plan, const std::vector<std::vector<zcEntry*>>& included)
{
    // One set across the sections, because the entry pages share one folder and equal headwords of
    // different sections would collide there.
    std::set<std::string> used;
    for (const auto& entries : included)
        for (zcEntry* e : entries) {
            std::wstring name = e->GetLemmaSignL();
            // Only a positive homonym number is appended: "bank" with number 2 is planned as
            // "bank_2.html".
            if (e->HasHomNumAttribute() && e->GetHomNum() > 0)
                name += L"_" + std::to_wstring(e->GetHomNum());
            plan.files[e] = FileName(name, used, (unsigned)e->GetID());
        }
}

// The field is a plain int, so a value outside the three forms, such as -1 or 3, is turned into
// the one-file form before anything branches on it.
int OutputForm(const zsHTMLExportOptions& html)
{
    int form = html.eOutputAs;
    return form < zHTML_ONE_FILE || form > zHTML_FILE_PER_ENTRY ? (int)zHTML_ONE_FILE : form;
}

}  // namespace

std::vector<std::wstring> zHTMLExportFiles(zcDocument* doc, const std::wstring& path, const SExportOptions& options,
                                           const zsHTMLExportOptions& html)
{
    std::vector<std::wstring> out;
    // The same conditions that make the export refuse to run; here they give an empty list.
    if (!doc || !doc->GetDictionary() || path.empty())
        return out;
    zcDocumentReadLock lock(doc);
    zsHTMLPlan plan;
    plan.doc = doc;
    auto included = zGetIncludedEntries(doc, options);
    const std::wstring folder = zFilenameGetPath(path);
    const std::wstring base = zFilenameGetNameWithoutExt(path);
    const int form = OutputForm(html);
    if (form == zHTML_FILE_PER_LETTER) {
        for (const auto& section : PlanLetters(plan, included, base))
            for (const Letter& l : section)
                out.push_back(zPathCombine(folder, zFromUTF8(l.file)));
    } else if (form == zHTML_FILE_PER_ENTRY) {
        PlanEntryFiles(plan, included);
        const std::wstring subFolder = zPathCombine(folder, base + L"_files");
        for (const auto& entries : included)
            for (zcEntry* e : entries)
                out.push_back(zPathCombine(subFolder, zFromUTF8(plan.files[e])));
        // Without an index the per-entry form never writes the target path itself, so it is left
        // out of the list.
        if (!html.bGenerateIndex)
            return out;
    }
    out.push_back(path);
    return out;
}

bool zExportHTMLFile(zcDocument* doc, const std::wstring& path, const SExportOptions& options,
                     const zsHTMLExportOptions& html, zcProgress* progress, std::vector<std::wstring>* errors)
{
    zsHTMLPlan plan;
    plan.doc = doc;
    plan.options = &options;
    plan.html = &html;
    plan.progress = progress;
    plan.errors = errors;
    // Comes after the error list is attached, so that this first refusal can already be reported.
    if (!doc || !doc->GetDictionary() || path.empty()) {
        plan.Error(L"Nothing to export, or no target");
        return false;
    }
    // The template is read and split before any output starts, so an unusable one leaves no
    // half-finished set of files behind.
    if (!html.sTemplateFile.empty()) {
        std::string text;
        if (!zReadFileBytes(html.sTemplateFile, text)) {
            plan.Error(L"Cannot read the template " + html.sTemplateFile);
            return false;
        }
        size_t at = text.find(kContentMarker);
        if (at == std::string::npos) {
            plan.Error(L"The template has no <!--ZEDRA_CONTENT--> marker: " + html.sTemplateFile);
            return false;
        }
        // Cut at the first marker, which itself is dropped: "<body><!--ZEDRA_CONTENT--></body>"
        // gives "<body>" and "</body>".
        plan.templateBefore = text.substr(0, at);
        plan.templateAfter = text.substr(at + std::char_traits<char>::length(kContentMarker));
        plan.hasTemplate = true;
    }
    // Held until the function returns, since the plan and the page lists keep raw entry pointers
    // from planning through the last page.
    zcDocumentReadLock lock(doc);
    zcDictionary* dict = doc->GetDictionary();
    const std::wstring title = dict->GetDatabaseName() ? dict->GetDatabaseName() : L"";
    auto included = zGetIncludedEntries(doc, options);
    const std::wstring folder = zFilenameGetPath(path);
    const std::wstring base = zFilenameGetNameWithoutExt(path);

    const int form = OutputForm(html);

    if (form == zHTML_ONE_FILE) {
        std::vector<std::pair<zcLanguage*, std::vector<zcEntry*>>> parts;
        for (size_t s = 0; s < included.size(); ++s) {
            // The empty name equals the current file name passed to WritePage below, so links
            // between entries become bare anchors.
            for (zcEntry* e : included[s])
                plan.files[e] = "";
            parts.push_back({dict->GetLanguage((int)s), included[s]});
        }
        return WritePage(plan, path, title, "", "", parts, dict->GetNumLanguages() > 1);
    }

    // The files' walks report as one run over every included entry.
    size_t total = 0;
    for (const auto& entries : included)
        total += entries.size();
    zcProgressOfParts parts(progress, (int)total);
    // From here on the walks report to this object instead of the caller's progress; PartDone then
    // tells it how many entries each finished page held.
    plan.progress = &parts;

    if (form == zHTML_FILE_PER_LETTER) {
        std::vector<std::vector<Letter>> letters = PlanLetters(plan, included, base);
        std::vector<std::pair<std::wstring, std::vector<zsIndexLink>>> groups;
        for (size_t s = 0; s < letters.size(); ++s) {
            zcLanguage* section = dict->GetLanguage((int)s);
            groups.push_back({SectionName(section, (int)s), {}});
            for (const Letter& l : letters[s]) {
                // The first failed or cancelled page ends the export. Pages written before it are
                // not removed here, and the index is not written.
                if (!WritePage(plan, zPathCombine(folder, zFromUTF8(l.file)), title + L" - " + l.letter, l.file, "",
                               {{section, l.entries}}, false))
                    return false;
                parts.PartDone((int)l.entries.size());
                groups.back().second.push_back({l.letter, FileHref(l.file)});
            }
        }
        return WriteIndexPage(plan, path, title, groups);
    }

    // One file per entry, in a folder beside the index.
    const std::wstring subName = base + L"_files";
    const std::wstring subFolder = zPathCombine(folder, subName);
    if (!zEnsureFolderTreeExists(subFolder)) {
        plan.Error(L"Cannot create " + subFolder);
        return false;
    }
    PlanEntryFiles(plan, included);
    std::vector<std::pair<std::wstring, std::vector<zsIndexLink>>> groups;
    // Needed only by the index, which lies one level up: base "dict" gives links such as
    // "dict_files/bank.html". Entry pages share a folder and link to each other without a prefix.
    const std::string prefix = FileHref(zToUTF8(subName)) + "/";
    for (size_t s = 0; s < included.size(); ++s) {
        zcLanguage* section = dict->GetLanguage((int)s);
        std::wstring sectionName = SectionName(section, (int)s);
        // One index group per initial, in the order the initials first occur.
        std::map<std::wstring, size_t> groupOfLetter;
        for (zcEntry* e : included[s]) {
            const std::string& file = plan.files[e];
            if (!WritePage(plan, zPathCombine(subFolder, zFromUTF8(file)), e->GetLemmaSignL(), file, "",
                           {{section, {e}}}, false))
                return false;
            parts.PartDone(1);
            const std::wstring letter = Initial(e);
            // The map starts anew for each section while the groups run on, so the stored position
            // is counted over all groups. An "A" in the second section therefore opens a group of
            // its own.
            auto [it, added] = groupOfLetter.try_emplace(letter, groups.size());
            if (added)
                groups.push_back({sectionName + L" - " + letter, {}});
            groups[it->second].second.push_back({e->GetLemmaSignL(), prefix + FileHref(file)});
        }
    }
    if (!html.bGenerateIndex)
        return true;
    return WriteIndexPage(plan, path, title, groups);
}

// A missing target path gives -1 before the document is looked at.
int Export_HTML(zcDocument* doc, const SExportOptions& options, void* extra)
{
    const std::wstring* path = zExportTargetPath(extra);
    if (!path)
        return -1;
    return zExportHTMLFile(doc, *path, options, zsHTMLExportOptions{}, options.pProgress) ? 0 : -1;
}

// Uses neither a plan nor a linker, so the generator keeps its own defaults for whatever is not
// set here.
bool Test_ExportHTML(zcDocument* doc, zcLanguage* section, const std::wstring& path)
{
    if (!doc || !section)
        return false;
    zcDocumentReadLock lock(doc);
    zcHTMLGenerator gen;
    gen.SetDoc(doc);
    gen.SetStyles(doc->GetCurrentStyles());
    zcExportFormatted walk;
    if (!walk.Init(path, SExportOptions{}, &gen))
        return false;
    walk.Export(section);
    return walk.Done();
}
