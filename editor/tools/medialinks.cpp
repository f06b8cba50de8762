#include "editor/tools/medialinks.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include <dirent.h>
#include <sys/stat.h>

#include "Shared/editing/editgate.h"
#include "editor/entry/attributeedits.h"
#include "editor/tools/toolreport.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/query.h"
#include "quendle/text/path.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

const zeMediaKind kMediaKinds[3] = {zeMediaKind::Sound, zeMediaKind::Image, zeMediaKind::Video};
const wchar_t* const kMediaNamePattern = L"(.+)_([1-9][0-9]*)\\^?([1-9]*)";

const wchar_t* zMediaKindReportWord(zeMediaKind kind)
{
    switch (kind) {
    case zeMediaKind::Sound: return L"SOUND";
    case zeMediaKind::Image: return L"IMAGE";
    case zeMediaKind::Video: return L"VIDEO";
    }
    return L"";
}

const wchar_t* zMediaKindLabel(zeMediaKind kind)
{
    switch (kind) {
    case zeMediaKind::Sound: return L"Sound files";
    case zeMediaKind::Image: return L"Image files";
    case zeMediaKind::Video: return L"Video files";
    }
    return L"";
}

const wchar_t* zMediaKindMasks(zeMediaKind kind)
{
    switch (kind) {
    case zeMediaKind::Sound: return L"*.mp3/*.wav/*.ogg/*.wma";
    case zeMediaKind::Image: return L"*.gif/*.bmp/*.png/*.jpg/*.jpeg/*.tif/*.tiff/*.webp";
    case zeMediaKind::Video: return L"*.mov/*.avi/*.mp4/*.flv/*.wmv/*.mpg/*.mpeg";
    }
    return L"";
}

namespace {

zeDefaultType DefaultTypeOf(zeMediaKind kind)
{
    switch (kind) {
    case zeMediaKind::Sound: return ATTRDEF_SOUNDFILE;
    case zeMediaKind::Image: return ATTRDEF_IMAGEFILE;
    case zeMediaKind::Video: return ATTRDEF_VIDEOFILE;
    }
    return ATTRDEF_SOUNDFILE;
}

// "sound", "image", "video".
std::wstring KindWord(zeMediaKind kind)
{
    std::wstring word = zMediaKindLabel(kind);
    word = word.substr(0, word.find(L' '));
    word[0] = (wchar_t)std::towlower(word[0]);
    return word;
}

// A whole positive number, else 1.
int NumberOrOne(const std::wstring& text)
{
    int64_t n = 0;
    return zParseInt64(text, n) && n >= 1 && n <= 1000000 ? (int)n : 1;
}

std::wstring LemmaLine(zcEntry* entry)
{
    const int hom = entry->GetHomNum();
    return hom >= 1 ? entry->GetLemmaSignL() + L" [" + std::to_wstring(hom) + L"]" : entry->GetLemmaSignL();
}

}  // namespace

std::vector<zsMediaTarget> zMediaTargets(zcDTD* dtd, zeMediaKind kind)
{
    std::vector<zsMediaTarget> targets;
    if (!dtd)
        return targets;
    const zeDefaultType type = DefaultTypeOf(kind);
    for (unsigned e = 0; e < dtd->GetNumElements(); ++e) {
        zcElement* elem = dtd->GetElement(e);
        for (unsigned a = 0; elem && a < elem->GetNumAttributes(); ++a)
            if (zcAttribute* attr = elem->GetAttribute(a); attr && attr->GetDefaultType() == type)
                targets.push_back({elem, attr});
    }
    return targets;
}

zsMediaName zParseMediaFileName(const std::wstring& stem, const zcRegEx* pattern)
{
    zsMediaName name;
    name.sHeadword = stem;
    zcMatch match;
    if (!pattern || !pattern->IsValid() || !pattern->Search(stem, match) || match.GetNumSubmatches() < 3)
        return name;
    name.sHeadword = match.GetSubmatch(1).GetStrW();
    name.nHomonym = NumberOrOne(match.GetSubmatch(2).GetStrW());
    if (match.GetNumSubmatches() >= 4)
        name.nVariant = NumberOrOne(match.GetSubmatch(3).GetStrW());
    return name;
}

