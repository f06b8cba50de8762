#include "editor/tools/medialinks.h"

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <deque>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>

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

// The walk of a media folder: each regular file's path (relative to the folder, "/" between
// folder names) put in the bucket of the first mask its name matches. Each folder's names are
// taken in the order of their bytes, a sub-folder's as its name and "/", so the files come in
// path order.
struct zsMediaWalk
{
    std::string root;
    std::vector<std::wstring> masks;
    // For each mask "*" and a text without wildcards (as the offered masks are): that text, which
    // a name matches by ending with it. Other masks go to the wildcard matcher.
    std::vector<std::wstring> endings;
    std::vector<char> byEnding;
    std::vector<std::vector<std::wstring>> buckets;
    std::wstring name;  // the current file's name, converted for the masks

    void PrepareMasks()
    {
        endings.assign(masks.size(), std::wstring());
        byEnding.assign(masks.size(), 0);
        for (size_t m = 0; m < masks.size(); ++m)
            if (masks[m].size() >= 2 && masks[m][0] == L'*' && masks[m].find_first_of(L"*?", 1) == std::wstring::npos) {
                endings[m] = masks[m].substr(1);
                byEnding[m] = 1;
            }
    }
    bool Matches(size_t m, std::wstring_view file) const
    {
        if (!byEnding[m])
            return zWildcardMatch(masks[m], file);
        const std::wstring& end = endings[m];
        return file.size() >= end.size() && file.compare(file.size() - end.size(), end.size(), end) == 0;
    }

    // A name with its first eight bytes as a number that orders as they do (zero bytes after a
    // shorter name, which no name holds), so that most comparisons of a sort are one.
    struct zsKey
    {
        uint64_t head;
        std::string_view name;
        bool operator<(const zsKey& o) const { return head != o.head ? head < o.head : name < o.name; }
    };
    static zsKey KeyOf(std::string_view name)
    {
        uint64_t head = 0;
        for (size_t i = 0; i < 8; ++i)
            head = head << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
        return {head, name};
    }

    // Walks `relative` below the root from the directory entries' types (a stat only where the
    // file system gives none); symbolic links are neither followed nor taken. `wideRelative` is
    // `relative` converted: as "/" is never part of a character's bytes, a path converts as its
    // folder names do one by one.
    void Walk(const std::string& relative, const std::wstring& wideRelative)
    {
        const std::string here = relative.empty() ? root : root + "/" + relative;
        DIR* dir = ::opendir(here.c_str());
        if (!dir)
            return;
        // The names one after another in one buffer, a sub-folder's followed by "/".
        std::string names;
        std::vector<std::pair<uint32_t, uint32_t>> at;  // each name's start and length in `names`
        while (const dirent* e = ::readdir(dir)) {
            const char* entry = e->d_name;
            if (entry[0] == '.' && (entry[1] == 0 || (entry[1] == '.' && entry[2] == 0)))
                continue;
            unsigned char type = e->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st{};
                if (::lstat((here + "/" + entry).c_str(), &st) != 0)
                    continue;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
            }
            if (type != DT_DIR && type != DT_REG)
                continue;
            const size_t from = names.size();
            names += entry;
            if (type == DT_DIR)
                names += '/';
            at.emplace_back((uint32_t)from, (uint32_t)(names.size() - from));
        }
        ::closedir(dir);
        std::vector<zsKey> keys;
        keys.reserve(at.size());
        for (const auto& [from, size] : at)
            keys.push_back(KeyOf(std::string_view(names.data() + from, size)));
        std::sort(keys.begin(), keys.end());
        const std::string prefix = relative.empty() ? std::string() : relative + "/";
        const std::wstring widePrefix = wideRelative.empty() ? std::wstring() : wideRelative + L"/";
        for (const zsKey& sorted : keys) {
            std::string_view key = sorted.name;
            if (key.back() == '/') {
                key.remove_suffix(1);
                Walk(prefix + std::string(key), widePrefix + zFromUTF8(key));
                continue;
            }
            name.clear();
            zFromUTF8Append(key, name);
            for (size_t m = 0; m < masks.size(); ++m)
                if (Matches(m, name)) {
                    buckets[m].push_back(widePrefix + name);
                    break;
                }
        }
    }
};

}  // namespace

