// The server's "Search" and "searchbyid": full-text search over every entry answered as HTML with
// the hits marked, exact and inexact matches told apart by the termbase's term languages.
#include <algorithm>
#include <map>
#include <memory>

#include "Shared/editing/editgate.h"
#include "Shared/htmlview/entryhtml.h"
#include "Shared/htmlview/entryhtmlhiding.h"
#include "editor/server/serverlog.h"
#include "editor/server/zedraserver.h"
#include "quendle/base/stopwatch.h"
#include "quendle/filter/elementfilters.h"
#include "quendle/filter/nodefilter.h"
#include "quendle/filter/search.h"
#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/documentwork.h"
#include "quendle/model/dtd.h"
#include "quendle/model/highlight.h"
#include "quendle/model/node.h"
#include "quendle/model/query.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

/// Hides the nodes of one element.
class zcMaskConditionElement : public zcNodeCondition
{
public:
    explicit zcMaskConditionElement(zcElement* element) : m_pElement(element) {}
    std::wstring name() const override { return std::wstring(L"ELEM:") + m_pElement->GetName(); }
    bool match(zcNode* node) override { return node->GetElement() && node->GetElement() == m_pElement; }

private:
    zcElement* m_pElement;
};

/// Hides the nodes of the status-bearing elements (the entry's and the term languages') whose
/// "Status" is not "Approved"; a node without a value counts as unapproved.
class zcMaskConditionUnapproved : public zcNodeCondition
{
public:
    zcMaskConditionUnapproved(zcDocument* doc, const std::vector<zcAttributeDesc>& terms)
    {
        zcDTD* dtd = doc->GetDTD();
        auto add = [&](moID id) {
            if (zcElement* e = dtd ? dtd->GetElementByID(id) : nullptr; e && e->FindAttributeByName(L"Status"))
                m_Elements.push_back(e);
        };
        add(ELEMID_ENTRY);
        for (const zcAttributeDesc& d : terms)
            add(d.elemID);
    }
    std::wstring name() const override { return L"zcMaskConditionUnapproved"; }
    bool match(zcNode* node) override
    {
        return node->GetElement() &&
               std::find(m_Elements.begin(), m_Elements.end(), node->GetElement()) != m_Elements.end() &&
               zQueryS(node, L"@Status") != L"Approved";
    }

private:
    std::vector<zcElement*> m_Elements;
};

/// Hides a node when any of its conditions matches it; owns them.
class zcMaskAny : public zcNodeCondition
{
public:
    void Add(zcNodeCondition* condition) { m_aConditions.emplace_back(condition); }
    bool Empty() const { return m_aConditions.empty(); }
    std::wstring name() const override { return L"any"; }
    bool match(zcNode* node) override
    {
        return std::any_of(m_aConditions.begin(), m_aConditions.end(),
                           [node](const std::unique_ptr<zcNodeCondition>& c) { return c->match(node); });
    }

private:
    std::vector<std::unique_ptr<zcNodeCondition>> m_aConditions;
};

/// For the search: a node is searched unless the masks hide it or a node above it in the entry.
class zcSearchOutsideMasks : public zcNodeCondition
{
public:
    explicit zcSearchOutsideMasks(zcMaskAny* masks) : m_pMasks(masks) {}
    std::wstring name() const override { return L"outside masks"; }
    bool match(zcNode* node) override
    {
        for (zcNode* n = node; n; n = n->IsClass(NODE_ENTRY) ? nullptr : n->GetParent())
            if (m_pMasks->match(n))
                return false;
        return true;
    }

private:
    zcMaskAny* m_pMasks;  // the caller's
};

zsFormatSettings SearchSettings(bool tildes)
{
    zsFormatSettings s;
    s.bExpandTildes = tildes;
    s.bEntities = true;
    s.bFrequency = s.bTimestamps = s.bUsernames = s.bIncompleteMarker = s.bHyperlink = s.bNoTransforms = false;
    return s;
}

std::wstring Render(zcEntry* entry, bool tildes, std::vector<zsHighlight>* highlights, zcNodeCondition* hidden)
{
    std::string html;
    Entry2HTMLHiding(html, entry, SearchSettings(tildes), highlights, hidden);
    return zFromUTF8(html);
}

/// The term languages of a termbase (none for a dictionary).
std::vector<zcAttributeDesc> TermLanguages(zcDocument* doc)
{
    if (!zIsTermDocument(doc))
        return {};
    const zcSpecialType* terms = doc->FindSpecial(SPECIAL_TERM_TERM, false);
    return terms ? terms->aDesc : std::vector<zcAttributeDesc>();
}

