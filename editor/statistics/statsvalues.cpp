#include "editor/statistics/statsvalues.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "quendle/base/thread.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

size_t zStatsAddValue(std::vector<zsStatsValue>& list, const std::wstring& text)
{
    auto it = std::lower_bound(list.begin(), list.end(), text, [](const zsStatsValue& v, const std::wstring& t) {
        return zeStrcmp(v.m_strValue.c_str(), t.c_str()) < 0;
    });
    const size_t pos = (size_t)(it - list.begin());
    if (it != list.end() && it->m_strValue == text)
        ++it->m_nCount;
    else
        list.insert(it, zsStatsValue{text, 1});
    return pos;
}

bool zStatsValueBefore(const zsStatsValue& a, const zsStatsValue& b)
{
    if (a.m_nCount != b.m_nCount)
        return (unsigned)a.m_nCount > (unsigned)b.m_nCount;
    return a.m_strValue < b.m_strValue;
}

unsigned zStatsPercent(unsigned part, unsigned whole)
{
    if (whole == 0)
        return 0;
    return (unsigned)((float)part / (float)whole * 100.0f);
}

namespace
{

using zCounts = std::unordered_map<std::wstring, int>;

// How often the walks ask whether a progress update is due (in nodes).
constexpr unsigned kProgressEvery = 256;
// How many roots ahead the value census asks memory for.
constexpr size_t kAhead = 4;

std::wstring FieldLabel(const zcElement* elem, const zcAttribute* attr)
{
    if (!elem || !attr)
        return L"text";
    return std::wstring(elem->GetName()) + L"::" + attr->GetName();
}

// Adds the counts to the list and puts it in display order (the counts are used up).
void Publish(zCounts& counts, std::vector<zsStatsValue>& list)
{
    for (const zsStatsValue& v : list)
        counts[v.m_strValue] += v.m_nCount;
    std::vector<zsStatsValue> out;
    out.reserve(counts.size());
    while (!counts.empty()) {
        auto node = counts.extract(counts.begin());
        out.push_back(zsStatsValue{std::move(node.key()), node.mapped()});
    }
    std::sort(out.begin(), out.end(), zStatsValueBefore);
    list.swap(out);
}

// A document-order walk calling visit on each node; between nodes it asks the display whether to
// update, through `report` (false: cancelled, the walk stops).
template <class Visit, class Report>
bool Walk(zcNode* node, unsigned& seen, Visit& visit, Report& report)
{
    if (++seen % kProgressEvery == 0 && !report())
        return false;
    visit(node);
    // The walk waits on memory, node after node: the children are asked for at once.
    const zcChildArray& children = node->GetChildren();
    for (zcNode* child : children)
        __builtin_prefetch(child);
    for (zcNode* child : children)
        if (!Walk(child, seen, visit, report))
            return false;
    return true;
}

// Splits the text into characters (see statsGAC) and counts them.
void CountCharacters(const std::wstring& text, std::unordered_map<char32_t, int>& counts)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t c = (uint32_t)text[i];
        if (zIsSurrogateHi(c) && i + 1 < text.size() && zIsSurrogateLo((uint32_t)text[i + 1])) {
            ++counts[zSurrogatePairToChar(c, (uint32_t)text[i + 1])];
            ++i;
        }
        else
            ++counts[(char32_t)c];
    }
}

// ---- the value census: the document walked in shares at once; what they found is split into
// ranges of text, each range sorted and counted at once, and the ranges written out in display
// order at once.

// A value text the walk found, NUL-terminated: the node's own wide text, its attribute's fixed
// default, a literal, or a text the share made. All stay unchanged while the census holds the
// document's read lock and the shares live.
using zValueText = const wchar_t*;