std::vector<std::wstring> zFindMediaFiles(const std::wstring& folder, const std::wstring& masks)
{
    zsMediaWalk walk;
    walk.root = zToUTF8(folder);
    struct stat st{};
    if (walk.root.empty() || ::lstat(walk.root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    zStrTok(masks, walk.masks, L"/");
    walk.masks.erase(std::remove(walk.masks.begin(), walk.masks.end(), std::wstring()), walk.masks.end());
    if (walk.masks.empty())
        return {};
    walk.PrepareMasks();
    walk.buckets.resize(walk.masks.size());
    // One walk of the folder; the buckets then in mask order, each in path order.
    walk.Walk(std::string(), std::wstring());
    size_t total = 0;
    for (const std::vector<std::wstring>& bucket : walk.buckets)
        total += bucket.size();
    std::vector<std::wstring> files;
    files.reserve(total);
    for (std::vector<std::wstring>& bucket : walk.buckets) {
        // UTF-8 bytes sort as their characters do; names that are not UTF-8 are sorted again wide.
        const size_t first = files.size();
        std::move(bucket.begin(), bucket.end(), std::back_inserter(files));
        if (!std::is_sorted(files.begin() + first, files.end()))
            std::sort(files.begin() + first, files.end());
    }
    return files;
}

namespace {

// A run of decimal digits from `at` (only 1-9 with `noZero`), moved past; its value as the
// pattern's numbers are read: 1 when empty or above a million.
int DigitsOrOne(std::wstring_view text, size_t& at, bool noZero)
{
    int64_t n = 0;
    bool big = false;
    const size_t from = at;
    for (; at < text.size() && text[at] >= (noZero ? L'1' : L'0') && text[at] <= L'9'; ++at) {
        n = n * 10 + (text[at] - L'0');
        big = big || n > 1000000;
        if (big)
            n = 0;
    }
    return at == from || big || n < 1 ? 1 : (int)n;
}

}  // namespace

bool zReadOfferedMediaName(std::wstring_view stem, std::wstring_view& headword, int& homonym, int& variant)
{
    for (wchar_t c : stem)
        if (c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f' || c == 0x85 || c == 0x2028 || c == 0x2029 ||
            (c >= 0xD800 && c <= 0xDFFF) || (uint32_t)c > 0x10FFFF)
            return false;
    headword = stem;
    homonym = variant = 1;
    size_t underscore = std::wstring_view::npos;
    for (size_t i = stem.size() >= 2 ? stem.size() - 2 : 0; i >= 1 && i + 1 < stem.size(); --i)
        if (stem[i] == L'_' && stem[i + 1] >= L'1' && stem[i + 1] <= L'9') {
            underscore = i;
            break;
        }
    if (underscore == std::wstring_view::npos)
        return true;
    headword = stem.substr(0, underscore);
    size_t at = underscore + 1;
    homonym = DigitsOrOne(stem, at, false);
    if (at < stem.size() && stem[at] == L'^')
        ++at;
    variant = DigitsOrOne(stem, at, true);
    return true;
}

namespace {

// How far ahead of its use memory is asked for: a look-up waits for memory two or three times.
constexpr size_t kAhead = 16;

// The section's entries by the text a file's headword is compared with (the lemma sign, or the
// query's value), each read once into one buffer and hashed into one flat table: for each text
// its entries in section order. In a multi-user document an entry is found again by its node ID,
// so one that a check-out reloaded is the one changed.
class zcEntryIndex
{
public:
    zcEntryIndex(zcDocument* doc, zcLanguage* section, const std::wstring& query) : m_pDoc(doc)
    {
        // Only a multi-user driver reloads entries.
        const bool byID = zIsNetworkDocument(doc);
        const int n = section->GetNumEntries();
        m_apEntries.resize(n);
        m_aIDs.resize(n);
        m_aNext.assign(n, -1);
        m_aEnds.resize(n);
        for (int i = 0; i < n; ++i) {
            if (i + (int)kAhead < n)
                __builtin_prefetch(section->GetEntry(i + (int)kAhead));
            zcEntry* e = section->GetEntry(i);
            m_apEntries[i] = e;
            m_aIDs[i] = byID && e && e->GetID() && doc->FindNodeByID(e->GetID()) == e ? e->GetID() : 0;
            if (!e) {
            } else if (query.empty()) {
                if (const wchar_t* lemma = e->GetLemmaSign())
                    m_sTexts += lemma;
            } else {
                m_sTexts += zQueryS(e, query);
            }
            m_aEnds[i] = m_sTexts.size();
        }
        size_t slots = 16;
        while (slots < 2 * (size_t)n)
            slots *= 2;
        m_aSlots.assign(slots, zsSlot{});
        m_nMask = slots - 1;
        std::vector<size_t> hashes(n);
        for (int i = 0; i < n; ++i)
            hashes[i] = Hash(Text(i));
        for (int i = n - 1; i >= 0; --i) {
            if (i >= (int)kAhead)
                PrefetchSlot(hashes[i - kAhead]);
            const std::wstring_view text = Text(i);
            const size_t h = hashes[i];
            zsSlot& slot = Find(text, h);
            if (slot.place >= 0)
                m_aNext[i] = slot.place;
            slot = {(uint32_t)(h >> 32), i, (uint32_t)(text.data() - m_sTexts.data()), (uint32_t)text.size()};
        }
    }
    int Size() const { return (int)m_apEntries.size(); }
    static size_t Hash(std::wstring_view text) { return std::hash<std::wstring_view>()(text); }
    /// The place of the `nth` entry (1 = first) whose text is `text` (of hash `h`), or -1. `count`
    /// is set to `nth` when it is found, else to the number of those entries.
    int Nth(std::wstring_view text, size_t h, int nth, int& count) const
    {
        count = 0;
        for (int place = Find(text, h).place; place >= 0; place = m_aNext[place])
            if (++count == nth)
                return place;
        return -1;
    }
    /// Asks memory ahead for the slot a look-up of hash `h` reads first.
    void PrefetchSlot(size_t h) const { __builtin_prefetch(&m_aSlots[h & m_nMask]); }
    /// Asks memory ahead for what a look-up of hash `h` reads after the slot (the slot is read
    /// now): the text it compares and the entry at its place.
    void PrefetchText(size_t h) const
    {
        const zsSlot& slot = m_aSlots[h & m_nMask];
        if (slot.place < 0)
            return;
        __builtin_prefetch(m_sTexts.data() + slot.from);
        __builtin_prefetch(&m_apEntries[slot.place]);
        __builtin_prefetch(&m_aIDs[slot.place]);
    }
    /// Asks memory ahead for the entry at `place` as it stood when the index was made.
    void PrefetchEntry(int place) const
    {
        if (const zcEntry* e = m_apEntries[place])
            __builtin_prefetch(e);
    }
    /// The entry standing at the place now, or null when it left the document.
    zcEntry* At(int place) const
    {
        if (!m_aIDs[place])
            return m_apEntries[place];
        zcNode* node = m_pDoc->FindNodeByID(m_aIDs[place]);
        return node && node->IsKindOfClass(NODE_ENTRY) ? static_cast<zcEntry*>(node) : nullptr;
    }

private:
    struct zsSlot
    {
        uint32_t hash = 0;            // the upper half of the text's hash
        int place = -1;               // the text's first place; -1 for an empty slot
        uint32_t from = 0, size = 0;  // the text in m_sTexts
    };
    std::wstring_view Text(int place) const
    {
        const size_t from = place ? m_aEnds[place - 1] : 0;
        return std::wstring_view(m_sTexts).substr(from, m_aEnds[place] - from);
    }
    // The text's slot, or the empty slot where it would go.
    zsSlot& Find(std::wstring_view text, size_t h) { return const_cast<zsSlot&>(std::as_const(*this).Find(text, h)); }
    const zsSlot& Find(std::wstring_view text, size_t h) const
    {
        for (size_t i = h & m_nMask;; i = (i + 1) & m_nMask) {
            const zsSlot& slot = m_aSlots[i];
            if (slot.place < 0 || (slot.hash == (uint32_t)(h >> 32) && slot.size == text.size() &&
                                   std::wstring_view(m_sTexts).substr(slot.from, slot.size) == text))
                return slot;
        }
    }
    zcDocument* m_pDoc;
    std::vector<zcEntry*> m_apEntries;
    std::vector<moID> m_aIDs;
    std::vector<int> m_aNext;
    std::vector<size_t> m_aEnds;  // where each place's text ends in m_sTexts
    std::wstring m_sTexts;
    std::vector<zsSlot> m_aSlots;
    size_t m_nMask = 0;
};

// True when the node's attribute shows `path`. A text is read into `scratch` (as it is shown, but
// into a buffer that is used again); other values as they are shown.
bool Holds(const zcNode* node, const zcAttribute* attr, const std::wstring& path, std::wstring& scratch)
{
    const int i = attr->GetAttributeIndex();
    const zcElement* elem = node->GetElement();
    const zcAttrValue* v = i >= 0 && elem == attr->GetOwnerElement() && elem->GetAttribute((unsigned)i) == attr
                               ? node->GetValueSlot((unsigned)i)
                               : nullptr;
    if (!v || !v->IsText() || (attr->GetDefaultType() == ATTRDEF_FIXED && v->IsEmpty()))
        return node->GetAttributeDisplayAsString(attr) == path;
    scratch.clear();
    v->AppendText(scratch);
    return scratch == path;
}

// The node of the entry that takes the target's attribute, or null.
zcNode* TargetNode(zcEntry* entry, const zsMediaTarget& target)
{
    return entry->GetElement() == target.pElement ? static_cast<zcNode*>(entry)
                                                  : entry->GetNthDescendantOfElementType(target.pElement->GetID(), 0);
}

// What a file's name asks for, and what the index answered.
struct zsWantedEntry
{
    std::wstring_view fileName;  // in the file's path
    std::wstring_view headword;  // in the file's path, or read by the pattern engine
    int homonym = 1, variant = 1;
    size_t hash = 0;             // of the headword
    int place = -1;              // the entry's place in the index, or -1
    int candidates = 0;          // the entries of the headword (up to the homonym number)
};

}  // namespace

zsMediaLinkRun zLinkMediaFiles(zcDocument* doc, zcLanguage* section, zeMediaKind kind,
                               const std::vector<std::wstring>& files, const std::wstring& pattern,
                               const std::wstring& query)
{
    zsMediaLinkRun run;
    const std::vector<zsMediaTarget> targets = zMediaTargets(doc ? doc->GetDTD() : nullptr, kind);
    if (!doc || !section || targets.empty())
        return run;
    const zcEntryIndex index(doc, section, query);
    const int n = index.Size();
    std::vector<char> given(n, 0);
    std::vector<int> linkedPlace;  // beside aLinked
    run.aLinked.reserve(files.size());
    linkedPlace.reserve(files.size());
    std::unique_ptr<zcRegEx> compiled;
    if (!pattern.empty())
        compiled = std::make_unique<zcRegEx>(pattern);
    const bool offered = pattern == kMediaNamePattern;
    // The names are read and looked up before the first edit (the index does not change), in a
    // pass of their own: a look-up's slot, text and entry lie anywhere in memory, so each is
    // asked for a few files ahead instead of waited for.
    std::vector<zsWantedEntry> wanted(files.size());
    std::wstring shown;  // a value read for Holds
    std::deque<std::wstring> readHeadwords;  // headwords the pattern engine read; they stay in place
    for (size_t i = 0; i < files.size(); ++i) {
        const std::wstring& path = files[i];
        zsWantedEntry& w = wanted[i];
        const size_t slash = path.rfind(L'/');
        w.fileName = slash == std::wstring::npos ? std::wstring_view(path) : std::wstring_view(path).substr(slash + 1);
        const size_t dot = w.fileName.rfind(L'.');
        const std::wstring_view stem =
            dot == std::wstring_view::npos || dot == 0 ? w.fileName : w.fileName.substr(0, dot);
        if (!offered || !zReadOfferedMediaName(stem, w.headword, w.homonym, w.variant)) {
            const zsMediaName read = zParseMediaFileName(std::wstring(stem), compiled.get());
            w.headword = readHeadwords.emplace_back(read.sHeadword);
            w.homonym = read.nHomonym;
            w.variant = read.nVariant;
        }
        w.hash = zcEntryIndex::Hash(w.headword);
    }
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (i + 2 * kAhead < wanted.size())
            index.PrefetchSlot(wanted[i + 2 * kAhead].hash);
        if (i + kAhead < wanted.size())
            index.PrefetchText(wanted[i + kAhead].hash);
        zsWantedEntry& w = wanted[i];
        w.place = index.Nth(w.headword, w.hash, w.homonym, w.candidates);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (i + kAhead < wanted.size() && wanted[i + kAhead].place >= 0)
            index.PrefetchEntry(wanted[i + kAhead].place);
        const std::wstring& path = files[i];
        const std::wstring_view fileName = wanted[i].fileName;
        const std::wstring_view headword = wanted[i].headword;
        const int homonym = wanted[i].homonym, variant = wanted[i].variant;
        const int candidates = wanted[i].candidates, place = wanted[i].place;
        if (!candidates) {
            run.aUnlinked.push_back(path);
            continue;
        }
        if (place < 0) {
            run.aSkipped.push_back({path, L"homonym " + std::to_wstring(homonym) + L" of \"" + std::wstring(headword) +
                                              L"\", which has " + std::to_wstring(candidates) + L" entries"});
            continue;
        }
        if (variant > (int)targets.size()) {
            run.aSkipped.push_back({path, L"variant " + std::to_wstring(variant) + L", but the structure has " +
                                              std::to_wstring(targets.size()) + L" attributes of this kind"});
            continue;
        }
        zcEntry* entry = index.At(place);
        if (!entry) {
            run.aSkipped.push_back({path, L"its entry is no longer in the document"});
            continue;
        }
        const zsMediaTarget& target = targets[variant - 1];
        zcNode* node = TargetNode(entry, target);
        if (!node) {
            const std::wstring why = L"Could not find an instance of element type [" +
                                     std::wstring(target.pElement->GetName()) + L"] on which to place " +
                                     KindWord(kind) + L" file [" + std::wstring(fileName) + L"]";
            moLog(L"%ls", why.c_str());
            run.aSkipped.push_back({path, why});
            continue;
        }
        if (!zRequestModify(entry, true)) {
            run.aSkipped.push_back({path, L"the entry \"" + LemmaLine(entry) + L"\" could not be checked out"});
            continue;
        }
        // A check-out that brought the document up to date may have put a new copy in its place.
        if (zcEntry* now = index.At(place); now != entry) {
            entry = now;
            node = entry ? TargetNode(entry, target) : nullptr;
            if (!node) {
                run.aSkipped.push_back({path, L"its entry changed while it was checked out"});
                continue;
            }
        }
        bool stored = false;
        {
            zcDocumentWriteLock lock(doc);
            const bool already = node->AttributeHasValue(target.pAttribute) && Holds(node, target.pAttribute, path, shown);
            node->SetAttributeS(target.pAttribute, path.c_str());
            stored = Holds(node, target.pAttribute, path, shown);
            if (stored && !already)
                zAnnounceNodeEdit(doc, node);
        }
        if (!stored) {
            run.aSkipped.push_back(
                {path, L"the value could not be stored in [" + std::wstring(target.pElement->GetName()) + L"]"});
            continue;
        }
        given[place] = 1;
        run.aLinked.push_back({path, entry});
        linkedPlace.push_back(place);
    }
    // By path, then by the entry's place in the section; the files usually come in path order.
    std::vector<size_t> order(run.aLinked.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto before = [&](size_t a, size_t b) {
        const std::wstring& pa = run.aLinked[a].first;
        const std::wstring& pb = run.aLinked[b].first;
        const int c = pa.compare(pb);
        return c != 0 ? c < 0 : linkedPlace[a] != linkedPlace[b] ? linkedPlace[a] < linkedPlace[b] : a < b;
    };
    if (!std::is_sorted(order.begin(), order.end(), before)) {
        std::sort(order.begin(), order.end(), before);
        std::vector<std::pair<std::wstring, zcEntry*>> sorted;
        sorted.reserve(order.size());
        for (size_t i : order)
            sorted.push_back(std::move(run.aLinked[i]));
        run.aLinked = std::move(sorted);
    }
    for (int i = 0; i < n; ++i)
        if (!given[i])
            if (zcEntry* e = index.At(i))
                run.aUnmatched.push_back(e);
    return run;
}

namespace {

void AppendLemmaLine(std::wstring& text, zcEntry* entry)
{
    if (const wchar_t* lemma = entry->GetLemmaSign())
        text += lemma;
    if (const int hom = entry->GetHomNum(); hom >= 1) {
        text += L" [";
        text += std::to_wstring(hom);
        text += L']';
    }
    text += L'\n';
}

}  // namespace

std::wstring zMediaLinkReport(const zsMediaLinkRun& run)
{
    size_t size = 128;
    for (const auto& [path, entry] : run.aLinked)
        size += path.size() + 8;
    for (const std::wstring& path : run.aUnlinked)
        size += path.size() + 1;
    std::wstring text;
    text.reserve(size + run.aUnmatched.size() * 16);
    text += L"SUCCESSFULLY LINKED ENTRIES:\n";
    // The entries come in the files' order, scattered in memory: each entry and then its lemma
    // sign are asked for ahead of their line.
    const auto& linked = run.aLinked;
    for (size_t i = 0; i < linked.size(); ++i) {
        if (i + 2 * kAhead < linked.size())
            __builtin_prefetch(linked[i + 2 * kAhead].second);
        if (i + kAhead < linked.size())
            __builtin_prefetch(linked[i + kAhead].second->GetLemmaSign());
        AppendLemmaLine(text, linked[i].second);
    }
    text += L"\nFILES THAT WERE NOT LINKED TO ENTRIES:\n";
    for (const std::wstring& path : run.aUnlinked) {
        text += path;
        text += L'\n';
    }
    text += L"\nENTRIES THAT WERE NOT MATCHED TO FILES:\n";
    for (zcEntry* entry : run.aUnmatched)
        AppendLemmaLine(text, entry);
    text += L"\nFILES SKIPPED:\n";
    for (const auto& [path, why] : run.aSkipped) {
        text += path;
        text += L": ";
        text += why;
        text += L'\n';
    }
    return text;
}

std::wstring zMediaLinkReportName(zeMediaKind kind)
{
    std::wstring name = zToolReportName(L"AutoLinkFilesReport");
    name.insert(name.size() - 4, std::wstring(L" (") + zMediaKindReportWord(kind) + L")");
    return name;
}