zsMediaName zParseMediaFileName(const std::wstring& stem, const std::wstring& pattern)
{
    if (pattern.empty())
        return zParseMediaFileName(stem, nullptr);
    const zcRegEx compiled(pattern);
    return zParseMediaFileName(stem, &compiled);
}

namespace {

// Appends the regular files below `folder` + "/" + `relative` (paths relative to the folder) to
// `out`, from the directory entries' types (a stat only where the file system gives none);
// symbolic links are neither followed nor listed.
void WalkRegularFiles(const std::string& folder, const std::string& relative, std::vector<std::wstring>& out)
{
    const std::string here = relative.empty() ? folder : folder + "/" + relative;
    DIR* dir = ::opendir(here.c_str());
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st{};
            if (::lstat((here + "/" + name).c_str(), &st) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
        }
        const std::string path = relative.empty() ? std::string(name) : relative + "/" + name;
        if (type == DT_DIR)
            WalkRegularFiles(folder, path, out);
        else if (type == DT_REG)
            out.push_back(zFromUTF8(path));
    }
    ::closedir(dir);
}

}  // namespace

std::vector<std::wstring> zFindMediaFiles(const std::wstring& folder, const std::wstring& masks)
{
    // One walk: every regular file below the folder, links neither followed nor taken.
    std::vector<std::wstring> all;
    struct stat st{};
    const std::string root = zToUTF8(folder);
    if (root.empty() || ::lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    WalkRegularFiles(root, std::string(), all);
    std::vector<std::wstring> maskList;
    zStrTok(masks, maskList, L"/");
    maskList.erase(std::remove(maskList.begin(), maskList.end(), std::wstring()), maskList.end());
    // Each file in the bucket of the first mask it matches; the buckets in mask order.
    std::vector<std::vector<std::wstring>> buckets(maskList.size());
    for (std::wstring& path : all) {
        const size_t slash = path.rfind(L'/');
        const std::wstring_view name =
            slash == std::wstring::npos ? std::wstring_view(path) : std::wstring_view(path).substr(slash + 1);
        for (size_t m = 0; m < maskList.size(); ++m)
            if (zWildcardMatch(maskList[m], name)) {
                buckets[m].push_back(std::move(path));
                break;
            }
    }
    std::vector<std::wstring> files;
    for (std::vector<std::wstring>& bucket : buckets) {
        std::sort(bucket.begin(), bucket.end());
        files.insert(files.end(), std::make_move_iterator(bucket.begin()), std::make_move_iterator(bucket.end()));
    }
    return files;
}

zsMediaLinkRun zLinkMediaFiles(zcDocument* doc, zcLanguage* section, zeMediaKind kind,
                               const std::vector<std::wstring>& files, const std::wstring& pattern,
                               const std::wstring& query)
{
    zsMediaLinkRun run;
    const std::vector<zsMediaTarget> targets = zMediaTargets(doc ? doc->GetDTD() : nullptr, kind);
    if (!doc || !section || targets.empty())
        return run;
    const int n = section->GetNumEntries();
    std::unordered_map<zcEntry*, int> place;
    for (int i = 0; i < n; ++i)
        place[section->GetEntry(i)] = i;
    std::unordered_set<zcEntry*> given;
    std::unique_ptr<zcRegEx> compiled;
    if (!pattern.empty())
        compiled = std::make_unique<zcRegEx>(pattern);
    for (const std::wstring& path : files) {
        const size_t slash = path.rfind(L'/');
        const std::wstring fileName = slash == std::wstring::npos ? path : path.substr(slash + 1);
        const size_t dot = fileName.rfind(L'.');
        const zsMediaName name =
            zParseMediaFileName(dot == std::wstring::npos || dot == 0 ? fileName : fileName.substr(0, dot), compiled.get());
        std::vector<zcEntry*> candidates;
        if (!query.empty()) {
            for (int i = 0; i < n; ++i)
                if (zcEntry* e = section->GetEntry(i); zQueryS(e, query) == name.sHeadword)
                    candidates.push_back(e);
        } else {
            section->FindEntries(name.sHeadword.c_str(), candidates);
        }
        if (candidates.empty()) {
            run.aUnlinked.push_back(path);
            continue;
        }
        if (name.nHomonym > (int)candidates.size()) {
            run.aSkipped.push_back({path, L"homonym " + std::to_wstring(name.nHomonym) + L" of \"" + name.sHeadword +
                                              L"\", which has " + std::to_wstring(candidates.size()) + L" entries"});
            continue;
        }
        zcEntry* entry = candidates[name.nHomonym - 1];
        if (name.nVariant > (int)targets.size()) {
            run.aSkipped.push_back({path, L"variant " + std::to_wstring(name.nVariant) + L", but the structure has " +
                                              std::to_wstring(targets.size()) + L" attributes of this kind"});
            continue;
        }
        const zsMediaTarget& target = targets[name.nVariant - 1];
        zcNode* node = entry->GetElement() == target.pElement
                           ? static_cast<zcNode*>(entry)
                           : entry->GetNthDescendantOfElementType(target.pElement->GetID(), 0);
        if (!node) {
            const std::wstring why = L"Could not find an instance of element type [" +
                                     std::wstring(target.pElement->GetName()) + L"] on which to place " +
                                     KindWord(kind) + L" file [" + fileName + L"]";
            moLog(L"%ls", why.c_str());
            run.aSkipped.push_back({path, why});
            continue;
        }
        if (!zRequestModify(entry, true)) {
            run.aSkipped.push_back({path, L"the entry \"" + LemmaLine(entry) + L"\" could not be checked out"});
            continue;
        }
        bool stored = false;
        {
            zcDocumentWriteLock lock(doc);
            const std::wstring before = node->GetAttributeDisplayAsString(target.pAttribute);
            node->SetAttributeS(target.pAttribute, path.c_str());
            stored = node->GetAttributeDisplayAsString(target.pAttribute) == path;
            if (stored && before != path)
                zAnnounceNodeEdit(doc, node);
        }
        if (!stored) {
            run.aSkipped.push_back(
                {path, L"the value could not be stored in [" + std::wstring(target.pElement->GetName()) + L"]"});
            continue;
        }
        given.insert(entry);
        run.aLinked.push_back({path, entry});
    }
    // By path, then by the entry's place in the section (looked up once per link).
    std::vector<std::pair<int, size_t>> order;  // (place, index into aLinked)
    order.reserve(run.aLinked.size());
    for (size_t i = 0; i < run.aLinked.size(); ++i)
        order.push_back({place[run.aLinked[i].second], i});
    std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        const std::wstring& pa = run.aLinked[a.second].first;
        const std::wstring& pb = run.aLinked[b.second].first;
        return pa != pb ? pa < pb : a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    std::vector<std::pair<std::wstring, zcEntry*>> sorted;
    sorted.reserve(order.size());
    for (const auto& [at, i] : order)
        sorted.push_back(std::move(run.aLinked[i]));
    run.aLinked = std::move(sorted);
    for (int i = 0; i < n; ++i)
        if (!given.count(section->GetEntry(i)))
            run.aUnmatched.push_back(section->GetEntry(i));
    return run;
}

std::wstring zMediaLinkReport(const zsMediaLinkRun& run)
{
    std::wstring text = L"SUCCESSFULLY LINKED ENTRIES:\n";
    for (const auto& [path, entry] : run.aLinked)
        text += LemmaLine(entry) + L"\n";
    text += L"\nFILES THAT WERE NOT LINKED TO ENTRIES:\n";
    for (const std::wstring& path : run.aUnlinked)
        text += path + L"\n";
    text += L"\nENTRIES THAT WERE NOT MATCHED TO FILES:\n";
    for (zcEntry* entry : run.aUnmatched)
        text += LemmaLine(entry) + L"\n";
    text += L"\nFILES SKIPPED:\n";
    for (const auto& [path, why] : run.aSkipped)
        text += path + L": " + why + L"\n";
    return text;
}

std::wstring zMediaLinkReportName(zeMediaKind kind)
{
    std::wstring name = zToolReportName(L"AutoLinkFilesReport");
    name.insert(name.size() - 4, std::wstring(L" (") + zMediaKindReportWord(kind) + L")");
    return name;
}