bool Flag(const zsServerSearchRequest& request, const std::wstring& key)
{
    auto it = request.mapIncludeShow.find(key);
    return it == request.mapIncludeShow.end() || it->second;
}

/// The filter's "AttributeValue|<element>/<attribute>|<item ID>" on a multi-value list
/// attribute; null for any other text.
std::unique_ptr<zcFilter> ParseFilter(zcDocument* doc, const std::wstring& text)
{
    const std::vector<std::wstring> parts = zStrSplit(text, L"|");
    if (parts.size() < 3 || parts[0] != L"AttributeValue")
        return nullptr;
    const std::vector<std::wstring> names = zStrSplit(parts[1], L"/");
    zcDTD* dtd = doc->GetDTD();
    zcElement* element = names.size() >= 2 && dtd ? dtd->FindElementByName(names[0].c_str()) : nullptr;
    zcAttribute* attr = element ? element->FindAttributeByName(names[1].c_str()) : nullptr;
    if (!attr || (attr->GetType() != ATTR_LISTN && attr->GetType() != ATTR_LISTNS) || !attr->GetList())
        return nullptr;
    return std::make_unique<zcFilterAttrListItem>(element, attr, static_cast<int>(zStringToID(parts[2])));
}

bool Loaded(zcIO* io, zcEntry* entry)
{
    return !io || io->IsNodeLoaded(entry->GetID()) || entry->IsNew();
}

/// Copies of entries not in memory, read by the document's driver on the request's thread;
/// freed with the object.
class zcUnloadedCopies
{
public:
    zcUnloadedCopies() = default;
    zcUnloadedCopies(const zcUnloadedCopies&) = delete;
    zcUnloadedCopies& operator=(const zcUnloadedCopies&) = delete;
    ~zcUnloadedCopies()
    {
        for (auto& [id, copy] : m_Copies)
            zDeleteTree(copy);
    }
    /// Reads the copies (CopyUnloadedEntriesHolding); false, with none, when they could not be read.
    bool Read(zcIO* io, const std::wstring& text, bool caseSensitive, const std::vector<uint32_t>& alsoIDs)
    {
        std::vector<zcEntry*> copies;
        const bool ok = io->CopyUnloadedEntriesHolding(text, caseSensitive, alsoIDs, copies);
        for (zcEntry* copy : copies)
            if (!m_Copies.emplace(copy->GetID(), copy).second)
                zDeleteTree(copy);
        return ok;
    }
    /// The entry as the search reads it: itself when in memory, else its copy, else null.
    zcEntry* Find(zcIO* io, zcEntry* entry) const
    {
        if (Loaded(io, entry))
            return entry;
        auto found = m_Copies.find(entry->GetID());
        return found != m_Copies.end() ? found->second : nullptr;
    }

private:
    std::map<moID, zcEntry*> m_Copies;
};

}  // namespace

