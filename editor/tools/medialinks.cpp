#include "editor/tools/medialinks.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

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

zsMediaName zParseMediaFileName(const std::wstring& stem, const std::wstring& pattern)
{
    zsMediaName name;
    name.sHeadword = stem;
    zcMatch match;
    if (pattern.empty() || !zRegSearch(stem, pattern, match) || match.GetNumSubmatches() < 3)
        return name;
    name.sHeadword = match.GetSubmatch(1).GetStrW();
    name.nHomonym = NumberOrOne(match.GetSubmatch(2).GetStrW());
    if (match.GetNumSubmatches() >= 4)
        name.nVariant = NumberOrOne(match.GetSubmatch(3).GetStrW());
    return name;
}

std::wstring zMediaFolder(const std::wstring& documentFolder, const std::wstring& soundPath)
{
    if (soundPath.empty())
        return documentFolder;
    const fs::path sounds(zToUTF8(soundPath));
    if (sounds.is_absolute() || documentFolder.empty())
        return soundPath;
    return zFromUTF8((fs::path(zToUTF8(documentFolder)) / sounds).lexically_normal().string());
}

std::vector<std::wstring> zFindMediaFiles(const std::wstring& folder, const std::wstring& masks)
{
    // One walk: every regular file below the folder, links neither followed nor taken.
    std::vector<std::wstring> all;
    std::error_code ec;
    const fs::path root(zToUTF8(folder));
    if (!fs::is_directory(fs::symlink_status(root, ec)))
        return {};
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec || !fs::is_regular_file(status))
            continue;
        all.push_back(zFromUTF8(fs::path(it->path()).lexically_relative(root).generic_string()));
    }
    std::sort(all.begin(), all.end());
    std::vector<std::wstring> maskList;
    zStrTok(masks, maskList, L"/");
    std::vector<std::wstring> files;
    std::set<std::wstring> taken;
    for (const std::wstring& mask : maskList) {
        if (mask.empty())
            continue;
        for (const std::wstring& path : all) {
            const size_t slash = path.rfind(L'/');
            const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
            if (zWildcardMatch(mask, name) && taken.insert(path).second)
                files.push_back(path);
        }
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
    std::map<zcEntry*, int> place;
    for (int i = 0; i < n; ++i)
        place[section->GetEntry(i)] = i;
    std::set<zcEntry*> given;
    for (const std::wstring& path : files) {
        const size_t slash = path.rfind(L'/');
        const std::wstring fileName = slash == std::wstring::npos ? path : path.substr(slash + 1);
        const size_t dot = fileName.rfind(L'.');
        const zsMediaName name =
            zParseMediaFileName(dot == std::wstring::npos || dot == 0 ? fileName : fileName.substr(0, dot), pattern);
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
    std::stable_sort(run.aLinked.begin(), run.aLinked.end(), [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : place[a.second] < place[b.second];
    });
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