// A found text in 16 bytes, its first five code units in a form that orders as the texts do
// (wcscmp) or ties: 16 bits a unit, 0 for the end, the unit + 1 from 1 to 0xFFFD, 1 for a negative
// unit and 0xFFFF above (after either of those two the rest stays 0, so texts they tell apart
// tie). Units 0 to 3 fill `key`; unit 4 sits above the text's address in `word` (user-space
// addresses of 64-bit Linux fit in 48 bits). A text of at most four units, none clamped, is whole:
// two whole texts with equal units are equal; other ties go to wcscmp.
struct zsKeyedText
{
    uint64_t key;
    uint64_t word;
    zValueText Text() const { return reinterpret_cast<zValueText>((uintptr_t)(word & kAddressMask)); }
    uint64_t Last() const { return word >> 48; }
    bool Whole() const
    {
        for (int shift = 48; shift >= 0; shift -= 16) {
            const uint64_t field = key >> shift & 0xFFFF;
            if (field == 0)
                return true;
            if (field == 1 || field == 0xFFFF)
                return false;
        }
        return Last() == 0;
    }
    static constexpr uint64_t kAddressMask = (uint64_t(1) << 48) - 1;
};

zsKeyedText KeyedText(zValueText t)
{
    uint64_t fields[5] = {};
    for (int i = 0; i < 5 && t[i]; ++i) {
        const int32_t c = (int32_t)t[i];
        if (c < 0 || c >= 0xFFFE) {
            fields[i] = c < 0 ? 1 : 0xFFFF;
            break;
        }
        fields[i] = (uint64_t)c + 1;
    }
    return zsKeyedText{fields[0] << 48 | fields[1] << 32 | fields[2] << 16 | fields[3],
                       fields[4] << 48 | ((uint64_t)(uintptr_t)t & zsKeyedText::kAddressMask)};
}

bool KeyedBefore(const zsKeyedText& a, const zsKeyedText& b)
{
    if (a.key != b.key)
        return a.key < b.key;
    if (a.Last() != b.Last())
        return a.Last() < b.Last();
    return !a.Whole() && std::wcscmp(a.Text(), b.Text()) < 0;
}

bool SameText(const zsKeyedText& a, const zsKeyedText& b)
{
    return a.key == b.key && a.Last() == b.Last() && (a.Whole() || std::wcscmp(a.Text(), b.Text()) == 0);
}

// What one walker found, in the order met, and the texts it had to make (list items, numbers,
// UTF-8 texts) kept where they never move.
struct zsValueShare
{
    std::vector<zsKeyedText> found;
    std::deque<std::wstring> made;
};

// Reads the display text of one attribute (GetAttributeDisplayAsString with ","), without a copy
// where the node holds it as wide text.
class zcValueReader
{
public:
    zcValueReader(const zcElement* elem, const zcAttribute* attr)
        : m_pAttr(attr), m_bFixed(attr->GetDefaultType() == ATTRDEF_FIXED)
    {
        const int i = attr->GetAttributeIndex();
        m_nIndex = i >= 0 && attr->GetOwnerElement() == elem && elem->GetAttribute((unsigned)i) == attr ? i : -1;
    }
    zValueText Read(const zcNode* node, std::deque<std::wstring>& made) const
    {
        const zcAttrValue* v = m_nIndex < 0 ? nullptr : node->GetValueSlot((unsigned)m_nIndex);
        if (!v)
            return L"";
        if (v->Kind() == zcAttrValue::TEXT && !(m_bFixed && v->IsEmpty()))
            return v->WideText();
        if (v->Kind() == zcAttrValue::EMPTY && !m_bFixed)
            return L"";
        made.push_back(node->GetAttributeDisplayAsString(m_pAttr, L","));
        return made.back().c_str();
    }

    // Asks memory ahead for the text Read will read of the node (when it is an instance).
    void Prefetch(const zcNode* node, const zcElement* elem) const
    {
        if (node->GetElement() != elem || m_nIndex < 0)
            return;
        const zcAttrValue* v = node->GetValueSlot((unsigned)m_nIndex);
        if (v && v->Kind() == zcAttrValue::TEXT)
            __builtin_prefetch(v->WideText());
    }

private:
    const zcAttribute* m_pAttr;
    bool m_bFixed;
    int m_nIndex;
};

// Items per share below which a census stays on the calling thread, the roots a share takes at a
// time, and the most shares (the walk waits on memory: each core walking adds to the pace).
constexpr size_t kItemsPerShare = 4096;
constexpr size_t kRootsPerRun = 64;
constexpr unsigned kMaxShares = 16;