bool zcZedraServer::Search(const zsServerSearchRequest& request, zsServerSearchResults& out) const
{
    // Entries a database driver has not read yet are searched in copies the driver reads on this
    // thread: loading them into the document needs the GUI thread, which a request holding the
    // document must not wait for.
    zcCurrentDocumentReadLock lock;
    zcDocument* doc = lock.Get();
    if (!doc)
        return false;
    out = zsServerSearchResults();
    out.sQuery = zStrTrimmed(request.sQuery);
    zcDTD* dtd = doc->GetDTD();
    const std::vector<zcAttributeDesc> terms = TermLanguages(doc);
    zsSearchContext ctx;
    ctx.bAllMatches = true;
    ctx.bCaseSensitive = request.bCaseSensitive;
    ctx.bWholeWord = request.bWholeWord;
    // What the search skips: languages left out, unapproved content.
    zcMaskAny skipped;
    for (size_t i = 0; i < terms.size(); ++i)
        if (zcElement* e = dtd ? dtd->GetElementByID(terms[i].elemID) : nullptr;
            e && !Flag(request, L"Include" + std::to_wstring(i)))
            skipped.Add(new zcMaskConditionElement(e));
    zcMaskAny hidden;
    if (!request.bShowUnapproved) {
        skipped.Add(new zcMaskConditionUnapproved(doc, terms));
        hidden.Add(new zcMaskConditionUnapproved(doc, terms));
    }
    for (size_t i = 0; i < terms.size(); ++i)
        if (zcElement* e = dtd ? dtd->GetElementByID(terms[i].elemID) : nullptr;
            e && !Flag(request, L"Show" + std::to_wstring(i)))
            hidden.Add(new zcMaskConditionElement(e));
    if (!skipped.Empty())
        ctx.conditions.push_back(new zcSearchOutsideMasks(&skipped));
    std::unique_ptr<zcFilter> filter = request.sFilter.empty() ? nullptr : ParseFilter(doc, request.sFilter);

    zcStopWatch watch;
    zcIO* io = zApp() ? zApp()->GetDocIO(doc) : nullptr;
    zcUnloadedCopies copies;
    if (io) {
        // The lemma sign and homonym number of an entry not read yet are in memory: the entries
        // they match are read along with those whose stored content may hold the query.
        std::vector<uint32_t> lemmaHits;
        zsSearchContext plain;
        plain.bCaseSensitive = request.bCaseSensitive;
        plain.bWholeWord = request.bWholeWord;
        for (int s = 0; s < doc->GetNumSections(); ++s) {
            zcLanguage* section = doc->GetSection(static_cast<unsigned>(s));
            for (int i = 0; section && i < section->GetNumEntries(); ++i) {
                zcEntry* entry = section->GetEntry(i);
                std::vector<zsSearchResult> hits;
                if (entry && !Loaded(io, entry) && zSearch(out.sQuery, entry, hits, plain))
                    lemmaHits.push_back(entry->GetID());
            }
        }
        if (!copies.Read(io, out.sQuery, request.bCaseSensitive, lemmaHits))
            zServerLog("SEARCH[%s]:the entries not read yet could not be read; they are left out",
                       zToUTF8(out.sQuery).c_str());
    }
    for (int s = 0; s < doc->GetNumSections(); ++s) {
        zcLanguage* section = doc->GetSection(static_cast<unsigned>(s));
        for (int i = 0; section && i < section->GetNumEntries(); ++i) {
            zcEntry* entry = section->GetEntry(i) ? copies.Find(io, section->GetEntry(i)) : nullptr;
            if (!entry || (filter && !filter->Pass(entry, nullptr)))
                continue;
            std::vector<zsSearchResult> hits;
            if (!zSearch(out.sQuery, entry, hits, ctx) || hits.empty())
                continue;
            zsServerSearchMatch match;
            match.id = entry->GetID();
            bool exact = false;
            std::vector<zsHighlight> marks;
            for (const zsSearchResult& hit : hits) {
                zsHighlight mark(hit.node, hit.attr, hit.pos, hit.len);
                mark.style.SetColourF(L"3C331C");
                mark.style.SetColourB(L"73D69B");
                mark.kind = 2;
                mark.sMarkerColour = L"FFFF00";
                marks.push_back(mark);
                if (!hit.node || !hit.node->GetElement())
                    continue;
                for (const zcAttributeDesc& d : terms) {
                    if (d.elemID != hit.node->GetElement()->GetID() || !hit.attr || d.attrID != hit.attr->GetID())
                        continue;
                    const std::wstring term = hit.node->GetAttributeDisplayAsString(hit.attr);
                    if (hit.pos == 0 && static_cast<size_t>(hit.len) == term.size()) {
                        exact = true;
                        match.nScore = 100;
                        break;
                    }
                    match.nScore = std::max(match.nScore, 90u);
                }
            }
            match.sHTML = Render(entry, true, &marks, hidden.Empty() ? nullptr : &hidden);
            (exact ? out.aExact : out.aInexact).push_back(std::move(match));
        }
    }
    zServerLog("SEARCH[%s]:TOOK:%dms", zToUTF8(out.sQuery).c_str(), static_cast<int>(watch.GetTime()));
    std::stable_sort(out.aInexact.begin(), out.aInexact.end(),
                     [](const zsServerSearchMatch& a, const zsServerSearchMatch& b) { return a.nScore > b.nScore; });
    return true;
}

std::wstring zcZedraServer::SearchByID(const std::wstring& sessionID, moID id)
{
    zcCurrentDocumentReadLock lock;
    zcDocument* doc = lock.Get();
    if (!doc || id == 0)
        return {};
    if (zServerLogonRequired(doc) && !m_Settings.bGuestAllowSearchByID && !CheckAuthSessionID(sessionID))
        return {};
    zcIO* io = zApp() ? zApp()->GetDocIO(doc) : nullptr;
    for (int s = 0; s < doc->GetNumSections(); ++s)
        if (zcLanguage* section = doc->GetSection(static_cast<unsigned>(s)))
            if (zcEntry* entry = section->FindEntryByID(id)) {
                zcUnloadedCopies copies;
                if (!Loaded(io, entry) && !copies.Read(io, L"", false, {id}))
                    zServerLog("searchbyid:entry %u could not be read", static_cast<unsigned>(id));
                zcEntry* read = copies.Find(io, entry);
                return read ? Render(read, false, nullptr, nullptr) : std::wstring();
            }
    return {};
}