unsigned SharesFor(size_t items)
{
    const unsigned cores = std::clamp(zcThreads::UsableCores(), 1u, kMaxShares);
    return (unsigned)std::clamp<size_t>(items / kItemsPerShare, 1, cores);
}

// The subtrees to share out: the root's descendants level by level until a level is wide enough
// for every share (or nothing is left below); the nodes above it go to visit.
template <class Visit>
std::vector<zcNode*> SpreadRoots(zcNode* root, Visit visit)
{
    std::vector<zcNode*> roots{root};
    while (roots.size() < (size_t)kMaxShares * kItemsPerShare) {
        std::vector<zcNode*> below;
        for (zcNode* node : roots)
            below.insert(below.end(), node->GetChildren().begin(), node->GetChildren().end());
        if (below.empty())
            break;
        for (zcNode* node : roots)
            visit(node);
        roots.swap(below);
    }
    return roots;
}

// Runs job(0) to job(n - 1) at once, job(0) on the calling thread and each other on a thread of
// its own (one no thread could be started for runs here after job(0)); returns when all ended,
// throwing again the first exception a job threw.
template <class Job>
void RunShares(unsigned n, Job job)
{
    std::mutex mutex;
    std::exception_ptr failure;
    auto guarded = [&](unsigned k) {
        try {
            job(k);
        } catch (...) {
            std::lock_guard<std::mutex> hold(mutex);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    unsigned started = 1;
    try {
        for (; started < n; ++started)
            threads.emplace_back(guarded, started);
    } catch (...) {
        // No thread to spare: the rest runs here.
    }
    guarded(0);
    for (unsigned k = started; k < n; ++k)
        guarded(k);
    for (std::thread& t : threads)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

// Key bounds that cut the found texts into `ranges` ranges of about equal size (from a regular
// sample); a text goes into the range of the first bound above its key, so equal texts share one.
std::vector<uint64_t> RangeBounds(const std::vector<zsValueShare>& shares, unsigned ranges)
{
    std::vector<uint64_t> sample;
    for (const zsValueShare& share : shares) {
        const size_t step = std::max<size_t>(1, share.found.size() / (64 * ranges));
        for (size_t i = 0; i < share.found.size(); i += step)
            sample.push_back(share.found[i].key);
    }
    std::sort(sample.begin(), sample.end());
    std::vector<uint64_t> bounds;
    for (unsigned r = 1; r < ranges && !sample.empty(); ++r)
        bounds.push_back(sample[sample.size() * r / ranges]);
    return bounds;
}

// Puts the share's finds in range order in place, each range's part in text order; `start` gets
// where each range's part begins (and, last, the end).
void SortByRange(std::vector<zsKeyedText>& found, const std::vector<uint64_t>& bounds, std::vector<size_t>& start)
{
    auto rangeOf = [&](const zsKeyedText& f) {
        return (size_t)(std::upper_bound(bounds.begin(), bounds.end(), f.key) - bounds.begin());
    };
    const size_t ranges = bounds.size() + 1;
    start.assign(ranges + 1, 0);
    for (const zsKeyedText& f : found)
        ++start[rangeOf(f) + 1];
    for (size_t r = 1; r <= ranges; ++r)
        start[r] += start[r - 1];
    // Each misplaced find swapped into the next free place of its range.
    std::vector<size_t> next(start.begin(), start.end() - 1);
    for (size_t r = 0; r < ranges; ++r)
        while (next[r] < start[r + 1]) {
            const size_t home = rangeOf(found[next[r]]);
            if (home == r)
                ++next[r];
            else
                std::swap(found[next[r]], found[next[home]++]);
        }
    for (size_t r = 0; r < ranges; ++r)
        std::sort(found.begin() + (ptrdiff_t)start[r], found.begin() + (ptrdiff_t)start[r + 1], KeyedBefore);
}

// Calls fn(text, count) for each distinct text of range r, in text order, merging the range's
// sorted part of every share.
template <class Fn>
void ForEachDistinct(const std::vector<zsValueShare>& shares, const std::vector<std::vector<size_t>>& starts, size_t r, Fn fn)
{
    struct zsHead
    {
        const zsKeyedText* at;
        const zsKeyedText* end;
    };
    std::vector<zsHead> heads;
    for (size_t k = 0; k < shares.size(); ++k)
        if (starts[k][r] < starts[k][r + 1])
            heads.push_back(zsHead{shares[k].found.data() + starts[k][r], shares[k].found.data() + starts[k][r + 1]});
    auto later = [](const zsHead& a, const zsHead& b) { return KeyedBefore(*b.at, *a.at); };
    std::make_heap(heads.begin(), heads.end(), later);
    while (!heads.empty()) {
        const zsKeyedText first = *heads.front().at;
        unsigned count = 0;
        while (!heads.empty() && SameText(*heads.front().at, first)) {
            std::pop_heap(heads.begin(), heads.end(), later);
            zsHead& h = heads.back();
            for (; h.at != h.end && SameText(*h.at, first); ++h.at)
                ++count;
            if (h.at == h.end)
                heads.pop_back();
            else
                std::push_heap(heads.begin(), heads.end(), later);
        }
        fn(first.Text(), count);
    }
}

// Counts what the shares found and writes it into `out` in display order: by falling count, equal
// counts in text order (zStatsValueBefore). The ranges are counted at once, then written at once
// straight to their places; nothing but the finds is held meanwhile.
void CountInDisplayOrder(std::vector<zsValueShare>& shares, std::vector<zsStatsValue>& out)
{
    const unsigned ranges = (unsigned)shares.size();
    const std::vector<uint64_t> bounds = RangeBounds(shares, ranges);
    std::vector<std::vector<size_t>> starts(shares.size());
    RunShares((unsigned)shares.size(), [&](unsigned k) { SortByRange(shares[k].found, bounds, starts[k]); });
    // How many distinct texts of each count each range has.
    std::vector<std::map<unsigned, size_t>> histograms(ranges);
    RunShares(ranges, [&](unsigned r) {
        ForEachDistinct(shares, starts, r, [&](zValueText, unsigned count) { ++histograms[r][count]; });
    });
    // Where each range's texts of each count go: counts from the largest, ranges in text order.
    std::map<unsigned, size_t, std::greater<unsigned>> first;
    for (const auto& h : histograms)
        for (const auto& [count, n] : h)
            first[count] += n;
    size_t total = 0;
    for (auto& [count, n] : first)
        total += std::exchange(n, total);
    for (unsigned r = 0; r < ranges; ++r)
        for (auto& [count, n] : histograms[r])
            first[count] += std::exchange(n, first[count]);
    out.resize(total);
    RunShares(ranges, [&](unsigned r) {
        std::map<unsigned, size_t>& at = histograms[r];
        ForEachDistinct(shares, starts, r, [&](zValueText text, unsigned count) {
            zsStatsValue& v = out[at[count]++];
            v.m_strValue = text;
            v.m_nCount = (int)count;
        });
    });
}

}  // namespace

bool statsGAV(zcDocument* doc, int group, int groups, int total, zcElement* elem, zcAttribute* attr,
              std::vector<zsStatsValue>& list, zcProgress* progress)
{
    zcNode* root = doc ? doc->GetDocumentRoot() : nullptr;
    if (!root || !elem || !attr)
        return true;
    zcDocumentReadLock lock(doc);
    const std::wstring label = FieldLabel(elem, attr);
    const zcValueReader reader(elem, attr);
    auto take = [&](zcNode* node, zsValueShare& share) {
        if (node->GetElement() == elem)
            if (zValueText t = reader.Read(node, share.made)) {
                // Grown by a quarter at a time: a vector's doubling would leave up to as much
                // room unused as the finds take, and the finds are most of what a census holds.
                if (share.found.size() == share.found.capacity())
                    share.found.reserve(share.found.size() + share.found.size() / 4 + 1024);
                share.found.push_back(KeyedText(t));
            }
    };

    // Room for every share at once: what a share found points into its own texts, which must not move.
    std::vector<zsValueShare> shares;
    shares.reserve(kMaxShares);
    shares.resize(1);
    const std::vector<zcNode*> roots = SpreadRoots(root, [&](zcNode* node) { take(node, shares[0]); });
    shares.resize(SharesFor(roots.size()));
    std::atomic<int> instances{(int)shares[0].found.size()};
    std::atomic<bool> cancelled{false};
    std::atomic<size_t> next{0};
    auto report = [&]() {
        if (!progress || !progress->ShouldUpdate())
            return true;
        const int found = instances.load(std::memory_order_relaxed);
        wchar_t text[64];
        if (group == 0 && groups == 1) {
            std::swprintf(text, 64, L" [%d / %d]", found, total);
            return progress->Update((int)zStatsPercent((unsigned)found, (unsigned)total), label + text);
        }
        std::swprintf(text, 64, L"%d/%d ", group + 1, groups);
        std::wstring line = text + label;
        std::swprintf(text, 64, L" [%d / %d]", found, total);
        return progress->Update((int)zStatsPercent((unsigned)group, (unsigned)groups), line + text);
    };
    // Each share takes runs of roots until none is left; the calling thread's share reports the
    // progress and tells the others of a cancel.
    RunShares((unsigned)shares.size(), [&](unsigned k) {
        zsValueShare& share = shares[k];
        size_t reported = k == 0 ? share.found.size() : 0;
        auto visit = [&](zcNode* node) { take(node, share); };
        auto poll = [&]() {
            instances.fetch_add((int)(share.found.size() - reported), std::memory_order_relaxed);
            reported = share.found.size();
            if (k == 0 && !report())
                cancelled = true;
            return !cancelled.load(std::memory_order_relaxed);
        };
        unsigned seen = 0;
        for (size_t from; !cancelled && (from = next.fetch_add(kRootsPerRun)) < roots.size();)
            for (size_t i = from; i < std::min(from + kRootsPerRun, roots.size()); ++i) {
                if (i + 2 * kAhead < roots.size())
                    __builtin_prefetch(roots[i + 2 * kAhead]);
                if (i + kAhead < roots.size())
                    reader.Prefetch(roots[i + kAhead], elem);
                if (!Walk(roots[i], seen, visit, poll))
                    return;
            }
        // The other shares may have taken every run before this one started (idle cores, a field
        // of few nodes): the display is still asked once a field, so it shows and its Cancel works.
        if (k == 0)
            poll();
    });
    if (cancelled)
        return false;
    std::vector<zsStatsValue> out;
    CountInDisplayOrder(shares, out);
    if (list.empty()) {
        list.swap(out);
        return true;
    }
    // Counts already in the list: added to the new ones by text, the whole sorted again.
    zCounts counts;
    for (zsStatsValue& v : out)
        counts.emplace(std::move(v.m_strValue), v.m_nCount);
    Publish(counts, list);
    return true;
}

bool statsGAC(zcDocument* doc, int group, int groups, int total, zcElement* elem, zcAttribute* attr,
              std::vector<zsStatsValue>& list, zcProgress* progress)
{
    zcNode* root = doc ? doc->GetDocumentRoot() : nullptr;
    if (!root || (elem && !attr))
        return true;
    zcDocumentReadLock lock(doc);
    const std::wstring label = FieldLabel(elem, attr);
    std::unordered_map<char32_t, int> chars;
    int nodes = 0;
    auto visit = [&](zcNode* node) {
        ++nodes;
        if (elem) {
            if (node->GetElement() == elem)
                CountCharacters(node->GetAttributeDisplayAsString(attr, L","), chars);
        }
        else if (node->IsClass(NODE_TEXTNODE))
            CountCharacters(static_cast<zcText*>(node)->GetText(), chars);
    };
    auto report = [&]() {
        if (!progress || !progress->ShouldUpdate())
            return true;
        const double whole = (double)total * (double)groups;
        const int pct = whole == 0 ? 0 : (int)(float)(((double)group * total + nodes) / whole * 100.0);
        wchar_t text[64];
        std::swprintf(text, 64, L"%d/%d ", group + 1, groups);
        std::wstring line = text + label;
        std::swprintf(text, 64, L" [%d / %d]", nodes, total);
        return progress->Update(pct, line + text);
    };
    unsigned seen = 0;
    if (!Walk(root, seen, visit, report))
        return false;
    zCounts counts;
    for (const auto& [cp, n] : chars)
        counts[zUTF32CharToString(cp)] += n;
    Publish(counts, list);
    return true;
}
